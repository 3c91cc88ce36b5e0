#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace kestrow {
namespace {

using testing::EngineTest;

class PlayerTest : public EngineTest {
 protected:
  void Play(const std::string& name = "m", const TPlaybackOptions& options = {}) {
    playback = StartPlayback(
        Path(name), [this] { log.push_back("ended"); }, [this] { log.push_back("cancelled"); }, options);
  }
  // A playback without notifications.
  void PlayQuietly(const TPlaybackOptions& options) { playback = StartPlayback(Path("m"), nullptr, nullptr, options); }
  static TPlaybackOptions AtSpeed(double speed, std::uint32_t minimumHold = kDefaultMinimumHold) {
    TPlaybackOptions options;
    options.speed = speed;
    options.minimumHold = minimumHold;
    return options;
  }
  // Over, with nothing installed and nothing more to play.
  void ExpectOver() {
    ASSERT_NE(playback, nullptr);
    EXPECT_TRUE(playback->Over());
    EXPECT_FALSE(playback->Paused());
    EXPECT_EQ(sim.InstalledCount(), 0u);
    const std::size_t played = sim.Played().size();
    EXPECT_EQ(sim.RunPlayback(), 0);
    EXPECT_EQ(sim.Played().size(), played);
  }
  std::vector<std::uint32_t> PlayedParams() const {
    std::vector<std::uint32_t> params;
    for (const auto& p : sim.Played()) params.push_back(p.event.paramL);
    return params;
  }

