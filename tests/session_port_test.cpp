// The sessions over a port that sends and times itself, as every backend
// does (X11, the kernel's devices, Windows' low-level hooks): what a
// playback sends, when it arms the timer, what it lets go of at every end,
// and what of the desktop's input it takes for the person's.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/keys.h"
#include "engine/person_input.h"
#include "test_support.h"

namespace kestrow {
namespace {

// A key's code as the fake port reports it: virtual key, scan code and
// extended flag together.
unsigned KeyId(const TEventMsg& e) {
  return VirtualKeyOfRecord(e.paramL) | ScanCodeOfRecord(e.paramL) << 8 |
         ((e.paramH & kExtendedKeyFlag) != 0 ? 1u << 16 : 0u);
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

// The machine's side: logs what it is asked to do, and runs its timer when
// the test's loop turns.
class FakePort : public IInputPort {
 public:
  bool Observe(IInputSink* observer, Watch what) override {
    log.push_back(what == Watch::None             ? "capture none"
                  : what == Watch::Keys           ? "capture keys"
                  : what == Watch::KeysAndPointer ? "capture pointer"
                                                  : "capture all");
    sink = what == Watch::None ? nullptr : observer;
    return true;
  }
  std::optional<unsigned> Send(const TEventMsg& event) override {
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
  // A port whose key codes are virtual keys (as Windows' are) names a sent
  // key by the record's.
  unsigned CodeOf(const TEventMsg& e) const { return codesAreVirtualKeys ? VirtualKeyOfRecord(e.paramL) : KeyId(e); }
  std::int64_t Now() override { return now; }
  // The timer as the delay from now: "arm 0" at once, "arm -1" disarmed.
  void ArmTimer(std::int64_t due) override {
    log.push_back("arm " + std::to_string(due - now));
    armed = due;
  }
  void DisarmTimer() override {
    log.push_back("arm -1");
    armed.reset();
  }
  void Beep(unsigned) override { log.push_back("beep"); }
  bool ReleaseBeforePressingAgain() const override { return releaseFirst; }
  bool ControlHeld() override { return controlHeld; }
  std::optional<TPoint> PointerPlace() override { return pointerPlace; }

  // One turn of the loop: the timer, when it is due.
  void Turn() {
    if (!armed || *armed > now || sink == nullptr) return;
    armed.reset();
    sink->Timer();
  }
  // Turns, the clock moving on to each arming, until nothing is armed.
  void RunOut(int turns = 10000) {
    for (int i = 0; i < turns && armed && sink != nullptr; ++i) {
      now = std::max(now, *armed);
      Turn();
    }
  }
  // The person's input, or the port's report of what was sent.
  void Key(unsigned key, std::uint8_t vk, bool down, bool injected) {
    if (sink != nullptr) sink->Key(key, vk, down, injected);
  }
  void KeyBack(const TEventMsg& e) { Key(CodeOf(e), VirtualKeyOfRecord(e.paramL), IsKeyDownMessage(e.message), true); }

  bool codesAreVirtualKeys = false;
  bool controlHeld = false;
  bool releaseFirst = false;
  std::optional<TPoint> pointerPlace = TPoint{500, 500};  // where the person left the pointer
  std::int64_t now = 0x1'0000'0000LL - 10;               // past what 32 bits count, about to wrap them
  std::optional<std::int64_t> armed;
  IInputSink* sink = nullptr;
  std::vector<std::string> log;
  std::function<void(const TEventMsg&)> onInject;
};

TEventMsg Key(std::uint32_t message, std::uint8_t key, std::uint8_t scan, bool extended = false, std::uint32_t at = 0) {
  return TEventMsg{message, key | static_cast<std::uint32_t>(scan) << 8, 1u | (extended ? kExtendedKeyFlag : 0u), at, 0};
}
TEventMsg Move(std::uint32_t at = 0) { return TEventMsg{wm::MouseMove, 10, 20, at, 0}; }
TEventMsg At(TEventMsg e, std::uint32_t at) {
  e.time = at;
  return e;
}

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

// The simulated system for the files, the fake port for the input.
class SessionPortTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    UsePort(port);
  }
  void UsePort(FakePort& p) {
    platform::Services services = platform::Current();
    services.input = &p;
    platform::Install(services);
  }
  // Plays `macro` (from a file of its own), as recorded, with no minimum
  // hold unless the options give one.
  std::unique_ptr<TPlayback> Start(const std::vector<TEventMsg>& macro, TPlaybackOptions options = NoHold()) {
    const std::string file = Path("m" + std::to_string(files++) + ".mcr");
    WriteEvents(file, macro);
    return StartPlayback(file, [this] { ends.push_back("ended"); }, [this] { ends.push_back("cancelled"); }, options);
  }
  static TPlaybackOptions NoHold() {
    TPlaybackOptions options;
    options.minimumHold = 0;
    return options;
  }
  static TPlaybackOptions HandsOff(std::vector<THotkey> hotkeys = {}) {
    TPlaybackOptions options = NoHold();
    options.stopOnInput = true;
    options.hotkeys = std::move(hotkeys);
    return options;
  }
  std::size_t Count(const std::string& entry) const { return std::count(port.log.begin(), port.log.end(), entry); }

  FakePort port;
  std::vector<std::string> ends;
  int files = 0;
};

std::vector<TEventMsg> Moves(int n) { return std::vector<TEventMsg>(static_cast<std::size_t>(n), Move()); }

TEST_F(SessionPortTest, DueEventsGoASliceAtATimeSoTheLoopKeepsItsTurn) {
  playback = Start(Moves(300));
  port.Turn();
  port.Turn();
  port.Turn();  // nothing armed: nothing happens
  EXPECT_EQ(Runs(port.log),
            (std::vector<std::string>{"capture keys", "arm 0", "move x256", "arm 0", "move x44", "arm -1", "capture none"}));
  EXPECT_EQ(ends, std::vector<std::string>{"ended"});
  EXPECT_TRUE(playback->Over());
  EXPECT_EQ(port.sink, nullptr) << "nothing observed";
}

TEST_F(SessionPortTest, AWaitArmsTheTimerForItsDueTimeAndTheEventGoesWhenItFires) {
  playback = Start({Key(wm::KeyDown, 'A', 0x1E), Key(wm::KeyUp, 'A', 0x1E, false, 30)});
  const std::int64_t start = port.now;
  port.Turn();
  port.now += 29;
  port.Turn();  // not due yet
  EXPECT_EQ(port.log.back(), "arm 30");
  port.now += 1;
  port.Turn();
  EXPECT_EQ(port.now - start, 30);
  EXPECT_EQ(Runs(port.log), (std::vector<std::string>{"capture keys", "arm 0", "down 1e41", "arm 30", "up 1e41", "arm -1",
                                                      "capture none"}));
  EXPECT_EQ(ends, std::vector<std::string>{"ended"});
}

// The clock is 64 bits: a due time past what 32 bits count is no wrap.
TEST_F(SessionPortTest, TheScheduleRunsOnTheSixtyFourBitClock) {
  const std::int64_t start = port.now;  // 10 ms before 2^32
  playback = Start({Move(), Move(20), Move(0xFFFFFFF0u)});
  port.RunOut();
  EXPECT_EQ(port.now - start, 0xFFFFFFF0LL);
  EXPECT_EQ(Runs(port.log), (std::vector<std::string>{"capture keys", "arm 0", "move", "arm 20", "move",
                                                      "arm " + std::to_string(0xFFFFFFF0LL - 20), "move", "arm -1",
                                                      "capture none"}));
}

// A run: the first playback's end starts the next one within the same
// turn of the loop.
TEST_F(SessionPortTest, AnEndedNotificationMayStartTheNextPlaybackMidSlice) {
  std::unique_ptr<TPlayback> second;
  WriteEvents(Path("first.mcr"), {Move(), Key(wm::KeyDown, 'B', 0x30)});
  playback = StartPlayback(Path("first"), [&] { second = Start(Moves(3)); }, nullptr, NoHold());
  port.Turn();  // stops where the first playback ended
  port.Turn();
  port.Turn();
  EXPECT_EQ(Runs(port.log), (std::vector<std::string>{"capture keys", "arm 0", "move", "down 3042", "arm -1",
                                                      "release down 3042", "capture none", "capture keys", "arm 0",
                                                      "move x3", "arm -1", "capture none"}));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(playback->Over());
  EXPECT_TRUE(second->Over());
  EXPECT_EQ(ends, std::vector<std::string>{"ended"});
}

// The person's Ctrl+Esc is the system's cancel: it beeps, as the system
// does where it plays a journal, and ends the playback at once; reported
// while an event is sent, after that event.
TEST_F(SessionPortTest, CtrlEscEndsThePlaybackWithABeep) {
  for (const bool whileSent : {true, false}) {
    SCOPED_TRACE(whileSent ? "while a move is sent" : "during the wait");
    port.log.clear();
    ends.clear();
    playback = Start({Key(wm::KeyDown, vk::Shift, 0x2A), Move(), Move(50)});
    auto person = [&] {
      port.Key(0x1D, vk::LControl, true, false);
      port.Key(0x01, vk::Escape, true, false);
    };
    port.onInject = [&](const TEventMsg& e) {
      if (whileSent && e.message == wm::MouseMove) person();
    };
    port.Turn();
    if (!whileSent) person();
    port.Turn();
    std::vector<std::string> expected{"capture keys", "arm 0", "down 2a10", "move"};
    if (!whileSent) expected.push_back("arm 50");
    for (const char* end : {"beep", "arm -1", "release down 2a10", "capture none"}) expected.push_back(end);
    EXPECT_EQ(port.log, expected) << "the event being sent goes, the next never";
    EXPECT_EQ(ends, std::vector<std::string>{"cancelled"});
    port.onInject = nullptr;
  }
}

TEST_F(SessionPortTest, WhatAPlaybackHoldsIsLetGoAtItsEndRightHandKeysWithTheirFlagAndXButtons) {
  playback = Start({Key(wm::KeyDown, vk::Control, 0x1D, true), Key(wm::SysKeyDown, vk::Menu, 0x38, true),
                    Key(wm::KeyDown, vk::Right, 0x4D, true), Key(wm::KeyDown, 'A', 0x1E), Key(wm::KeyUp, 'A', 0x1E),
                    TEventMsg{wm::XButtonDown, 5, 5, 0, 1}, TEventMsg{wm::XButtonDown, 5, 5, 0, 2},
                    TEventMsg{wm::LButtonDown, 5, 5, 0, 0}, TEventMsg{wm::LButtonUp, 5, 5, 0, 0}});
  port.Turn();
  EXPECT_EQ(port.log, (std::vector<std::string>{
                          "capture keys", "arm 0", "down 11d11", "down 13812", "down 14d27", "down 1e41", "up 1e41",
                          "mouse 20b:1", "mouse 20b:2", "mouse 201:0", "mouse 202:0", "arm -1", "release down 11d11",
                          "release down 13812", "release down 14d27", "release mouse 20b:1", "release mouse 20b:2",
                          "capture none"}));
  EXPECT_EQ(ends, std::vector<std::string>{"ended"});
}

// Every end lets go of what the playback holds, once, and leaves nothing
// armed or observed: cancelled, destroyed while it runs, destroyed while
// paused.
TEST_F(SessionPortTest, EveryEndLetsGoOnceAndLeavesNothingArmedOrObserved) {
  for (int end = 0; end < 3; ++end) {
    SCOPED_TRACE(end);
    port.log.clear();
    ends.clear();
    playback = Start({Key(wm::KeyDown, vk::Shift, 0x2A), Move(50)});
    port.Turn();
    if (end == 0) playback->Cancel();
    if (end == 2) playback->Pause();
    if (end >= 1) playback.reset();
    EXPECT_EQ(Count("release down 2a10"), 1u);
    EXPECT_EQ(port.armed, std::nullopt);
    EXPECT_EQ(port.sink, nullptr);
    EXPECT_EQ(port.log.back(), "capture none");
    EXPECT_EQ(ends, end == 0 ? std::vector<std::string>{"cancelled"} : std::vector<std::string>{});
    EXPECT_EQ(Count("move"), 0u) << "the waiting move never plays";
  }
}

TEST_F(SessionPortTest, OnlyThePersonsCtrlBreakCancelsAndAtOnce) {
  const TEventMsg brk = Key(wm::KeyDown, vk::Cancel, 0x46, true);
  playback = Start({brk, Move(50)});
  port.Turn();  // only the first event is due...
  port.Key(KeyId(brk), vk::Cancel, true, true);  // ...and comes back from the injection device
  EXPECT_FALSE(playback->Over()) << "the playback's own Ctrl+Break";

  port.Key(0x1D, vk::Control, true, true);  // another program's keys count as the person's
  port.log.clear();
  port.Key(0x45, vk::Pause, true, true);  // Ctrl+Pause is Break
  EXPECT_TRUE(playback->Over()) << "at once, not when the waiting move falls due";
  EXPECT_EQ(ends, std::vector<std::string>{"cancelled"});
  EXPECT_EQ(port.log, (std::vector<std::string>{"arm -1", "release down 14603", "capture none"}))
      << "the waiting move never plays, and no beep: the person's own cancel";
}

// The cancel as a person works it, against what the playback itself sends,
// over a run of three passes, each started from the end of the one before.
TEST_F(SessionPortTest, TheCancelHoldsForTheWholeRun) {
  const TEventMsg ctrl = Key(wm::KeyDown, vk::Control, 0x1D), brk = Key(wm::KeyDown, vk::Cancel, 0x46, true);
  const TEventMsg esc = Key(wm::KeyDown, vk::Escape, 0x01);
  struct Case {
    const char* what;
    bool ctrlHeldBefore;  // the keyboard's Ctrl when the run begins
    bool ownKeysAtOnce;   // the port reports the keys it sends while sending them
    std::vector<TEventMsg> macro;
    int pressAfterPass;  // the person's key after this many passes (-1: none)
    std::uint8_t personKey;
    bool cancelled;
    bool handsOff = false;
  };
  const TEventMsg a = Key(wm::KeyDown, 'A', 0x1E), aUp = Key(wm::KeyUp, 'A', 0x1E);
  const Case cases[] = {
      {"Ctrl held before the run, Pause in the first pass", true, false, {Move(), Move(10)}, 0, vk::Pause, true},
      {"Ctrl held before the run, Esc in the second pass", true, false, {Move(), Move(10)}, 1, vk::Escape, true},
      {"Pause alone is no cancel", false, false, {Move(), Move(10)}, 0, vk::Pause, false},
      {"the macro's own Ctrl+Break", false, false, {ctrl, brk, Move(10)}, -1, 0, false},
      {"the macro's own Ctrl+Esc", false, false, {ctrl, esc, Move(10)}, -1, 0, false},
      {"the macro's own Ctrl+Break, reported while sent", false, true, {ctrl, brk, Move(10)}, -1, 0, false},
      {"hands off: the macro's own keys", false, false, {a, aUp, Move(10)}, -1, 0, false, true},
      {"hands off: the person's key in the second pass", false, false, {a, aUp, Move(10)}, 1, 'Z', true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePort machine;
    UsePort(machine);
    machine.controlHeld = c.ctrlHeldBefore;
    std::vector<TEventMsg> sent;  // on their way back
    machine.onInject = [&](const TEventMsg& e) {
      if (!IsKeyMessage(e.message)) return;
      if (c.ownKeysAtOnce)
        machine.KeyBack(e);
      else
        sent.push_back(e);
    };
    WriteEvents(Path("run.mcr"), c.macro);
    int passes = 0;
    bool cancelled = false;
    // One ledger of what the run sent, as a run hands to each of its passes.
    const auto ledger = std::make_shared<TSentInput>();
    std::function<void()> next = [&] {
      if (++passes > 3) return;
      TPlaybackOptions options = c.handsOff ? HandsOff() : NoHold();
      options.sent = ledger;
      playback = StartPlayback(Path("run"), next, [&] { cancelled = true; }, options);
    };
    next();
    for (int turn = 0; turn < 20 && !playback->Over(); ++turn) {
      machine.Turn();  // due events, up to the wait
      if (passes - 1 == c.pressAfterPass && !playback->Over()) {
        machine.Key(0x45, c.personKey, true, false);
        machine.Key(0x45, c.personKey, false, false);
      }
      for (const TEventMsg& e : std::exchange(sent, {})) machine.KeyBack(e);  // the sent keys come back now
      machine.now += 10;
    }
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(passes > 3, !c.cancelled) << "every pass played";
    EXPECT_TRUE(playback->Over());
    EXPECT_EQ(machine.sink, nullptr);
    playback.reset();
    UsePort(port);
  }
}

// Hands off across a run's passes: a modifier the person taps alone counts
// as the person's input also when it goes down in one pass and comes up in
// the next; one held from before the run never does.
TEST_F(SessionPortTest, AModifierTappedAloneAcrossTwoPassesEndsAHandsOffRun) {
  for (const bool fromBefore : {false, true}) {
    SCOPED_TRACE(fromBefore ? "held from before the run" : "pressed during the first pass");
    FakePort machine;
    UsePort(machine);
    WriteEvents(Path("run.mcr"), {Move(), Move(10)});
    const auto ledger = std::make_shared<TSentInput>();
    int passes = 0;
    bool cancelled = false;
    std::function<void()> next = [&] {
      if (++passes > 2) return;
      TPlaybackOptions options = HandsOff();
      options.sent = ledger;
      playback = StartPlayback(Path("run"), next, [&] { cancelled = true; }, options);
    };
    if (fromBefore) machine.Key(0x2A, vk::LShift, true, false);  // nobody observes yet
    next();
    if (!fromBefore) machine.Key(0x2A, vk::LShift, true, false);
    for (int turn = 0; turn < 20 && passes < 2; ++turn) {
      machine.Turn();
      machine.now += 10;
    }
    ASSERT_EQ(passes, 2) << "the second pass plays";
    machine.Key(0x2A, vk::LShift, false, false);
    EXPECT_EQ(cancelled, !fromBefore);
    playback.reset();
    UsePort(port);
  }
}

// Hands off: the person's own key, click or pointer move ends a playback;
// what the playback sends, coming back from the injection device, never does.
TEST_F(SessionPortTest, HandsOffCancelsOnThePersonsInputOnly) {
  const TEventMsg leftDown{wm::LButtonDown, 10, 20, 0, 0}, leftUp{wm::LButtonUp, 10, 20, 0, 0};
  const TEventMsg keyA = Key(wm::KeyDown, 'A', 0x1E);
  constexpr std::int64_t rest = TPersonInput::kHandsOffRest;
  struct Case {
    const char* what;
    bool handsOff;
    std::function<void(IInputSink&, FakePort&)> person;  // during the playback's wait
    bool cancelled;
  };
  const Case cases[] = {
      {"nothing from the person", true, [](IInputSink&, FakePort&) {}, false},
      {"a click", true, [](IInputSink& s, FakePort&) { s.Button(1, true, false); }, true},
      {"a click of another program's injection", true, [](IInputSink& s, FakePort&) { s.Button(3, true, true); },
       true},
      {"a key", true, [](IInputSink& s, FakePort&) { s.Key(0x2C, 'Z', true, false); }, true},
      {"the release of a key held from before", true,
       [](IInputSink& s, FakePort&) { s.Key(0x1C, vk::Return, false, false); }, false},
      {"the release of a button held from before", true, [](IInputSink& s, FakePort&) { s.Button(1, false, false); },
       false},
      {"a move beyond the distance", true,
       [](IInputSink& s, FakePort& p) {
         for (int i = 0; i < 3; ++i, p.now += 10) s.PointerMoved(3, 3);  // 9 and 9: past 8 pixels
       },
       true},
      {"a small move", true,
       [](IInputSink& s, FakePort& p) {
         for (int i = 0; i < 4; ++i, p.now += 10) s.PointerMoved(i % 2 == 0 ? 5 : -5, 1);  // a shaky hand
       },
       false},
      {"small moves that rest between them", true,
       [](IInputSink& s, FakePort& p) {
         for (int i = 0; i < 4; ++i, p.now += rest + 1) s.PointerMoved(6, 0);
       },
       false},
      // A port that reports places: the playback has put the pointer at
      // (10, 20) (its move); the person left it at (500, 500).
      {"a report of the place the person left the pointer at (Wine's, of the X pointer)", true,
       [](IInputSink& s, FakePort& p) {
         for (int i = 0; i < 3; ++i, p.now += 10) s.PointerAt({500, 500}, {10, 20});
       },
       false},
      {"a report of the place the playback put it at", true,
       [](IInputSink& s, FakePort&) { s.PointerAt({10, 20}, {10, 20}); }, false},
      {"the person's move from the place they left it at", true,
       [](IInputSink& s, FakePort& p) {
         for (int i = 1; i <= 3; ++i, p.now += 10) s.PointerAt({500 + 3 * i, 500 + 3 * i}, {10, 20});
       },
       true},
      {"the person's move from the place the playback put it at (Windows)", true,
       [](IInputSink& s, FakePort& p) {
         for (int i = 1; i <= 3; ++i, p.now += 10) s.PointerAt({10 + 3 * i, 20 + 3 * i}, {10 + 3 * i - 3, 20 + 3 * i - 3});
       },
       true},
      {"a nudge after the playback moved the pointer (Windows)", true,
       [](IInputSink& s, FakePort& p) {
         s.PointerAt({12, 21}, {10, 20});
         p.now += 10;
         s.PointerAt({10, 20}, {12, 21});
       },
       false},
      {"a click without hands off", false, [](IInputSink& s, FakePort&) { s.Button(1, true, false); }, false},
      {"a move without hands off", false, [](IInputSink& s, FakePort&) { s.PointerMoved(100, 100); }, false},
      {"a report without hands off", false, [](IInputSink& s, FakePort&) { s.PointerAt({100, 100}, {10, 20}); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePort machine;
    UsePort(machine);
    // The playback's own key comes back from the injection device while it
    // is sent, its clicks afterwards (its moves: not from a person's device).
    std::vector<TEventMsg> sent;
    machine.onInject = [&](const TEventMsg& e) {
      if (IsKeyMessage(e.message))
        machine.Key(KeyId(e), 'A', IsKeyDownMessage(e.message), true);
      else
        sent.push_back(e);
    };
    ends.clear();
    TPlaybackOptions options = NoHold();
    options.stopOnInput = c.handsOff;
    playback = Start({leftDown, leftUp, keyA, Move(), Move(50), At(leftDown, 50)}, options);
    machine.Turn();  // up to the first wait
    for (const TEventMsg& e : std::exchange(sent, {})) {
      bool down = false;
      if (const int button = MouseButtonOf(e.message, e.hwnd, down)) machine.sink->Button(button, down, true);
    }
    ASSERT_FALSE(playback->Over()) << "the playback's own input";
    c.person(*machine.sink, machine);
    EXPECT_EQ(playback->Over(), c.cancelled);
    if (c.cancelled) {
      EXPECT_EQ(ends, std::vector<std::string>{"cancelled"});
      EXPECT_EQ(std::count(machine.log.begin(), machine.log.end(), "move"), 1) << "at once: the waiting move never plays";
      EXPECT_EQ(machine.log.back(), "capture none");
      EXPECT_EQ(std::count(machine.log.begin(), machine.log.end(), "beep"), 0);
    }
    EXPECT_EQ(std::count(machine.log.begin(), machine.log.end(), c.handsOff ? "capture pointer" : "capture keys"), 1);
    playback.reset();
    UsePort(port);
  }
}

// Hands off and the keys of a chord: the person's modifiers go down one at
// a time before the chord's key, and the playback's own modifiers may come
// back by another of their codes (general, left, right).
TEST_F(SessionPortTest, HandsOffTakesNoHotkeyChordAndNoOwnModifierForThePersonsInput) {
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
  port.codesAreVirtualKeys = true;
  std::vector<TEventMsg> sent;  // come back after they were sent
  port.onInject = [&](const TEventMsg& e) { sent.push_back(e); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sent.clear();
    std::vector<TEventMsg> macro{Move()};
    for (const TEventMsg& e : c.macro) macro.push_back(e);
    macro.push_back(Move(50));
    playback = Start(macro, HandsOff(c.chordsTold ? hotkeys : std::vector<THotkey>{}));
    port.Turn();  // up to the wait
    // The person's keys first: the playback's may still be on their way.
    for (const K& k : c.person) port.Key(k.key, k.key, k.down, false);
    for (const TEventMsg& e : sent) {
      const std::uint8_t key = c.reported(VirtualKeyOfRecord(e.paramL));
      port.Key(key, key, IsKeyDownMessage(e.message), true);
    }
    EXPECT_EQ(playback->Over(), c.cancelled);
    playback.reset();
  }
}

// A held key's recorded repeats: pressed again as they are where the
// system takes that for a repeat (Windows); let go of and pressed again
// where it would take it for its own auto-repeat (X), the playback's own
// release told from the person's input when it comes back.
TEST_F(SessionPortTest, AKeyPressedAgainIsLetGoOfFirstWhereThePortAsks) {
  const TEventMsg down = Key(wm::KeyDown, 'A', 0x1E), up = Key(wm::KeyUp, 'A', 0x1E);
  const TEventMsg otherDown = Key(wm::KeyDown, 'B', 0x30);
  for (const bool releaseFirst : {false, true}) {
    SCOPED_TRACE(releaseFirst);
    port.log.clear();
    port.releaseFirst = releaseFirst;
    playback = Start({down, down, otherDown, down, up, Move(50)}, HandsOff());
    port.Turn();  // up to the wait
    std::vector<std::string> keys;
    for (const std::string& line : port.log)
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
      port.Key(line.find("3042") != std::string::npos ? KeyId(otherDown) : KeyId(down), 'A', pressed, true);
    }
    EXPECT_FALSE(playback->Over());
    port.RunOut();
    EXPECT_TRUE(playback->Over());
    EXPECT_EQ(ends.back(), "ended");
  }
}

// A paused playback sends nothing, and the person's Ctrl+Break or Ctrl+Esc
// still ends it, a Ctrl held from before the pause included; with hands
// off, nothing else the person does ends it meanwhile.
TEST_F(SessionPortTest, ThePersonsCancelEndsAPausedPlayback) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint8_t, bool>> keys;  // virtual key, down
    bool cancels;
    bool beeps;
    bool handsOff = false;
  };
  const Case cases[] = {
      {"Ctrl+Break", {{vk::Control, true}, {vk::Cancel, true}}, true, false},
      {"Ctrl+Pause", {{vk::Control, true}, {vk::Pause, true}}, true, false},
      {"Ctrl+Esc", {{vk::Control, true}, {vk::Escape, true}}, true, true},
      {"Esc alone", {{vk::Escape, true}}, false, false},
      {"Ctrl let go before Esc", {{vk::Control, true}, {vk::Control, false}, {vk::Escape, true}}, false, false},
      {"a key, with hands off", {{'Q', true}, {'Q', false}}, false, false, true},
      {"Ctrl+Break, with hands off", {{vk::Control, true}, {vk::Cancel, true}}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ends.clear();
    playback = Start({Move(), Move(5000)}, c.handsOff ? HandsOff() : NoHold());
    port.Turn();
    playback->Pause();
    EXPECT_EQ(port.armed, std::nullopt) << "nothing plays while paused";
    EXPECT_EQ(port.log.back(), "capture keys");
    port.log.clear();
    for (const auto& [key, down] : c.keys) port.Key(key, key, down, false);
    EXPECT_EQ(playback->Over(), c.cancels);
    EXPECT_EQ(ends, c.cancels ? std::vector<std::string>{"cancelled"} : std::vector<std::string>{});
    EXPECT_EQ(Count("beep"), c.beeps ? 1u : 0u);
    EXPECT_EQ(Count("move"), 0u);
    playback.reset();
  }
}

// Between two playbacks of a run the keys are watched for the cancel alone.
TEST_F(SessionPortTest, TheWatchBetweenPlaybacksTakesTheCancelOnceAndEndsWithIt) {
  int cancels = 0;
  auto watch = WatchForCancel([&] { ++cancels; });
  EXPECT_EQ(port.log, std::vector<std::string>{"capture keys"});
  port.Key(vk::Escape, vk::Escape, true, false);
  EXPECT_EQ(cancels, 0);
  port.Key(vk::Control, vk::Control, true, false);
  port.Key(vk::Cancel, vk::Cancel, true, false);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(port.log.back(), "capture none");
  watch.reset();

  // The system's own cancel beeps, as where the system plays a journal.
  port.log.clear();
  watch = WatchForCancel([&] { ++cancels; });
  port.sink->SystemCancelled();
  EXPECT_EQ(cancels, 2);
  EXPECT_EQ(port.log, (std::vector<std::string>{"capture keys", "beep", "capture none"}));
  watch.reset();

  // Ended, the keys no longer count.
  port.log.clear();
  watch = WatchForCancel([&] { ++cancels; });
  watch.reset();
  EXPECT_EQ(port.log, (std::vector<std::string>{"capture keys", "capture none"}));
  port.Key(vk::Control, vk::Control, true, false);
  port.Key(vk::Cancel, vk::Cancel, true, false);
  EXPECT_EQ(cancels, 2);
}

// A recording takes the person's Ctrl+Break from the keys the port reports,
// wherever the focus is, once the chord is in: at the loop's next turn.
TEST_F(SessionPortTest, ThePersonsCtrlBreakEndsARecordingWhereverTheFocusIs) {
  struct Case {
    const char* what;
    std::uint8_t key;  // after Ctrl
    const char* end;
    bool beeps;
  };
  const Case cases[] = {{"Ctrl+Pause", vk::Pause, "ended", false},
                        {"Ctrl+Break", vk::Cancel, "ended", false},
                        {"Ctrl+Esc, the system's cancel", vk::Escape, "cancelled", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    port.log.clear();
    ends.clear();
    recording = StartRecording(Path("rec"), [this] { ends.push_back("ended"); }, [this] { ends.push_back("cancelled"); });
    EXPECT_EQ(port.log, std::vector<std::string>{"capture all"});
    const TEventMsg a = Key(wm::KeyDown, 'A', 0x1E), ctrl = Key(wm::KeyDown, vk::LControl, 0x1D);
    const TEventMsg last = Key(wm::KeyDown, c.key, c.key == vk::Escape ? 0x01 : 0x46, c.key != vk::Escape);
    port.sink->Captured(a);
    port.sink->Captured(ctrl);
    port.Key(KeyId(ctrl), vk::LControl, true, false);
    port.sink->Captured(last);
    port.Key(KeyId(last), c.key, true, false);
    EXPECT_FALSE(recording->Written()) << "not from inside the capture";
    EXPECT_TRUE(ends.empty());
    port.Turn();
    EXPECT_TRUE(recording->Written());
    EXPECT_EQ(ends, std::vector<std::string>{c.end});
    EXPECT_EQ(Count("beep"), c.beeps ? 1u : 0u);
    EXPECT_EQ(port.sink, nullptr);
    const auto saved = ReadEvents(Path("rec.mcr"));
    ASSERT_EQ(saved.size(), 1u) << "the chord is not saved";
    EXPECT_EQ(saved[0].paramL, a.paramL);
    recording.reset();
  }
}

}  // namespace
}  // namespace kestrow
