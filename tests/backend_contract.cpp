// The scenarios every input backend runs, over the harness of the backend's
// test program (see backend_contract.h).
#include "tests/backend_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/keys.h"
#include "engine/journal.h"

namespace kestrow::contract {
namespace {

using Clock = std::chrono::steady_clock;
using Seen = std::vector<std::string>;

// Records of keys: the virtual key and scan code as the system reports
// them, and the extended flag.
TEventMsg Key(std::uint32_t message, std::uint32_t vk, std::uint32_t scan, bool extended, std::uint32_t time) {
  // The scan code sits in the second byte of paramL and the extended flag is 0x8000 of paramH,
  // over a repeat count of 1. The Right arrow (0x27, 0x4D, extended) becomes paramL 0x4D27 and
  // paramH 0x8001. Describe takes the same bits apart again.
  return {message, vk | scan << 8, extended ? 0x8001u : 1u, time, 0};
}
// The last field carries what the message alone can't tell: 1 or 2 for which extra button, or the
// wheel's signed turn, stored as unsigned.
TEventMsg Button(std::uint32_t message, TPoint at, std::uint32_t time, std::uint32_t extra = 0) {
  return {message, static_cast<std::uint32_t>(at.x), static_cast<std::uint32_t>(at.y), time, extra};
}
TEventMsg Move(TPoint at, std::uint32_t time) { return Button(wm::MouseMove, at, time); }

// Comes to 0x3042. It is spelled out here for the one record that adds flag bits above the scan
// code, which Key has no way to set.
constexpr std::uint32_t kB = 'B' | 0x30 << 8;
TEventMsg KeyA(bool down, std::uint32_t time) { return Key(down ? wm::KeyDown : wm::KeyUp, 'A', 0x1E, false, time); }
TEventMsg KeyB(bool down, std::uint32_t time) { return Key(down ? wm::KeyDown : wm::KeyUp, 'B', 0x30, false, time); }

// The file is the records' bytes as they lie in memory, with no header, so a change to the layout
// of TEventMsg changes what these tests write and read. The stream is a temporary: it is flushed
// and closed by the end of the statement, before a playback opens the file.
void WriteMacro(const std::string& file, const std::vector<TEventMsg>& events) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(events.data()), static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
}

// A missing or empty file gives no records, and a cut-off record at the end is dropped by the
// division. A caller sees either as events it expected and didn't get.
std::vector<TEventMsg> ReadMacro(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<TEventMsg> events(bytes.size() / sizeof(TEventMsg));
  if (!events.empty()) std::memcpy(events.data(), bytes.data(), events.size() * sizeof(TEventMsg));
  return events;
}

// A recorded key, button or wheel in the form the harness reports what it
// sees; pointer moves and other records: empty.
std::string Describe(const TEventMsg& e) {
  char text[32] = "";
  if (IsKeyMessage(e.message)) {
    // The scan code is printed in hex without padding, so A is "down 1e" and the Right arrow "down
    // 4d ext". The virtual key is left out: two records that differ in it alone read the same.
    std::snprintf(text, sizeof text, "%s %x%s", IsKeyDownMessage(e.message) ? "down" : "up", (e.paramL >> 8) & 0xFF,
                  (e.paramH & 0x8000) != 0 ? " ext" : "");
    return text;
  }
  // The turn is signed, hence the cast; without it a turn down would read as a large positive
  // number. Just the direction is told, so a record of -240 gives one "wheel down" here, while the
  // harness reports two for its playback.
  if (e.message == wm::MouseWheel) return static_cast<std::int32_t>(e.hwnd) > 0 ? "wheel up" : "wheel down";
  bool down = false;
  static const char* const names[] = {"", "left", "middle", "right", "x1", "x2"};
  // A button number of 0 means the message is no button's, which is why the first name is blank.
  // hwnd goes along because it tells x1 from x2.
  if (const int button = MouseButtonOf(e.message, e.hwnd, down)) return std::string(down ? "down " : "up ") + names[button];
  return "";
}

bool Contains(const Seen& seen, const std::string& what) { return std::find(seen.begin(), seen.end(), what) != seen.end(); }

// Only the entries among `kept`, in order.
Seen Only(const Seen& seen, const Seen& kept) {
  // Duplicates stay, and the order is that of `seen`, not of `kept`. So when the result equals
  // `kept`, each of those entries came exactly once and in that order.
  Seen out;
  for (const auto& s : seen)
    if (Contains(kept, s)) out.push_back(s);
  return out;
}

std::string Join(const Seen& seen) {
  std::ostringstream out;
  for (const auto& s : seen) out << "[" << s << "] ";
  return out.str();
}

// Takes what was seen into `into`, pumping until `what` is among it.
bool PumpUntilSeen(BackendHarness& h, Seen& into, const std::string& what, int ms) {
  // The condition itself empties the harness into `into` each time Pump asks it, so nothing seen
  // on the way is lost. Entries add up over calls: if `what` is already in `into` from before, the
  // wait is over at once, so clear it first when waiting for something new.
  h.Pump(ms, [&] {
    for (auto& s : h.TakeSeen()) into.push_back(std::move(s));
    return Contains(into, what);
  });
  // Picks up what arrived after the condition last ran, so that a late entry still counts when the
  // time is up.
  for (auto& s : h.TakeSeen()) into.push_back(std::move(s));
  return Contains(into, what);
}

// The person presses a chord and lets go of it, the last key first.
void PersonChord(BackendHarness& h, std::initializer_list<PersonKey> keys) {
  // The pause between pressing and letting go lets the program handle the presses while the chord
  // is still down. Nothing is pumped after the releases; that is left to the caller.
  for (PersonKey k : keys) h.PersonKey(k, true);
  h.Pump(30);
  for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) h.PersonKey(*k, false);
}