  std::vector<std::string> log;
};

TEST_F(PlayerTest, MissingFileRaisesNoSuchMacroWithTheFullName) {
  try {
    Play("absent.txt");
    FAIL() << "no error";
  } catch (const ENoSuchMacro& e) {
    EXPECT_EQ(std::string(e.what()), "File not found: " + Path("absent.mcr"));
  }
  EXPECT_EQ(playback, nullptr);
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

TEST_F(PlayerTest, AFolderIsSaidToBeOne) {
  for (const char* name : {"dir", "dir.mcr"}) {
    std::filesystem::create_directories(Path(name));
    try {
      Play(name);
      FAIL() << "no error";
    } catch (const ENoSuchMacro& e) {
      EXPECT_EQ(std::string(e.what()), Path(name) + " is a folder, not a macro file");
    }
    std::filesystem::remove(Path(name));
    EXPECT_EQ(playback, nullptr);
    EXPECT_EQ(sim.InstalledCount(), 0u);
  }
}

TEST_F(PlayerTest, EmptyFileIsRefusedBeforeAnythingChanges) {
  WriteEvents(Path("empty.mcr"), {}, 19);  // less than one record
  try {
    Play("empty");
    FAIL() << "no error";
  } catch (const EEmptyMacro& e) {
    EXPECT_NE(std::string(e.what()).find(Path("empty.mcr")), std::string::npos);
  }
  EXPECT_EQ(playback, nullptr);
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

TEST_F(PlayerTest, EventsAreDueAtStartPlusStoredTimeAndTheFirstComesAtOnce) {
  WriteEvents(Path("m.mcr"), EventsAt({500, 700, 1200}));
  sim.SetTickCount(0xFFFFFE00u);  // the due times wrap past zero
  const std::uint32_t start = sim.Now();
  Play("m.txt");  // another extension plays the .mcr file
  EXPECT_EQ(sim.RunPlayback(), 3);

  ASSERT_EQ(sim.Played().size(), 3u);
  EXPECT_EQ(sim.Played()[0].at, start) << "no wait for the first event";
  EXPECT_EQ(sim.Played()[1].at, start + 700);
  EXPECT_EQ(sim.Played()[2].at, start + 1200);
  const std::uint32_t stored[] = {500, 700, 1200};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(sim.Played()[i].event.time, start + stored[i]);
  // Only the first HC_GETNEXT after an advance returns a wait.
  EXPECT_EQ(sim.GetNextResults(), (std::vector<std::uint32_t>{0, 700, 0, 500, 0}));
  EXPECT_EQ(log, std::vector<std::string>{"ended"});
  ExpectOver();
}

TEST_F(PlayerTest, AtAnotherSpeedEveryEventIsDueAtTheStartPlusItsScaledTime) {
  const struct {
    double speed;
    std::vector<std::uint32_t> at;  // after the start
  } cases[] = {
      {2, {0, 250, 500, 1500, 2000}},
      {0.5, {0, 1000, 2000, 6000, 8000}},
      {4, {0, 125, 250, 750, 1000}},
      {0.1, {0, 5000, 10000, 30000, 40000}},
      {3, {0, 167, 333, 1000, 1333}},  // to the nearest millisecond, each from the start: no drift
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    WriteEvents(Path("m.mcr"), EventsAt({700, 500, 1000, 3000, 4000}));  // the first goes at once, whatever its time
    sim.SetTickCount(0xFFFFF000u);  // the tick count wraps during the playback
    const std::uint32_t start = sim.Now();
    const std::size_t before = sim.Played().size();
    PlayQuietly(AtSpeed(c.speed));
    sim.RunPlayback();
    std::vector<std::uint32_t> at;
    for (std::size_t i = before; i < sim.Played().size(); ++i) at.push_back(sim.Played()[i].at - start);
    EXPECT_EQ(at, c.at);
  }
}

TEST(ScaledTime, IsRoundedAndNeverWrapsToSooner) {
  EXPECT_EQ(ScaledTime(1234, 1), 1234);
  EXPECT_EQ(ScaledTime(3, 2), 2) << "1.5 rounds up";
  // Beyond what the tick count counts (49.7 days): exactly, never a time
  // modulo 2^32 (4 s for 2^31 + 2000 ms at half speed).
  EXPECT_EQ(ScaledTime(0x80000000u + 2000, 0.5), 0x100000FA0LL);
  EXPECT_EQ(ScaledTime(0xFFFFFFFFu, 0.5), 0x1FFFFFFFELL);
  EXPECT_EQ(ScaledTime(0xFFFFFFFFu, 0.1), 42949672950LL);
  EXPECT_EQ(ScaledTime(0xFFFFFFFFu, 0.001), 4294967295000LL) << "the slowest speed";
  EXPECT_EQ(ScaledTime(0x7FFFFFFFu, 0.5), 0xFFFFFFFELL);
  EXPECT_EQ(ScaledTime(0xFFFFFFFFu, 10), 429496730);
  // The speed as given, not rounded to thousandths (0.123 would be 26 s later).
  EXPECT_EQ(ScaledTime(1000000, 0.1234), 8103728);
}

TEST_F(PlayerTest, StoredTimesAreUnsignedAndALongWaitIsNotTakenForPast) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 0x90000000u, 0xFFFFFFF0u}));
  const std::uint32_t start = sim.Now();
  Play();
  sim.RunPlayback();
  ASSERT_EQ(sim.Played().size(), 3u);
  EXPECT_EQ(sim.Played()[1].at - start, 0x90000000u);
  EXPECT_EQ(sim.Played()[2].at - start, 0xFFFFFFF0u);
}

// Beyond what the tick count counts: the system is told the longest wait
// it takes, and then the rest, so the event comes exactly when it is due.
TEST_F(PlayerTest, ASlowSpeedNeverBringsALateEventForward) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 0x80000000u + 2000}));
  PlayQuietly(AtSpeed(0.5));
  sim.RunPlayback();
  ASSERT_EQ(sim.Played().size(), 2u);
  std::uint64_t waited = 0;
  for (const std::uint32_t wait : sim.GetNextResults()) waited += wait;
  EXPECT_EQ(waited, 0x100000FA0u);
  EXPECT_EQ(sim.GetNextResults()[1], 0xFFFFFFFFu) << "the longest wait first";
}

TEST_F(PlayerTest, RepeatedGetNextReturnsZeroAndHandsOutTheSameEvent) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 300}));
  sim.SetExtraGetNext(2);
  Play();
  sim.RunPlayback();
  EXPECT_EQ(sim.GetNextResults(), (std::vector<std::uint32_t>{0, 0, 0, 300, 0, 0, 0}));
  EXPECT_EQ(PlayedParams(), (std::vector<std::uint32_t>{0x41, 0x42}));
}

