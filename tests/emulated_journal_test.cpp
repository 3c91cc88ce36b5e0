// The emulated journal over a fake backend: what it injects, when it arms
// the timer, and what it lets go of at every end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "base/keys.h"
#include "platform/emulated_journal.h"

namespace kestrow {
namespace {

// A key's code as the fake backend reports it: virtual key, scan code and
// extended flag together.
unsigned KeyId(const TEventMsg& e) {
  return VirtualKeyOfRecord(e.paramL) | ScanCodeOfRecord(e.paramL) << 8 | ((e.paramH & kExtendedKeyFlag) != 0 ? 1u << 16 : 0u);
}

std::string Describe(const TEventMsg& e) {
  std::ostringstream s;
  if (IsKeyMessage(e.message)) {
    s << (IsKeyDownMessage(e.message) ? "down " : "up ") << std::hex << KeyId(e);
  } else if (e.message == wm::MouseMove) {
    s << "move";
  } else {
    s << "mouse " << std::hex << e.message << ":" << e.hwnd;
  }
  return s.str();
}

class FakeBackend : public IInjector, public IClock {
 public:
  bool SetCapture(Capture what) override {
    log.push_back(what == Capture::None             ? "capture none"
                  : what == Capture::Keys           ? "capture keys"
                  : what == Capture::KeysAndPointer ? "capture pointer"
                                                    : "capture all");
    return true;
  }
  std::optional<unsigned> Inject(const TEventMsg& event) override {
    log.push_back(Describe(event));
    if (onInject) onInject(event);
    if (!IsKeyMessage(event.message)) return std::nullopt;
    return CodeOf(event);
  }
  std::optional<unsigned> Release(const TEventMsg& pressed) override {
    log.push_back("release " + Describe(pressed));
    if (!IsKeyMessage(pressed.message)) return std::nullopt;
    return CodeOf(pressed);
  }
  // A backend whose key codes are virtual keys (as Windows' are) names a
  // sent key by the record's.
  unsigned CodeOf(const TEventMsg& e) const { return codesAreVirtualKeys ? VirtualKeyOfRecord(e.paramL) : KeyId(e); }
  bool codesAreVirtualKeys = false;
  // The timer as the delay from now: "arm 0" at once, "arm -1" disarmed.
  void ArmTimerAt(std::int64_t due) override { log.push_back("arm " + std::to_string(due == 0 ? 0 : due - now)); }
  void DisarmTimer() override { log.push_back("arm -1"); }
  void Beep(unsigned) override { log.push_back("beep"); }
  bool PostToThread(const TMsg& msg) override {
    log.push_back(msg.message == wm::CancelJournal ? "post cancel" : "post key");
    return hasThreadQueue;
  }
  std::int64_t Milliseconds() override { return now; }
  bool ControlHeld() override { return controlHeld; }
  bool ReleaseBeforePressingAgain() const override { return releaseFirst; }
  std::optional<TPoint> PointerPlace() override { return pointerPlace; }
  bool controlHeld = false;
  std::optional<TPoint> pointerPlace = TPoint{500, 500};  // where the person left the pointer
  bool releaseFirst = false;

  std::int64_t now = 0x1'0000'0000LL - 10;  // the tick count about to wrap
  bool hasThreadQueue = true;

  std::vector<std::string> log;
  std::function<void(const TEventMsg&)> onInject;
};

// The engine's side, scripted: each event with the wait its first GetNext
// answers. The end removes the journal, as the engine does, then calls
// onEnd.
class ScriptedPlayback : public IJournalProcs {
 public:
  ScriptedPlayback(EmulatedJournal& journal, std::vector<std::pair<TEventMsg, std::uint32_t>> events)
      : journal_(journal), events_(std::move(events)) {}
  void Start() { handle = journal_.InstallJournal(JournalKind::Playback, *this); }

  void Record(const TEventMsg&) override {}
  bool SysModal(bool) override { return true; }
  bool Watch(const TMsg&) override { return false; }
  std::uint32_t GetNext(TEventMsg& event) override {
    event = events_[index_].first;
    if (!delayPending_) return 0;
    delayPending_ = false;
    // As the engine does: the event's time is the tick it is due at.
    event.time = journal_.GetTickCount() + events_[index_].second;
    return events_[index_].second;
  }
  void Skip() override {
    // As the engine does: the person's Ctrl+Break ends the playback here.
    if (journal_.CancelKeyState() != 0) {
      cancelled = true;
      journal_.Remove(handle);
      return;
    }
    ++skips;
    delayPending_ = true;
    if (++index_ < events_.size()) return;
    journal_.Remove(handle);
    if (onEnd) onEnd();
  }