// How a playback ended, and when.
struct End {
  // Empty while the playback runs, which is what done() tests. The callbacks hold a pointer to
  // this object, so it must outlive the playback: declare it first, as the scenarios do.
  std::string how;
  Clock::time_point at;
  TMacroNotification ended() {
    return [this] { how = "ended", at = Clock::now(); };
  }
  TMacroNotification cancelled() {
    return [this] { how = "cancelled", at = Clock::now(); };
  }
  std::function<bool()> done() const {
    return [this] { return !how.empty(); };
  }
};

// ---- The scenarios

void RecordsTimesFromTheStart(BackendHarness& h) {
  if (!h.CanRecord()) GTEST_SKIP() << "this system refuses to record";
  // The recording is given the name without its extension and is read back below as this name plus
  // ".mcr".
  const std::string file = h.Scratch("record") + "rec";
  const TPoint at{h.Inside().x + 13, h.Inside().y + 24};
  h.Pump(100);
  // Taken before the recording starts, and the end after it stops, so the span between is an upper
  // bound for any event's time. The check below adds 5 ms for rounding.
  const auto started = Clock::now();
  std::unique_ptr<TRecording> recording;
  try {
    recording = StartRecording(file, nullptr, nullptr);
  } catch (const EHookFailed&) {
    GTEST_SKIP() << "this system refuses the hooks";
  }
  h.Pump(300);  // the first event comes well after the start
  h.PersonMove(at.x, at.y);
  PersonChord(h, {PersonKey::A});
  PersonChord(h, {PersonKey::Shift, PersonKey::Right});
  h.PersonWheel(1);
  // Gives the last input time to reach the recording before it stops; the wheel event would
  // otherwise be at risk.
  h.Pump(300);
  StopRecording(*recording);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();

  Seen seen;
  bool moved = false;
  std::uint32_t last = 0, firstKey = 0;
  for (const TEventMsg& e : ReadMacro(file + ".mcr")) {
    EXPECT_LE(e.time, static_cast<std::uint32_t>(elapsed) + 5) << "times count from the start";
    EXPECT_GE(e.time, last) << "in order";
    last = e.time;
    // One pixel either way is allowed. Other moves may be recorded too; it is enough that one
    // lands on the target.
    if (e.message == wm::MouseMove && std::abs(static_cast<int>(e.paramL) - at.x) <= 1 &&
        std::abs(static_cast<int>(e.paramH) - at.y) <= 1)
      moved = true;
    if (const std::string d = Describe(e); !d.empty()) {
      // Stays 0 when no key was recorded, which fails the check against 250 below. That limit
      // leaves 50 ms of play under the 300 ms pumped before the input.
      if (seen.empty()) firstKey = e.time;
      seen.push_back(d);
    }
  }
  EXPECT_TRUE(moved) << "the pointer's move to " << at.x << "," << at.y;
  EXPECT_GE(firstKey, 250u) << "the first key came 300 ms after the start";
  EXPECT_EQ(seen, (Seen{"down 1e", "up 1e", "down 2a", "down 4d ext", "up 4d ext", "up 2a", "wheel up"}));
}