TEST_F(PlayerTest, APlaybackThatFallsBehindCatchesUp) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 100, 200, 1000}));
  sim.SetProcessingCost(250);  // the system is slow for every event
  const std::uint32_t start = sim.Now();
  Play();
  sim.RunPlayback();
  std::vector<std::uint32_t> at;
  for (const auto& p : sim.Played()) at.push_back(p.at - start);
  EXPECT_EQ(at, (std::vector<std::uint32_t>{0, 250, 500, 1000})) << "overdue events go at once, later ones keep their time";
  EXPECT_EQ(sim.GetNextResults(), (std::vector<std::uint32_t>{0, 0, 0, 250, 0}));
}

TEST_F(PlayerTest, OneEventMacroEndsAfterItsSkip) {
  WriteEvents(Path("one.mcr"), EventsAt({5000}));
  Play("one");
  EXPECT_EQ(sim.RunPlayback(), 1);
  EXPECT_EQ(sim.Played()[0].at, sim.Played()[0].event.time - 5000);
  EXPECT_EQ(log, std::vector<std::string>{"ended"});
}

struct CtrlBreakCase {
  std::size_t downDuring;  // Ctrl+Break goes down while this event is processed...
  std::size_t heldFor;     // ...and comes up this many events later (0: at once, a tap)
  std::size_t played;      // events played before the playback ends
  std::vector<std::string> log;
};

void PrintTo(const CtrlBreakCase& c, std::ostream* os) {
  *os << "down during event " << c.downDuring << ", held for " << c.heldFor << " events";
}

class PlayerCtrlBreakTest : public PlayerTest, public ::testing::WithParamInterface<CtrlBreakCase> {};

TEST_P(PlayerCtrlBreakTest, CancelsAtTheNextSkipHoweverLongItIsHeld) {
  const CtrlBreakCase& c = GetParam();
  std::vector<TEventMsg> events;
  for (std::uint32_t i = 0; i < 20; ++i) events.push_back({wm::MouseMove, i, 0, i * 30, 0});
  WriteEvents(Path("m.mcr"), events);
  Play();
  sim.afterEvent = [&](std::size_t i) {
    if (i == c.downDuring) sim.KeyDown(vk::Cancel);
    if (i == c.downDuring + c.heldFor) sim.KeyUp(vk::Cancel);
  };
  sim.RunPlayback();
  EXPECT_EQ(sim.Played().size(), c.played);
  EXPECT_EQ(log, c.log);
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerCtrlBreakTest,
                         ::testing::Values(CtrlBreakCase{0, 0, 1, {"cancelled"}},    // a tap
                                           CtrlBreakCase{3, 10, 4, {"cancelled"}},   // held across ten events
                                           CtrlBreakCase{19, 5, 20, {"cancelled"}},  // also at the last event
                                           CtrlBreakCase{5, 0, 6, {"cancelled"}}));

TEST_F(PlayerTest, CtrlBreakPressedBeforeTheStartIsIgnored) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 10}));
  sim.TapKey(vk::Cancel);
  Play();
  sim.RunPlayback();
  EXPECT_EQ(sim.Played().size(), 2u);
  EXPECT_EQ(log, std::vector<std::string>{"ended"});
}

TEST_F(PlayerTest, KeyDownOfCtrlBreakDuringPlaybackChangesNothingAndIsNotPassedOn) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 10}));
  Play();
  sim.PostThreadMessage(wm::KeyDown, vk::Cancel);
  sim.PumpMessages();
  EXPECT_EQ(sim.PassedOnCount(), 0);
  EXPECT_FALSE(playback->Over());
  EXPECT_EQ(sim.RunPlayback(), 2);
}

TEST_F(PlayerTest, SystemCancellationBeepsAndReportsCancelled) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 10, 20}));
  Play();
  sim.afterEvent = [this](std::size_t i) {
    if (i == 0) sim.SystemCancel();
  };
  sim.RunPlayback();
  EXPECT_EQ(PlayedParams(), std::vector<std::uint32_t>{0x41});
  EXPECT_EQ(sim.Beeps(), std::vector<unsigned>{0});
  EXPECT_EQ(log, std::vector<std::string>{"cancelled"});
  ExpectOver();
}

