#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "component/gestrel.h"
#include "test_support.h"

namespace kestrow {
namespace {

using testing::EngineTest;

// Exposes the state and logs every event raised.
class LoggedGestrel : public TGestrel {
 public:
  explicit LoggedGestrel(std::vector<std::string>& log) {
    OnPlay = [&log] { log.push_back("play"); };
    OnPlayEnded = [&log] { log.push_back("play-ended"); };
    OnPlayCancelled = [&log] { log.push_back("play-cancelled"); };
    OnRecord = [&log] { log.push_back("record"); };
    OnRecordEnded = [&log] { log.push_back("record-ended"); };
    OnRecordCancelled = [&log] { log.push_back("record-cancelled"); };
  }
  TGestrelState State() const { return FState; }
};

class GestrelTest : public EngineTest {
 protected:
  using Log = std::vector<std::string>;
  Log log;
  std::unique_ptr<LoggedGestrel> g = std::make_unique<LoggedGestrel>(log);

  void TearDown() override {
    g.reset();
    EngineTest::TearDown();
  }
};

TEST_F(GestrelTest, WithoutANameEveryRequestIsIgnored) {
  g->Play();
  g->Record();
  g->Stop();
  EXPECT_EQ(g->State(), TGestrel::kNoName);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

TEST_F(GestrelTest, MacroNameIsTakenOnlyWhenNonEmptyNewAndIdle) {
  g->SetMacroName("");
  EXPECT_EQ(g->State(), TGestrel::kNoName);
  g->SetMacroName(Path("Demo"));
  EXPECT_EQ(g->State(), TGestrel::kReady);
  g->SetMacroName("");
  EXPECT_EQ(g->MacroName(), Path("Demo"));
  g->SetMacroName(Path("demo"));  // letter case counts
  EXPECT_EQ(g->MacroName(), Path("demo"));

  g->Record();
  g->SetMacroName(Path("other"));
  EXPECT_EQ(g->MacroName(), Path("demo"));
  sim.Input(wm::KeyDown, 0x41, 1);
  g->Stop();

  g->Play();
  g->SetMacroName(Path("other"));
  EXPECT_EQ(g->MacroName(), Path("demo"));
}

TEST_F(GestrelTest, RecordAndStopFollowTheStateTable) {
  g->SetMacroName(Path("m"));
  g->Record();
  EXPECT_EQ(g->State(), TGestrel::kRecording);
  g->Play();    // ignored while recording
  g->Record();  // likewise
  sim.Input(wm::KeyDown, 0x41, 1);
  g->Stop();
  EXPECT_EQ(g->State(), TGestrel::kReady);
  EXPECT_EQ(log, (Log{"record", "record-ended"}));
  EXPECT_EQ(ReadEvents(Path("m.mcr")).size(), 1u);
}

TEST_F(GestrelTest, EngineEndsOfARecordingRaiseTheirEvents) {
  g->SetMacroName(Path("m"));
  g->Record();
  sim.CtrlBreak(true);
  sim.PumpMessages();
  EXPECT_EQ(g->State(), TGestrel::kReady);
  g->Record();
  sim.SystemCancel();
  sim.PumpMessages();
  EXPECT_EQ(g->State(), TGestrel::kReady);
  EXPECT_EQ(log, (Log{"record", "record-ended", "record", "record-cancelled"}));
}

TEST_F(GestrelTest, PlayEndsOrIsCancelledAndStopDoesNothingMeanwhile) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 10}));
  g->SetMacroName(Path("m"));
  g->Play();
  EXPECT_EQ(g->State(), TGestrel::kPlaying);
  g->Stop();
  g->Record();
  EXPECT_EQ(g->State(), TGestrel::kPlaying);
  sim.RunPlayback();
  EXPECT_EQ(g->State(), TGestrel::kReady);

  g->Play();
  sim.SystemCancel();
  sim.PumpMessages();
  EXPECT_EQ(g->State(), TGestrel::kReady);
  EXPECT_EQ(log, (Log{"play", "play-ended", "play", "play-cancelled"}));
}

TEST_F(GestrelTest, FailuresLeaveTheComponentReady) {
  g->SetMacroName(Path("absent"));
  EXPECT_THROW(g->Play(), ENoSuchMacro);
  EXPECT_EQ(g->State(), TGestrel::kReady);

  sim.RefuseHook(sim::Hook::Record);
  EXPECT_THROW(g->Record(), EHookFailed);
  EXPECT_EQ(g->State(), TGestrel::kReady);
  EXPECT_TRUE(log.empty());
}