void PlaysEventsInOrderWithEveryButton(BackendHarness& h) {
  const std::string file = h.Scratch("play") + "m.mcr";
  const TPoint p = h.Inside();
  const TPoint q{p.x + 20, p.y + 10};
  // The buttons and keys alternate so that a swap between the two kinds would show in the order.
  // The wheel's -240 is two notches and is expected as two entries.
  WriteMacro(file, {Move(p, 0),
                    Button(wm::LButtonDown, p, 10), Button(wm::LButtonUp, p, 20),
                    KeyA(true, 30), KeyA(false, 40),
                    {0x1234, 0, 0, 45, 0},  // not input: passed over
                    Button(wm::RButtonDown, p, 50), Button(wm::RButtonUp, p, 60),
                    {wm::KeyDown, kB | 0xC00000u, 1, 70, 0},  // key flags above the scan code are ignored
                    KeyB(false, 80),
                    Button(wm::MButtonDown, p, 90), Button(wm::MButtonUp, p, 100),
                    Button(wm::XButtonDown, p, 110, 1), Button(wm::XButtonUp, p, 120, 1),
                    Button(wm::XButtonDown, p, 130, 2), Button(wm::XButtonUp, p, 140, 2),
                    Button(wm::MouseWheel, p, 150, 120), Button(wm::MouseWheel, p, 160, static_cast<std::uint32_t>(-240)),
                    Move(q, 170)});
  End end;
  h.Pump(100);
  // Throws away whatever was seen before the playback, since the list is compared whole below.
  h.TakeSeen();
  const auto playback = StartPlayback(file, end.ended(), end.cancelled());
  h.Pump(3000, end.done());
  // The notification can come before the last events reach the harness, so it pumps on before it
  // compares.
  h.Pump(300);
  EXPECT_EQ(end.how, "ended");
  EXPECT_EQ(h.TakeSeen(), (Seen{"down left", "up left", "down 1e", "up 1e", "down right", "up right", "down 30", "up 30",
                        "down middle", "up middle", "down x1", "up x1", "down x2", "up x2", "wheel up", "wheel down",
                        "wheel down"}));
  EXPECT_EQ(h.Pointer(), q);
}

void GarbageRecordsLeaveNothingPressed(BackendHarness& h) {
  const std::string file = h.Scratch("garbage") + "garbage.mcr";
  std::uint32_t state = 12345;
  // A fixed seed and unsigned wraparound give the same garbage on each run, so a failure can be
  // repeated.
  auto random = [&] { return state = state * 1103515245u + 12345u; };
  std::vector<TEventMsg> events;
  for (std::uint32_t i = 0; i < 300; ++i) {
    // Keyboard and mouse messages with random parameters, and messages of no kind at all.
    const std::uint32_t kinds[] = {wm::KeyDown,    wm::KeyUp,       wm::SysKeyDown, wm::MouseMove, wm::LButtonDown,
                                   wm::MouseWheel, wm::XButtonDown, random()};
    // Braced initialisers are evaluated left to right, which keeps the sequence of draws fixed.
    // Presses are not paired with releases here, so what stays down at the end is for the playback
    // to let go. The times run from 0 to 299 ms.
    events.push_back({kinds[random() % 8], random(), random() % 2000, i, random()});
  }
  WriteMacro(file, events);
  End end;
  const auto playback = StartPlayback(file, end.ended(), end.cancelled());
  h.Pump(5000, end.done());
  EXPECT_EQ(end.how, "ended");
  h.Pump(200);
  EXPECT_EQ(h.Held(), Seen{});
}