TEST_F(PlayerTest, SystemModalDialogCancelsThePlayback) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 10, 20}));
  Play();
  sim.RunPlayback(1);
  EXPECT_TRUE(sim.SysModal(true)) << "passed on";
  // Suspended: nothing plays, and the playback lasts until the dialog closes.
  TEventMsg untouched{1, 2, 3, 4, 5};
  EXPECT_EQ(sim.port.JournalProcs().GetNext(untouched), 0u);
  EXPECT_EQ(untouched, (TEventMsg{1, 2, 3, 4, 5})) << "the system's record is left alone";
  sim.port.JournalProcs().Skip();
  EXPECT_EQ(sim.Played().size(), 1u);
  EXPECT_FALSE(playback->Over());
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(sim.SysModal(false)) << "passed on";
  EXPECT_EQ(log, std::vector<std::string>{"cancelled"});
  ExpectOver();
}

TEST_F(PlayerTest, AnEndedNotificationMayStartTheNextPlaybackAtOnce) {
  WriteEvents(Path("a.mcr"), EventsAt({0, 10}));
  WriteEvents(Path("b.mcr"), EventsAt({0}));
  int passes = 0;
  std::function<void()> again = [&] {
    log.push_back("ended");
    if (++passes < 3) playback = StartPlayback(Path(passes == 1 ? "a" : "b"), again, nullptr);
  };
  playback = StartPlayback(Path("a"), again, nullptr);
  sim.RunPlayback();
  EXPECT_EQ(PlayedParams(), (std::vector<std::uint32_t>{0x41, 0x42, 0x41, 0x42, 0x41}));
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(sim.ErrorBox().empty());
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

TEST_F(PlayerTest, RefusedHookUndoesTheStart) {
  WriteEvents(Path("m.mcr"), EventsAt({0}));
  sim.RefuseHook(sim::Hook::Playback);
  EXPECT_THROW(Play(), EHookFailed);
  EXPECT_EQ(playback, nullptr);
  EXPECT_EQ(sim.InstalledCount(), 0u);
  // ... and a later start works.
  sim.RefuseHook(sim::Hook::Playback, false);
  Play();
  EXPECT_EQ(sim.RunPlayback(), 1);
  EXPECT_EQ(log, std::vector<std::string>{"ended"});
}

TEST_F(PlayerTest, DestroyingARunningPlaybackEndsItSilently) {
  const TEventMsg shift{wm::KeyDown, 0x2A10, 0, 0, 0}, a{wm::KeyDown, 0x1E41, 0, 10, 0};
  WriteEvents(Path("m.mcr"), {shift, a, {wm::KeyUp, 0x1E41, 0, 20, 0}});
  Play();
  ASSERT_EQ(sim.RunPlayback(1), 1);  // Shift held
  playback.reset();
  EXPECT_EQ(sim.InstalledCount(), 0u);
  EXPECT_EQ(sim.RunPlayback(), 0) << "nothing more plays";
  EXPECT_EQ(sim.Played().size(), 1u);
  EXPECT_TRUE(log.empty());
}

TEST_F(PlayerTest, APressIsHeldTheMinimumTimeAndLaterEventsKeepTheirDueTimes) {
  // At 10 times a 30 ms press would last 3 ms.
  const TEventMsg a{wm::KeyDown, 0x1E41, 0, 0, 0}, aUp{wm::KeyUp, 0x1E41, 0, 30, 0};
  const TEventMsg click{wm::LButtonDown, 5, 5, 100, 0}, clickUp{wm::LButtonUp, 5, 5, 120, 0};
  const TEventMsg move{wm::MouseMove, 9, 9, 40, 0}, late{wm::MouseMove, 1, 1, 1000, 0};
  const struct {
    std::uint32_t hold;
    std::vector<TEventMsg> order;
    std::vector<std::uint32_t> at;  // after the start
  } cases[] = {
      // Each release waits aside; the move keeps its time.
      {8, {a, move, aUp, click, clickUp, late}, {0, 4, 8, 10, 18, 100}},
      {0, {a, aUp, move, click, clickUp, late}, {0, 3, 4, 10, 12, 100}},  // as scheduled
      {2, {a, aUp, move, click, clickUp, late}, {0, 3, 4, 10, 12, 100}},  // long enough already
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hold);
    WriteEvents(Path("m.mcr"), {a, aUp, move, click, clickUp, late});
    const std::uint32_t start = sim.Now();
    const std::size_t before = sim.Played().size();
    PlayQuietly(AtSpeed(10, c.hold));
    sim.RunPlayback();
    std::vector<std::uint32_t> at, order, expected;
    for (std::size_t i = before; i < sim.Played().size(); ++i) {
      at.push_back(sim.Played()[i].at - start);
      order.push_back(sim.Played()[i].event.message);
    }
    for (const TEventMsg& e : c.order) expected.push_back(e.message);
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(order, expected);
  }
}