TEST_F(GestrelTest, FailedWriteKeepsRecordingStateUntilAStopSucceeds) {
  g->SetMacroName(Path("later/m"));
  g->Record();
  sim.Input(wm::KeyDown, 0x41, 1);
  EXPECT_THROW(g->Stop(), EInOutError);
  EXPECT_EQ(g->State(), TGestrel::kRecording);
  EXPECT_THROW(g->Stop(), EInOutError);  // still nowhere to write
  EXPECT_EQ(log, Log{"record"});

  std::filesystem::create_directory(Path("later"));
  g->Stop();
  EXPECT_EQ(g->State(), TGestrel::kReady);
  EXPECT_EQ(log, (Log{"record", "record-ended"}));
  EXPECT_EQ(ReadEvents(Path("later/m.mcr")).size(), 1u);
}

TEST_F(GestrelTest, LoopPlaybackRepeatsUntilCancelled) {
  WriteEvents(Path("m.mcr"), EventsAt({0}));
  g->SetMacroName(Path("m"));
  g->SetLoopPlayback(true);
  g->Play();
  sim.RunPlayback(3);
  EXPECT_EQ(g->State(), TGestrel::kPlaying);
  sim.SystemCancel();
  sim.PumpMessages();
  EXPECT_EQ(g->State(), TGestrel::kReady);
  EXPECT_EQ(log, (Log{"play", "play-ended", "play", "play-ended", "play", "play-ended", "play", "play-cancelled"}));
}

TEST_F(GestrelTest, ClearingLoopPlaybackEndsAfterOneMorePass) {
  WriteEvents(Path("m.mcr"), EventsAt({0}));
  g->SetMacroName(Path("m"));
  g->SetLoopPlayback(true);
  g->OnPlayEnded = [this] {
    log.push_back("play-ended");
    g->SetLoopPlayback(false);
  };
  g->Play();
  EXPECT_EQ(sim.RunPlayback(), 2);
  EXPECT_EQ(log, (Log{"play", "play-ended", "play", "play-ended"}));
  EXPECT_EQ(g->State(), TGestrel::kReady);
}

TEST_F(GestrelTest, LoopRestartOfAVanishedFileReachesTheErrorBox) {
  WriteEvents(Path("m.mcr"), EventsAt({0}));
  g->SetMacroName(Path("m"));
  g->SetLoopPlayback(true);
  g->OnPlayEnded = [this] {
    log.push_back("play-ended");
    std::filesystem::remove(Path("m.mcr"));
  };
  g->Play();
  sim.RunPlayback();
  EXPECT_EQ(log, (Log{"play", "play-ended"}));
  EXPECT_EQ(g->State(), TGestrel::kReady);
  ASSERT_EQ(sim.ErrorBox().size(), 1u);
  EXPECT_EQ(sim.ErrorBox()[0], "File not found: " + Path("m.mcr"));
}

TEST_F(GestrelTest, OverriddenNotificationMethodsAreTheOnesCalled) {
  struct Counting : TGestrel {
    int ended = 0;
    void DoPlayEnded() override {
      ++ended;
      TGestrel::DoPlayEnded();
    }
  };
  WriteEvents(Path("m.mcr"), EventsAt({0}));
  Counting c;  // and no handlers assigned: transitions still happen
  c.SetMacroName(Path("m"));
  c.Play();
  sim.RunPlayback();
  EXPECT_EQ(c.ended, 1);
  c.Record();
  c.Stop();
  EXPECT_TRUE(std::filesystem::exists(Path("m.mcr")));
}

TEST_F(GestrelTest, DestroyingDuringARecordingWritesItsFile) {
  g->SetMacroName(Path("m"));
  g->Record();
  sim.Input(wm::KeyDown, 0x41, 1);
  g.reset();
  EXPECT_EQ(ReadEvents(Path("m.mcr")).size(), 1u);
  EXPECT_EQ(sim.InstalledCount(), 0u);
  EXPECT_EQ(log, Log{"record"});
}

TEST_F(GestrelTest, DestroyingDuringAPlaybackEndsItWithoutNotification) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 10}));
  g->SetMacroName(Path("m"));
  g->Play();
  sim.RunPlayback(1);
  g.reset();
  EXPECT_EQ(sim.InstalledCount(), 0u);
  EXPECT_EQ(sim.RunPlayback(), 0) << "nothing is left to play";
  EXPECT_EQ(log, Log{"play"});
}

}  // namespace
}  // namespace kestrow