// Held by the playback: Shift, right Ctrl, right Alt, the Right arrow and
// both extra buttons, then moves for a few seconds.
std::vector<TEventMsg> HoldingMacro(TPoint p) {
  std::vector<TEventMsg> events = {Key(wm::KeyDown, 0x10, 0x2A, false, 0),   Key(wm::KeyDown, 0x11, 0x1D, true, 1),
                                   Key(wm::SysKeyDown, 0x12, 0x38, true, 2), Key(wm::SysKeyDown, 0x27, 0x4D, true, 3),
                                   Button(wm::XButtonDown, p, 4, 1),         Button(wm::XButtonDown, p, 5, 2)};
  // The last move is due at 10 + 149 * 20 = 2990 ms, which leaves the caller about three seconds
  // to cancel. There are no releases in the macro, so any that are seen come from the playback's
  // own clean-up.
  for (std::uint32_t i = 1; i < 150; ++i) events.push_back(Move({p.x + static_cast<int>(i % 40), p.y}, 10 + i * 20));
  return events;
}

void CtrlEscCancelsAndReleasesEachKeyAsTheVeryKey(BackendHarness& h) {
  const std::string file = h.Scratch("ctrl-esc") + "held.mcr";
  WriteMacro(file, HoldingMacro(h.Inside()));
  const Seen held = {"down 2a", "down 1d ext", "down 38 ext", "down 4d ext", "down x1", "down x2"};
  End end;
  h.Pump(100);
  h.TakeSeen();
  const auto playback = StartPlayback(file, end.ended(), end.cancelled());
  Seen seen;
  // "down x2" is the macro's last press, so once it is seen the others should be there as well.
  ASSERT_TRUE(PumpUntilSeen(h, seen, "down x2", 1000)) << Join(seen);
  EXPECT_EQ(Only(seen, held), held);
  EXPECT_FALSE(h.Held().empty());
  // The person's Ctrl+Esc.
  h.PersonKey(PersonKey::Control, true);
  h.PersonKey(PersonKey::Escape, true);
  // A wait of one second ends well before the macro would by itself, so the playback can't simply
  // run out here.
  h.Pump(1000, end.done());
  h.PersonKey(PersonKey::Escape, false);
  h.PersonKey(PersonKey::Control, false);
  EXPECT_EQ(end.how, "cancelled");
  // Each let go of as the key it is: the same scan code, the same extended flag.
  seen.clear();
  PumpUntilSeen(h, seen, "up x2", 500);
  for (const char* released : {"up 2a", "up 1d ext", "up 38 ext", "up 4d ext", "up x1", "up x2"})
    EXPECT_TRUE(Contains(seen, released)) << released << " in " << Join(seen);
  h.Pump(100);
  EXPECT_EQ(h.Held(), Seen{});
}