  HookHandle handle = 0;
  int skips = 0;
  bool cancelled = false;
  std::function<void()> onEnd;

 private:
  EmulatedJournal& journal_;
  std::vector<std::pair<TEventMsg, std::uint32_t>> events_;
  std::size_t index_ = 0;
  bool delayPending_ = false;
};

TEventMsg Key(std::uint32_t message, std::uint8_t key, std::uint8_t scan, bool extended = false) {
  return TEventMsg{message, key | static_cast<std::uint32_t>(scan) << 8, 1u | (extended ? kExtendedKeyFlag : 0u), 0, 0};
}
const TEventMsg kMove{wm::MouseMove, 10, 20, 0, 0};

// Consecutive equal entries as one, with their count.
std::vector<std::string> Runs(const std::vector<std::string>& log) {
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < log.size();) {
    std::size_t j = i;
    while (j < log.size() && log[j] == log[i]) ++j;
    runs.push_back(j - i > 1 ? log[i] + " x" + std::to_string(j - i) : log[i]);
    i = j;
  }
  return runs;
}

struct JournalCase {
  const char* name;
  // Starts what the case plays and drives the timer as the backend's loop would.
  std::function<void(EmulatedJournal&, FakeBackend&)> run;
  std::vector<std::string> log;
};

class EmulatedJournalTest : public ::testing::TestWithParam<JournalCase> {};

TEST_P(EmulatedJournalTest, DrivesThePlaybackAndLetsGoAtEveryEnd) {
  FakeBackend backend;
  EmulatedJournal journal(backend, backend, nullptr, 0x100);
  GetParam().run(journal, backend);
  EXPECT_EQ(Runs(backend.log), GetParam().log);
  EXPECT_FALSE(journal.Playing());
}

std::vector<std::pair<TEventMsg, std::uint32_t>> Moves(int n) { return std::vector(static_cast<std::size_t>(n), std::pair{kMove, 0u}); }

INSTANTIATE_TEST_SUITE_P(
    Cases, EmulatedJournalTest,
    ::testing::Values(
        JournalCase{"due events go a slice at a time, so the loop keeps its turn",
                    [](EmulatedJournal& journal, FakeBackend&) {
                      ScriptedPlayback play(journal, Moves(300));
                      play.Start();
                      journal.OnTimer();
                      journal.OnTimer();
                      journal.OnTimer();  // no next playback: the keys are let go
                    },
                    {"capture keys", "arm 0", "move x256", "arm 0", "move x44", "arm -1", "arm 0", "capture none"}},
        JournalCase{"a wait re-arms the timer and the event goes when it fires",
                    [](EmulatedJournal& journal, FakeBackend&) {
                      ScriptedPlayback play(journal, {{Key(wm::KeyDown, 'A', 0x1E), 0}, {Key(wm::KeyUp, 'A', 0x1E), 30}});
                      play.Start();
                      journal.OnTimer();
                      journal.OnTimer();
                      journal.OnTimer();
                    },
                    {"capture keys", "arm 0", "down 1e41", "arm 30", "up 1e41", "arm -1", "arm 0", "capture none"}},
        JournalCase{"a notification that starts the next playback mid-slice",
                    [](EmulatedJournal& journal, FakeBackend&) {
                      ScriptedPlayback second(journal, Moves(3));
                      ScriptedPlayback first(journal, {{kMove, 0}, {Key(wm::KeyDown, 'B', 0x30), 0}});
                      first.onEnd = [&] { second.Start(); };
                      first.Start();
                      journal.OnTimer();  // stops where the first playback ended
                      journal.OnTimer();
                      journal.OnTimer();
                    },
                    // The keys stay watched from one playback of a run to the next.
                    {"capture keys", "arm 0", "move", "down 3042", "arm -1", "release down 3042", "arm 0 x2",
                     "move x3", "arm -1", "arm 0", "capture none"}},
        JournalCase{"Ctrl+Esc between GetNext and Skip drops the playback and tells the program",
                    [](EmulatedJournal& journal, FakeBackend& backend) {
                      ScriptedPlayback play(journal, {{Key(wm::KeyDown, vk::Shift, 0x2A), 0}, {kMove, 0}, {kMove, 0}});
                      backend.onInject = [&](const TEventMsg& e) {
                        if (e.message != wm::MouseMove) return;
                        journal.KeyObserved(0x1D, vk::LControl, true, false);  // the person's keys
                        journal.KeyObserved(0x01, vk::Escape, true, false);
                      };
                      play.Start();
                      journal.OnTimer();
                      EXPECT_EQ(play.skips, 1) << "the event being delivered is not skipped";
                      journal.OnTimer();
                    },
                    {"capture keys", "arm 0", "down 2a10", "move", "arm -1", "release down 2a10", "arm 0",
                     "post cancel", "capture none"}},
        JournalCase{"what a finished playback holds is let go: right-hand keys with their extended flag, X buttons",
                    [](EmulatedJournal& journal, FakeBackend&) {
                      ScriptedPlayback play(journal, {{Key(wm::KeyDown, vk::Control, 0x1D, true), 0},
                                                      {Key(wm::SysKeyDown, vk::Menu, 0x38, true), 0},
                                                      {Key(wm::KeyDown, vk::Right, 0x4D, true), 0},
                                                      {Key(wm::KeyDown, 'A', 0x1E), 0},
                                                      {Key(wm::KeyUp, 'A', 0x1E), 0},
                                                      {TEventMsg{wm::XButtonDown, 5, 5, 0, 1}, 0},
                                                      {TEventMsg{wm::XButtonDown, 5, 5, 0, 2}, 0},
                                                      {TEventMsg{wm::LButtonDown, 5, 5, 0, 0}, 0},
                                                      {TEventMsg{wm::LButtonUp, 5, 5, 0, 0}, 0}});
                      play.Start();
                      journal.OnTimer();
                      journal.OnTimer();
                    },
                    {"capture keys", "arm 0", "down 11d11", "down 13812", "down 14d27", "down 1e41", "up 1e41",
                     "mouse 20b:1", "mouse 20b:2", "mouse 201:0", "mouse 202:0", "arm -1", "release down 11d11",
                     "release down 13812", "release down 14d27", "release mouse 20b:1", "release mouse 20b:2",
                     "arm 0", "capture none"}}),
    [](const auto& info) {
      std::string name;
      for (const char* p = info.param.name; *p != '\0' && name.size() < 40; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

TEST(EmulatedJournal, OnlyThePersonsCtrlBreakCancelsAndAtOnce) {
  FakeBackend backend;
  EmulatedJournal journal(backend, backend, nullptr, 0x100);
  ScriptedPlayback play(journal, {{Key(wm::KeyDown, vk::Cancel, 0x46, true), 0}, {kMove, 50}});
  play.Start();
  journal.OnTimer();  // only the first event is due...
  const unsigned played = KeyId(Key(wm::KeyDown, vk::Cancel, 0x46, true));
  journal.KeyObserved(played, vk::Cancel, true, true);  // ...and comes back from the injection device
  EXPECT_EQ(journal.CancelKeyState(), 0) << "the playback's own Ctrl+Break";
  EXPECT_TRUE(journal.Playing());

  journal.KeyObserved(0x1D, vk::Control, true, true);  // another program's keys count as the person's
  backend.log.clear();
  journal.KeyObserved(0x45, vk::Pause, true, true);  // Ctrl+Pause is Break
  EXPECT_TRUE(play.cancelled) << "at once, not when the waiting move falls due";
  EXPECT_FALSE(journal.Playing());
  EXPECT_EQ(backend.log, (std::vector<std::string>{"arm -1", "arm -1", "release down 14603", "arm 0"}))
      << "the waiting move never plays";
  EXPECT_FALSE(journal.Remove(play.handle));
}

// The cancel as a person works it, against what the playback itself sends.
TEST(EmulatedJournal, TheCancelHoldsForTheWholeRun) {
  const TEventMsg ctrl = Key(wm::KeyDown, vk::Control, 0x1D), brk = Key(wm::KeyDown, vk::Cancel, 0x46, true);
  const TEventMsg esc = Key(wm::KeyDown, vk::Escape, 0x01);
  struct Case {
    const char* what;
    bool ctrlHeldBefore;  // the keyboard's Ctrl when the run begins
    bool ownKeysAtOnce;   // the backend reports the keys it sends while sending them
    std::vector<std::pair<TEventMsg, std::uint32_t>> macro;
    int pressAfterPass;  // the person's key after this many passes (-1: none)
    std::uint8_t personKey;
    bool cancelled;
  };
  const Case cases[] = {
      {"Ctrl held before the run, Pause in the first pass", true, false, {{kMove, 0}, {kMove, 10}}, 0, vk::Pause, true},
      {"Ctrl held before the run, Esc in the second pass", true, false, {{kMove, 0}, {kMove, 10}}, 1, vk::Escape, true},
      {"Pause alone is no cancel", false, false, {{kMove, 0}, {kMove, 10}}, 0, vk::Pause, false},
      {"the macro's own Ctrl+Break", false, false, {{ctrl, 0}, {brk, 0}, {kMove, 10}}, -1, 0, false},
      {"the macro's own Ctrl+Esc", false, false, {{ctrl, 0}, {esc, 0}, {kMove, 10}}, -1, 0, false},
      {"the macro's own Ctrl+Break, reported while sent", false, true, {{ctrl, 0}, {brk, 0}, {kMove, 10}}, -1, 0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeBackend backend;
    backend.controlHeld = c.ctrlHeldBefore;
    EmulatedJournal journal(backend, backend, nullptr, 0x100);
    std::vector<TEventMsg> sent;  // on their way back
    backend.onInject = [&](const TEventMsg& e) {
      if (!IsKeyMessage(e.message)) return;
      if (c.ownKeysAtOnce)
        journal.KeyObserved(KeyId(e), VirtualKeyOfRecord(e.paramL), IsKeyDownMessage(e.message), true);
      else
        sent.push_back(e);
    };
    // Three passes of the macro, each started from the end of the one before.
    int passes = 0;
    bool cancelled = false;
    std::unique_ptr<ScriptedPlayback> pass;
    std::function<void()> next = [&] {
      if (pass) cancelled = cancelled || pass->cancelled;
      if (++passes > 3) return;
      pass = std::make_unique<ScriptedPlayback>(journal, c.macro);
      pass->onEnd = [&] { next(); };
      pass->Start();
    };
    next();
    for (int turn = 0; turn < 20 && journal.Playing(); ++turn) {
      journal.OnTimer();  // due events, up to the wait
      if (passes - 1 == c.pressAfterPass && journal.Playing()) {
        journal.KeyObserved(0x45, c.personKey, true, false);
        journal.KeyObserved(0x45, c.personKey, false, false);
      }
      for (const TEventMsg& e : std::exchange(sent, {}))  // the sent keys come back now
        journal.KeyObserved(KeyId(e), VirtualKeyOfRecord(e.paramL), IsKeyDownMessage(e.message), true);
      backend.now += 10;
    }
    if (pass) cancelled = cancelled || pass->cancelled;
    cancelled = cancelled || std::find(backend.log.begin(), backend.log.end(), "post cancel") != backend.log.end();
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(passes > 3, !c.cancelled) << "every pass played";
  }
}

// Hands off: the person's own key, click or pointer move ends a playback;
// what the playback sends, coming back from the injection device, never does.
TEST(EmulatedJournal, HandsOffCancelsOnThePersonsInputOnly) {
  const TEventMsg leftDown{wm::LButtonDown, 10, 20, 0, 0}, leftUp{wm::LButtonUp, 10, 20, 0, 0};
  const TEventMsg keyA = Key(wm::KeyDown, 'A', 0x1E);
  struct Case {
    const char* what;
    bool handsOff;
    std::function<void(EmulatedJournal&, FakeBackend&)> person;  // during the playback's wait
    bool cancelled;
  };
  const Case cases[] = {
      {"nothing from the person", true, [](EmulatedJournal&, FakeBackend&) {}, false},
      {"a click", true, [](EmulatedJournal& j, FakeBackend&) { j.ButtonObserved(1, true, false); }, true},
      {"a click of another program's injection", true,
       [](EmulatedJournal& j, FakeBackend&) { j.ButtonObserved(3, true, true); }, true},
      {"a key", true, [](EmulatedJournal& j, FakeBackend&) { j.KeyObserved(0x2C, 'Z', true, false); }, true},
      {"the release of a key held from before", true,
       [](EmulatedJournal& j, FakeBackend&) { j.KeyObserved(0x1C, vk::Return, false, false); }, false},
      {"the release of a button held from before", true,
       [](EmulatedJournal& j, FakeBackend&) { j.ButtonObserved(1, false, false); }, false},
      {"a move beyond the distance", true,
       [](EmulatedJournal& j, FakeBackend& b) {
         for (int i = 0; i < 3; ++i, b.now += 10) j.PointerMoved(3, 3);  // 9 and 9: past 8 pixels
       },
       true},
      {"a small move", true,
       [](EmulatedJournal& j, FakeBackend& b) {
         for (int i = 0; i < 4; ++i, b.now += 10) j.PointerMoved(i % 2 == 0 ? 5 : -5, 1);  // a shaky hand
       },
       false},
      {"small moves that rest between them", true,
       [](EmulatedJournal& j, FakeBackend& b) {
         for (int i = 0; i < 4; ++i, b.now += EmulatedJournal::kHandsOffRest + 1) j.PointerMoved(6, 0);
       },
       false},
      // A backend that reports places: the playback has put the pointer at
      // (10, 20) (kMove); the person left it at (500, 500).
      {"a report of the place the person left the pointer at (Wine's, of the X pointer)", true,
       [](EmulatedJournal& j, FakeBackend& b) {
         for (int i = 0; i < 3; ++i, b.now += 10) j.PointerAt({500, 500}, {10, 20});
       },
       false},
      {"a report of the place the playback put it at", true,
       [](EmulatedJournal& j, FakeBackend&) { j.PointerAt({10, 20}, {10, 20}); }, false},
      {"the person's move from the place they left it at", true,
       [](EmulatedJournal& j, FakeBackend& b) {
         for (int i = 1; i <= 3; ++i, b.now += 10) j.PointerAt({500 + 3 * i, 500 + 3 * i}, {10, 20});
       },
       true},
      {"the person's move from the place the playback put it at (Windows)", true,
       [](EmulatedJournal& j, FakeBackend& b) {
         for (int i = 1; i <= 3; ++i, b.now += 10) j.PointerAt({10 + 3 * i, 20 + 3 * i}, {10 + 3 * i - 3, 20 + 3 * i - 3});
       },
       true},
      {"a nudge after the playback moved the pointer (Windows)", true,
       [](EmulatedJournal& j, FakeBackend& b) {
         j.PointerAt({12, 21}, {10, 20});
         b.now += 10;
         j.PointerAt({10, 20}, {12, 21});
       },
       false},
      {"a click without hands off", false, [](EmulatedJournal& j, FakeBackend&) { j.ButtonObserved(1, true, false); },
       false},
      {"a move without hands off", false, [](EmulatedJournal& j, FakeBackend&) { j.PointerMoved(100, 100); },
       false},
      {"a report without hands off", false,
       [](EmulatedJournal& j, FakeBackend&) { j.PointerAt({100, 100}, {10, 20}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeBackend backend;
    EmulatedJournal journal(backend, backend, nullptr, 0x100);
    journal.SetStopOnInput(c.handsOff);
    // The playback's own key comes back from the injection device while it
    // is sent, its clicks afterwards (its moves: not from a person's device).
    std::vector<TEventMsg> sent;
    backend.onInject = [&](const TEventMsg& e) {
      if (IsKeyMessage(e.message))
        journal.KeyObserved(KeyId(e), 'A', IsKeyDownMessage(e.message), true);
      else
        sent.push_back(e);
    };
    ScriptedPlayback play(journal, {{leftDown, 0}, {leftUp, 0}, {keyA, 0}, {kMove, 0}, {kMove, 50}, {leftDown, 50}});
    play.Start();
    journal.OnTimer();  // up to the first wait
    for (const TEventMsg& e : std::exchange(sent, {})) {
      bool down = false;
      if (const int button = MouseButtonOf(e.message, e.hwnd, down)) journal.ButtonObserved(button, down, true);
    }
    EXPECT_TRUE(journal.Playing()) << "the playback's own input";
    c.person(journal, backend);
    EXPECT_EQ(play.cancelled, c.cancelled);
    EXPECT_EQ(journal.Playing(), !c.cancelled);
    if (c.cancelled) {
      EXPECT_EQ(std::count(backend.log.begin(), backend.log.end(), "move"), 1) << "at once: the waiting move never plays";
      EXPECT_EQ(backend.log.back(), "arm 0");
    }
    EXPECT_EQ(std::count(backend.log.begin(), backend.log.end(), c.handsOff ? "capture pointer" : "capture keys"), 1);
  }
}

// Hands off and the keys of a chord: the person's modifiers go down one at
// a time before the chord's key, and the playback's own modifiers may come
// back by another of their codes (general, left, right).
TEST(EmulatedJournal, HandsOffTakesNoHotkeyChordAndNoOwnModifierForThePersonsInput) {
  const THotkey play{true, true, true, false, 'P'}, pause{true, true, true, false, vk::Space};
  const THotkey f9{false, false, false, false, static_cast<std::uint8_t>(vk::F1 + 8)};
  const std::vector<THotkey> hotkeys{play, pause, f9, THotkey{}};
  struct K {
    std::uint8_t key;  // the person's key: its code is its virtual key
    bool down;
  };
  const K ctrl{vk::LControl, true}, alt{vk::LMenu, true}, shift{vk::LShift, true};
  const K ctrlUp{vk::LControl, false}, altUp{vk::LMenu, false}, shiftUp{vk::LShift, false};
  const TEventMsg shiftDown = Key(wm::KeyDown, vk::Shift, 0x2A), shiftRelease = Key(wm::KeyUp, vk::Shift, 0x2A);
  const TEventMsg lShiftDown = Key(wm::KeyDown, vk::LShift, 0x2A), lShiftUp = Key(wm::KeyUp, vk::LShift, 0x2A);
  const TEventMsg rShiftDown = Key(wm::KeyDown, vk::RShift, 0x36), rShiftUp = Key(wm::KeyUp, vk::RShift, 0x36);
  const TEventMsg ctrlDown = Key(wm::KeyDown, vk::Control, 0x1D, true), ctrlRelease = Key(wm::KeyUp, vk::Control, 0x1D, true);
  auto asSent = [](std::uint8_t key) { return key; };
  auto leftRight = [](std::uint8_t key) -> std::uint8_t {  // as Windows reports a general modifier
    return key == vk::Shift ? vk::LShift : key == vk::Control ? vk::RControl : key;
  };
  auto general = [](std::uint8_t key) -> std::uint8_t {
    return key == vk::LShift || key == vk::RShift ? vk::Shift : key;
  };
  struct Case {
    const char* what;
    std::vector<TEventMsg> macro;  // the playback's own keys, before its wait
    std::function<std::uint8_t(std::uint8_t)> reported;  // a sent key's virtual key as it comes back
    std::vector<K> person;  // during the wait
    bool cancelled;
    bool chordsTold = true;
  };
  const Case cases[] = {
      {"the chord's modifiers, no key yet", {}, asSent, {ctrl, alt, shift}, false},
      {"the Pause chord", {}, asSent, {ctrl, alt, shift, {vk::Space, true}, {vk::Space, false}, shiftUp, altUp, ctrlUp},
       false},
      {"the Play chord, its modifiers let go first", {}, asSent, {ctrl, alt, shift, {'P', true}, ctrlUp, altUp, shiftUp, {'P', false}},
       false},
      {"a function key that is a chord alone", {}, asSent, {{vk::F1 + 8, true}, {vk::F1 + 8, false}}, false},
      {"the release of a modifier held from before", {}, asSent, {shiftUp}, false},
      {"a modifier tapped alone", {}, asSent, {shift, shiftUp}, true},
      {"a modifier, then another let go alone", {}, asSent, {ctrl, alt, altUp}, true},
      {"the chord's modifiers with another key", {}, asSent, {ctrl, alt, shift, {'A', true}}, true},
      {"the chord's key with a modifier short", {}, asSent, {ctrl, alt, {vk::Space, true}}, true},
      {"the chord's key with a modifier more", {}, asSent, {ctrl, alt, shift, {vk::LWin, true}, {'P', true}}, true},
      {"the chord's key alone", {}, asSent, {{vk::Space, true}}, true},
      {"a key that is no chord", {}, asSent, {{'A', true}}, true},
      {"the Pause chord, no chords told", {}, asSent, {ctrl, alt, shift, {vk::Space, true}}, true, false},
      {"the playback's Shift and Ctrl by their general codes, reported left and right", {shiftDown, ctrlDown, ctrlRelease, shiftRelease},
       leftRight, {}, false},
      {"the playback's left and right Shift, reported by the general code", {lShiftDown, rShiftDown, rShiftUp, lShiftUp},
       general, {}, false},
      {"the playback's left and right Shift, reported as sent", {lShiftDown, rShiftDown, rShiftUp, lShiftUp}, asSent, {},
       false},
      {"the person's left Shift tapped while the playback's right one is on its way", {rShiftDown}, asSent,
       {shift, shiftUp}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeBackend backend;
    backend.codesAreVirtualKeys = true;
    EmulatedJournal journal(backend, backend, nullptr, 0x100);
    journal.SetStopOnInput(true);
    if (c.chordsTold) journal.SetHotkeyChords(hotkeys);
    std::vector<TEventMsg> sent;  // come back after they were sent
    backend.onInject = [&](const TEventMsg& e) { sent.push_back(e); };
    std::vector<std::pair<TEventMsg, std::uint32_t>> macro{{kMove, 0}};
    for (const TEventMsg& e : c.macro) macro.emplace_back(e, 0);
    macro.emplace_back(kMove, 50);
    ScriptedPlayback playback(journal, macro);
    playback.Start();
    journal.OnTimer();  // up to the wait
    // The person's keys first: the playback's may still be on their way.
    for (const K& k : c.person) journal.KeyObserved(k.key, k.key, k.down, false);
    for (const TEventMsg& e : sent) {
      const std::uint8_t key = c.reported(VirtualKeyOfRecord(e.paramL));
      journal.KeyObserved(key, key, IsKeyDownMessage(e.message), true);
    }
    EXPECT_EQ(playback.cancelled, c.cancelled);
    EXPECT_EQ(journal.Playing(), !c.cancelled);
  }
}

// A held key's recorded repeats: pressed again as they are where the
// system takes that for a repeat (Windows); let go of and pressed again
// where it would take it for its own auto-repeat (X), the playback's own
// release told from the person's input when it comes back.
TEST(EmulatedJournal, AKeyPressedAgainIsLetGoOfFirstWhereTheBackendAsks) {
  const TEventMsg down = Key(wm::KeyDown, 'A', 0x1E), up = Key(wm::KeyUp, 'A', 0x1E);
  const TEventMsg otherDown = Key(wm::KeyDown, 'B', 0x30);
  for (const bool releaseFirst : {false, true}) {
    SCOPED_TRACE(releaseFirst);
    FakeBackend backend;
    backend.releaseFirst = releaseFirst;
    EmulatedJournal journal(backend, backend, nullptr, 0x100);
    journal.SetStopOnInput(true);
    ScriptedPlayback play(journal, {{down, 0}, {down, 0}, {otherDown, 0}, {down, 0}, {up, 0}, {kMove, 50}});
    play.Start();
    journal.OnTimer();  // up to the wait
    std::vector<std::string> keys;
    for (const std::string& line : backend.log)
      if (line.rfind("down", 0) == 0 || line.rfind("up", 0) == 0 || line.rfind("release", 0) == 0) keys.push_back(line);
    const std::vector<std::string> expected =
        releaseFirst ? std::vector<std::string>{"down 1e41", "release down 1e41", "down 1e41", "down 3042",
                                                "release down 1e41", "down 1e41", "up 1e41"}
                     : std::vector<std::string>{"down 1e41", "down 1e41", "down 3042", "down 1e41", "up 1e41"};
    EXPECT_EQ(keys, expected);
    // What was sent comes back from the injection device, late, in order:
    // none of it is the person's.
    for (const std::string& line : keys) {
      const bool pressed = line.rfind("down", 0) == 0;
      journal.KeyObserved(line.find("3042") != std::string::npos ? KeyId(otherDown) : KeyId(down), 'A', pressed, true);
    }
    EXPECT_FALSE(play.cancelled);
    EXPECT_TRUE(journal.Playing());
  }
}

TEST(EmulatedJournal, ThePersonsCtrlBreakEndsARecordingWhereverTheFocusIs) {
  struct Recorder : IJournalProcs {
    void Record(const TEventMsg&) override { ++events; }
    bool SysModal(bool) override { return true; }
    std::uint32_t GetNext(TEventMsg&) override { return 0; }
    void Skip() override {}
    bool Watch(const TMsg& msg) override { return seen.push_back(msg), true; }
    int events = 0;
    std::vector<TMsg> seen;
  } recorder;
  FakeBackend backend;
  backend.hasThreadQueue = false;
  EmulatedJournal journal(backend, backend, nullptr, 0x100);
  journal.InstallWatcher(recorder);
  ASSERT_NE(journal.InstallJournal(JournalKind::Record, recorder), 0u);
  journal.KeyObserved(0x1D, vk::Control, true, false);
  journal.KeyObserved(0x45, vk::Pause, true, false);
  EXPECT_TRUE(recorder.seen.empty()) << "told from the loop, not from inside the capture";
  journal.OnTimer();
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].message, wm::KeyDown);
  EXPECT_EQ(recorder.seen[0].wParam, vk::Cancel);

  // Where the system keeps a queue for the thread, the program's own
  // message hook (not the journal's) is told through it.
  FakeBackend queued;
  EmulatedJournal other(queued, queued, nullptr, 0x100);
  ASSERT_NE(other.InstallJournal(JournalKind::Record, recorder), 0u);
  queued.log.clear();
  other.KeyObserved(0x1D, vk::Control, true, false);
  other.KeyObserved(0x46, vk::Cancel, true, false);
  EXPECT_EQ(queued.log, std::vector<std::string>{"post key"});
}

// A backend whose system keeps no message queue for the thread: the journal
// posts WM_CANCELJOURNAL to its own message hook, which sees it at the
// loop's next turn, after what the loop retrieved itself.
// A paused playback has no journal: the person's Ctrl+Break or Ctrl+Esc
// still reaches the message hook, a Ctrl held from before the pause
// included; once resumed or ended, the keys are watched as before.
TEST(EmulatedJournal, ThePersonsCancelEndsAPausedPlayback) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint8_t, bool>> keys;  // virtual key, down
    bool cancels;
  };
  const Case cases[] = {
      {"Ctrl+Break", {{vk::Control, true}, {vk::Cancel, true}}, true},
      {"Ctrl+Pause", {{vk::Control, true}, {vk::Pause, true}}, true},
      {"Ctrl+Esc", {{vk::Control, true}, {vk::Escape, true}}, true},
      {"Esc alone", {{vk::Escape, true}}, false},
      {"Ctrl let go before Esc", {{vk::Control, true}, {vk::Control, false}, {vk::Escape, true}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeBackend backend;
    EmulatedJournal journal(backend, backend, nullptr, 0x100);
    ScriptedPlayback play(journal, {{kMove, 0}, {kMove, 5000}});
    play.Start();
    journal.OnTimer();
    // The pause, as the engine makes it.
    journal.WatchCancelWhilePaused(true);
    EXPECT_TRUE(journal.Remove(play.handle));
    journal.OnTimer();  // the loop's turns go on while paused
    backend.log.clear();
    for (const auto& [key, down] : c.keys) journal.KeyObserved(key, key, down, false);
    const bool posted = std::count(backend.log.begin(), backend.log.end(), "post cancel") == 1;
    EXPECT_EQ(posted, c.cancels);
  }

  // Resumed, the keys no longer count for the paused run.
  FakeBackend backend;
  EmulatedJournal journal(backend, backend, nullptr, 0x100);
  journal.WatchCancelWhilePaused(true);
  EXPECT_EQ(backend.log, (std::vector<std::string>{"capture keys"}));
  journal.WatchCancelWhilePaused(false);
  backend.log.clear();
  journal.KeyObserved(vk::Control, vk::Control, true, false);
  journal.KeyObserved(vk::Cancel, vk::Cancel, true, false);
  journal.SystemCancel();
  EXPECT_EQ(backend.log, std::vector<std::string>{});
}

TEST(EmulatedJournal, WithoutAThreadQueueTheMessageHookGetsTheCancelAtTheNextTurn) {
  struct Watcher : IJournalProcs {
    void Record(const TEventMsg&) override {}
    bool SysModal(bool) override { return true; }
    std::uint32_t GetNext(TEventMsg&) override { return 0; }
    void Skip() override {}
    bool Watch(const TMsg& msg) override { return seen.push_back(msg.message), true; }
    std::vector<std::uint32_t> seen;
  } watcher;
  FakeBackend backend;
  backend.hasThreadQueue = false;
  EmulatedJournal journal(backend, backend, nullptr, 0x100);
  const HookHandle hook = journal.InstallWatcher(watcher);
  ScriptedPlayback play(journal, {{kMove, 100}});
  play.Start();
  backend.log.clear();
  journal.KeyObserved(0x1D, vk::Control, true, false);
  journal.KeyObserved(0x01, vk::Escape, true, false);
  journal.Retrieved(TMsg{0, wm::KeyDown, vk::Cancel, 0});
  EXPECT_EQ(watcher.seen, (std::vector<std::uint32_t>{wm::KeyDown}));
  journal.OnTimer();
  EXPECT_EQ(watcher.seen, (std::vector<std::uint32_t>{wm::KeyDown, wm::CancelJournal}));
  EXPECT_EQ(backend.log, (std::vector<std::string>{"arm -1", "arm 0", "post cancel", "arm 0", "capture none"}));
  EXPECT_TRUE(journal.Remove(hook));
  EXPECT_FALSE(journal.Remove(hook));
}

}  // namespace
}  // namespace kestrow