// What must come after a release waiting for its hold, and what need not.
TEST_F(PlayerTest, OnlyWhatAReleaseAffectsWaitsForItsHold) {
  const std::uint32_t shift = 0x2A10, a = 0x1E41, b = 0x3042;
  const struct {
    const char* what;
    std::vector<TEventMsg> macro;  // at 10 times: stored times / 10
    std::vector<std::uint32_t> at;
  } cases[] = {
      {"a key's next press waits for its release",
       {{wm::KeyDown, a, 0, 0, 0}, {wm::KeyUp, a, 0, 10, 0}, {wm::KeyDown, a, 0, 20, 0}, {wm::KeyUp, a, 0, 200, 0}},
       {0, 8, 8, 20}},
      {"another key's press does not",
       {{wm::KeyDown, a, 0, 0, 0}, {wm::KeyUp, a, 0, 10, 0}, {wm::KeyDown, b, 0, 20, 0}, {wm::KeyUp, b, 0, 200, 0}},
       {0, 2, 8, 20}},
      {"a key pressed after Shift is let go waits for Shift's release",
       {{wm::KeyDown, shift, 0, 0, 0}, {wm::KeyUp, shift, 0, 10, 0}, {wm::KeyDown, b, 0, 20, 0}, {wm::KeyUp, b, 0, 200, 0}},
       {0, 8, 8, 20}},
      {"a move after a click waits for the button's release: no drag",
       {{wm::LButtonDown, 5, 5, 0, 0}, {wm::LButtonUp, 5, 5, 10, 0}, {wm::MouseMove, 50, 50, 20, 0}, {wm::MouseMove, 60, 60, 200, 0}},
       {0, 8, 8, 20}},
      {"a key after a click does not",
       {{wm::LButtonDown, 5, 5, 0, 0}, {wm::LButtonUp, 5, 5, 10, 0}, {wm::KeyDown, b, 0, 20, 0}, {wm::KeyUp, b, 0, 200, 0}},
       {0, 2, 8, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteEvents(Path("m.mcr"), c.macro);
    const std::uint32_t start = sim.Now();
    const std::size_t before = sim.Played().size();
    PlayQuietly(AtSpeed(10));
    sim.RunPlayback();
    std::vector<std::uint32_t> at;
    for (std::size_t i = before; i < sim.Played().size(); ++i) at.push_back(sim.Played()[i].at - start);
    EXPECT_EQ(at, c.at);
  }
}

// Ten thousand keys and moves a few milliseconds apart, at twice and ten
// times the speed: the minimum hold never holds the schedule back. (The
// letters come round often enough for a press to be held 8 ms before the
// same key goes down again.)
TEST_F(PlayerTest, TheMinimumHoldDoesNotDriftTheSchedule) {
  std::vector<TEventMsg> macro;
  std::uint32_t t = 0;
  for (int i = 0; i < 2500; ++i) {
    const std::uint32_t key = 0x1E41 + static_cast<std::uint32_t>(i % 26);
    macro.push_back({wm::KeyDown, key, 0, t, 0});
    macro.push_back({wm::MouseMove, static_cast<std::uint32_t>(i % 300), 7, t += 1 + i % 5, 0});
    macro.push_back({wm::KeyUp, key, 0, t += 1 + (i + 2) % 5, 0});
    macro.push_back({wm::MouseMove, 7, static_cast<std::uint32_t>(i % 300), t += 1 + (i + 4) % 5, 0});
  }
  WriteEvents(Path("m.mcr"), macro);
  for (const double speed : {2.0, 10.0}) {
    SCOPED_TRACE(speed);
    const std::uint32_t start = sim.Now();
    const std::size_t before = sim.Played().size();
    PlayQuietly(AtSpeed(speed));
    sim.RunPlayback();
    ASSERT_EQ(sim.Played().size() - before, macro.size());
    const auto due = static_cast<std::uint32_t>(ScaledTime(macro.back().time, speed));
    EXPECT_LE(sim.Played().back().at - start, due + kDefaultMinimumHold) << "due at " << due;
    // Every move keeps its own time.
    std::vector<std::uint32_t> movesDue, movesAt;
    for (const TEventMsg& e : macro)
      if (e.message == wm::MouseMove) movesDue.push_back(static_cast<std::uint32_t>(ScaledTime(e.time, speed)));
    for (std::size_t i = before; i < sim.Played().size(); ++i)
      if (sim.Played()[i].event.message == wm::MouseMove) movesAt.push_back(sim.Played()[i].at - start);
    EXPECT_EQ(movesAt, movesDue);
  }
}

TEST_F(PlayerTest, PauseAndResumeMoveTheScheduleByThePauseAndPressHeldKeysAgain) {
  const TEventMsg shift{wm::KeyDown, 0x2A10, 0, 0, 0}, a{wm::KeyDown, 0x1E41, 0, 100, 0};
  const TEventMsg aUp{wm::KeyUp, 0x1E41, 0, 150, 0}, click{wm::LButtonDown, 3, 3, 200, 0};
  const TEventMsg clickUp{wm::LButtonUp, 3, 3, 400, 0}, shiftUp{wm::KeyUp, 0x2A10, 0, 500, 0};
  WriteEvents(Path("m.mcr"), {shift, a, aUp, click, clickUp, shiftUp});
  const std::uint32_t start = sim.Now();
  Play();
  ASSERT_EQ(sim.RunPlayback(4), 4);  // up to the click: Shift and the button held
  sim.Advance(50);
  playback->Pause();
  EXPECT_TRUE(playback->Paused());
  EXPECT_EQ(sim.RunPlayback(), 0) << "nothing plays while paused";
  sim.Advance(1000);
  playback->Resume();
  EXPECT_FALSE(playback->Paused());
  sim.RunPlayback();
  ASSERT_EQ(sim.Played().size(), 7u);
  EXPECT_EQ(sim.Played()[4].event.paramL, shift.paramL) << "Shift is pressed again first";
  EXPECT_EQ(sim.Played()[4].event.message, wm::KeyDown);
  EXPECT_EQ(sim.Played()[4].at, start + 250 + 1000);
  // The rest keeps its place in the schedule, a second later: no burst.
  EXPECT_EQ(sim.Played()[5].event, (TEventMsg{clickUp.message, 3, 3, start + 1400, 0}));
  EXPECT_EQ(sim.Played()[6].at, start + 1500);
  EXPECT_EQ(log, std::vector<std::string>{"ended"});
}

TEST_F(PlayerTest, PauseAndResumeDoNothingOnceItIsOverAndACancelEndsAPausedOne) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 100}));
  Play();
  playback->Pause();
  playback->Pause();
  EXPECT_TRUE(playback->Paused());
  EXPECT_EQ(sim.InstalledCount(), 1u) << "the watcher stays";
  playback->Cancel();
  EXPECT_EQ(log, std::vector<std::string>{"cancelled"});
  ExpectOver();
  playback->Resume();
  playback->Pause();
  playback->Cancel();
  EXPECT_FALSE(playback->Paused());
  EXPECT_EQ(log, std::vector<std::string>{"cancelled"}) << "told once";
  ExpectOver();
}

}  // namespace
}  // namespace kestrow