void ThePersonsCtrlBreakCancelsAtOnce(BackendHarness& h) {
  const std::string file = h.Scratch("break") + "far.mcr";
  // B is due a minute on: it must never come.
  WriteMacro(file, {KeyA(true, 0), KeyA(false, 10), KeyB(true, 60000), KeyB(false, 60010)});
  End end;
  h.Pump(100);
  h.TakeSeen();
  const auto playback = StartPlayback(file, end.ended(), end.cancelled());
  Seen seen;
  // Once A is up, the playback has nothing to do until B at 60 s, so the chord meets it in the
  // middle of a long wait.
  ASSERT_TRUE(PumpUntilSeen(h, seen, "up 1e", 1000)) << Join(seen);
  const auto pressed = Clock::now();
  PersonChord(h, {PersonKey::Control, PersonKey::Pause});
  // Waits longer than the second allowed below, so that a slow cancel is reported with its time
  // and not as a missing one.
  h.Pump(2000, end.done());
  // Must stop the scenario on failure: an unset `at` is the clock's epoch, and would pass the time
  // check that follows.
  ASSERT_EQ(end.how, "cancelled");
  EXPECT_LT(end.at - pressed, std::chrono::milliseconds(1000)) << "at once, not when the next event is due";
  h.Pump(200);
  for (auto& s : h.TakeSeen()) seen.push_back(s);
  EXPECT_FALSE(Contains(seen, "down 30")) << Join(seen);
  EXPECT_EQ(h.Held(), Seen{});
}

void ThePlaybacksOwnCtrlBreakAndCtrlEscNeverCancel(BackendHarness& h) {
  const std::string file = h.Scratch("own-break") + "own.mcr";
  // The A after the three chords shows that none of them stopped the playback. The last chord has
  // no releases, so the playback ends with Ctrl and Break down.
  WriteMacro(file, {Key(wm::KeyDown, 0x11, 0x1D, false, 0), Key(wm::KeyDown, 0x03, 0x46, true, 20),  // Ctrl+Break
                    Key(wm::KeyUp, 0x03, 0x46, true, 40), Key(wm::KeyUp, 0x11, 0x1D, false, 60),
                    Key(wm::KeyDown, 0x11, 0x1D, false, 80), Key(wm::KeyDown, 0x13, 0x45, false, 100),  // Ctrl+Pause
                    Key(wm::KeyUp, 0x13, 0x45, false, 120), Key(wm::KeyUp, 0x11, 0x1D, false, 140),
                    Key(wm::KeyDown, 0x11, 0x1D, false, 160), Key(wm::KeyDown, 0x1B, 0x01, false, 180),  // Ctrl+Esc
                    Key(wm::KeyUp, 0x1B, 0x01, false, 200), Key(wm::KeyUp, 0x11, 0x1D, false, 220),
                    KeyA(true, 240), KeyA(false, 260),
                    // A macro that ends with the chord.
                    Key(wm::KeyDown, 0x11, 0x1D, false, 280), Key(wm::KeyDown, 0x03, 0x46, true, 300)});
  End end;
  h.Pump(100);
  h.TakeSeen();
  const auto playback = StartPlayback(file, end.ended(), end.cancelled());
  h.Pump(3000, end.done());
  EXPECT_EQ(end.how, "ended") << "it plays to its end";
  Seen seen;
  PumpUntilSeen(h, seen, "up 1e", 500);
  EXPECT_TRUE(Contains(seen, "down 1e") && Contains(seen, "up 1e")) << Join(seen);
  h.Pump(100);
  EXPECT_EQ(h.Held(), Seen{}) << "what it held at its end is let go";
}

void ACtrlHeldBeforeThePlaybackMakesPauseABreak(BackendHarness& h) {
  const std::string file = h.Scratch("held-ctrl") + "long.mcr";
  std::vector<TEventMsg> events;
  for (std::uint32_t i = 0; i < 150; ++i) events.push_back(Move({h.Inside().x + static_cast<int>(i % 40), h.Inside().y}, i * 20));
  WriteMacro(file, events);
  End end;
  // Pressed before the playback exists, so a backend that counts only the key presses it sees from
  // its start on would miss this Ctrl and take the Pause for a plain one.
  h.PersonKey(PersonKey::Control, true);
  h.Pump(100);
  const auto playback = StartPlayback(file, end.ended(), end.cancelled());
  h.Pump(200);
  h.PersonKey(PersonKey::Pause, true);
  // The moves go on until 149 * 20 = 2980 ms, so an end within this second comes from the Pause.
  h.Pump(1000, end.done());
  h.PersonKey(PersonKey::Pause, false);
  h.PersonKey(PersonKey::Control, false);
  EXPECT_EQ(end.how, "cancelled");
  h.Pump(100);
  EXPECT_EQ(h.Held(), Seen{});
}

void ASecondPlaybackStartsFromTheEndedNotification(BackendHarness& h) {
  const std::string first = h.Scratch("second") + "first.mcr", second = h.Scratch("second-2") + "second.mcr";
  WriteMacro(first, {KeyA(true, 0), KeyA(false, 20)});
  std::vector<TEventMsg> events = {KeyB(true, 0), KeyB(false, 20)};
  for (std::uint32_t i = 1; i < 150; ++i) events.push_back(Move({h.Inside().x + static_cast<int>(i % 40), h.Inside().y}, 20 + i * 20));
  WriteMacro(second, events);
  End end1, end2;
  h.Pump(100);
  h.TakeSeen();
  // Declared before `playback` and after both End objects: locals go in reverse order, so the
  // first playback is destroyed before `next`, and the state their callbacks refer to goes last.
  std::unique_ptr<TPlayback> next;
  const auto playback = StartPlayback(first, [&] {
    end1.ended()();
    next = StartPlayback(second, end2.ended(), end2.cancelled());
  }, end1.cancelled());
  Seen seen;
  ASSERT_TRUE(PumpUntilSeen(h, seen, "up 30", 2000)) << Join(seen);
  EXPECT_EQ(end1.how, "ended");
  // The whole list in order shows that the first macro was finished before the second began, and
  // that neither was played twice.
  EXPECT_EQ(Only(seen, {"down 1e", "up 1e", "down 30", "up 30"}), (Seen{"down 1e", "up 1e", "down 30", "up 30"}));
  // The keys are still watched: the person's Ctrl+Break ends the second one.
  PersonChord(h, {PersonKey::Control, PersonKey::Pause});
  h.Pump(1000, end2.done());
  EXPECT_EQ(end2.how, "cancelled");
}

struct Scenario {
  const char* name;
  void (*run)(BackendHarness&);
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the struct's raw bytes.
void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

// A scenario runs only when it is listed here. Its name becomes part of the test's name, so it
// must be unique and made of letters, digits and underscores.
const Scenario kScenarios[] = {
    {"RecordsTimesFromTheStart", RecordsTimesFromTheStart},
    {"PlaysEventsInOrderWithEveryButton", PlaysEventsInOrderWithEveryButton},
    {"GarbageRecordsLeaveNothingPressed", GarbageRecordsLeaveNothingPressed},
    {"CtrlEscCancelsAndReleasesEachKeyAsTheVeryKey", CtrlEscCancelsAndReleasesEachKeyAsTheVeryKey},
    {"ThePersonsCtrlBreakCancelsAtOnce", ThePersonsCtrlBreakCancelsAtOnce},
    {"ThePlaybacksOwnCtrlBreakAndCtrlEscNeverCancel", ThePlaybacksOwnCtrlBreakAndCtrlEscNeverCancel},
    {"ACtrlHeldBeforeThePlaybackMakesPauseABreak", ACtrlHeldBeforeThePlaybackMakesPauseABreak},
    {"ASecondPlaybackStartsFromTheEndedNotification", ASecondPlaybackStartsFromTheEndedNotification},
};

class Contract : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    harness_ = MakeBackendHarness();
    // Making the harness may itself skip or fail the test; returning here keeps the null check
    // from adding a second failure on top.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(harness_, nullptr);
  }
  // A scenario's sessions end with it, before its harness goes.
  void TearDown() override { harness_.reset(); }
  std::unique_ptr<BackendHarness> harness_;
};

// A skip or a failed ASSERT inside a scenario returns from the scenario alone, so nothing that
// relies on its success may follow the call here.
TEST_P(Contract, Holds) { GetParam().run(*harness_); }

INSTANTIATE_TEST_SUITE_P(Backend, Contract, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrow::contract
