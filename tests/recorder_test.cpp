#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "ui/lost_machine.h"

namespace kestrow {
namespace {

using testing::EngineTest;

class RecorderTest : public EngineTest {
 protected:
  void Start(const std::string& name = "rec") {
    TRecordingOptions options;
    options.warn = sim.WarningDialog();
    recording = StartRecording(
        Path(name), [this] { log.push_back("ended"); }, [this] { log.push_back("cancelled"); }, options);
  }
  void Stop() { StopRecording(*recording); }
  // Over and written, with no hook left installed.
  void ExpectWritten() {
    ASSERT_NE(recording, nullptr);
    EXPECT_TRUE(recording->Written());
    EXPECT_FALSE(recording->Unsaved());
    EXPECT_EQ(sim.InstalledCount(), 0u);
  }
  std::vector<TEventMsg> Saved(const std::string& name = "rec.mcr") { return ReadEvents(Path(name)); }

  std::vector<std::string> log;
};

TEST_F(RecorderTest, StoresEventsUnchangedWithTimesFromTheStartAcrossTickWrap) {
  sim.SetTickCount(0xFFFFFF00u);  // the tick count wraps during the recording
  recording = StartRecording(Path("rec"), nullptr, nullptr);
  EXPECT_EQ(recording->MacroFile(), Path("rec.mcr"));
  sim.Advance(20);
  sim.Input(wm::KeyDown, 0x1E41, 1, 0xABCD);
  sim.Advance(1480);
  sim.Input(wm::LButtonDown, 640, 480, 0x1234);
  EXPECT_EQ(recording->EventsRecorded(), 2);
  Stop();

  const auto events = ReadEvents(Path("rec.mcr"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (TEventMsg{wm::KeyDown, 0x1E41, 1, 20, 0xABCD}));
  EXPECT_EQ(events[1], (TEventMsg{wm::LButtonDown, 640, 480, 1500, 0x1234}));
}

TEST_F(RecorderTest, StartTouchesNoFileAndStopWritesItWithoutNotification) {
  WriteEvents(Path("rec.mcr"), EventsAt({7, 8, 9}));
  Start();
  EXPECT_TRUE(sim.IsInstalled(sim::Hook::Record));
  EXPECT_TRUE(sim.IsInstalled(sim::Hook::Watcher));
  sim.Input(wm::MouseMove, 1, 2);
  EXPECT_EQ(Saved().size(), 3u) << "the old file stays until the recording ends";
  EXPECT_FALSE(recording->Written());

  Stop();
  EXPECT_EQ(Saved().size(), 1u);
  ExpectWritten();
  EXPECT_TRUE(log.empty());

  std::filesystem::remove(Path("rec.mcr"));
  Stop();  // a second stop does nothing
  EXPECT_FALSE(std::filesystem::exists(Path("rec.mcr")));
  sim.Input(wm::MouseMove, 3, 4);  // and the recording takes nothing more
  EXPECT_EQ(recording->EventsRecorded(), 1);
}

TEST_F(RecorderTest, StopBeforeAnyEventWritesAnEmptyFileOrKeepsTheOneThere) {
  Start();
  Stop();
  EXPECT_EQ(std::filesystem::file_size(Path("rec.mcr")), 0u);
  EXPECT_FALSE(recording->EmptyKeptFile()) << "there was none to keep";
  ExpectWritten();
  EXPECT_TRUE(log.empty());

  WriteEvents(Path("kept.mcr"), EventsAt({7, 8}));
  Start("kept");
  Stop();
  EXPECT_TRUE(recording->EmptyKeptFile());
  EXPECT_EQ(Saved("kept.mcr").size(), 2u) << "a macro that plays is not made one that cannot";
  ExpectWritten();
}

TEST_F(RecorderTest, HundredThousandEventsAreSavedWithoutStopping) {
  Start();
  for (int i = 0; i < kMaxRecordedEvents; ++i) sim.Input(wm::MouseMove, static_cast<std::uint32_t>(i), 0);
  EXPECT_EQ(recording->EventsRecorded(), kMaxRecordedEvents);
  EXPECT_FALSE(recording->Written());
  EXPECT_TRUE(sim.IsInstalled(sim::Hook::Record));
  EXPECT_TRUE(sim.Dialogs().empty());
  Stop();
  EXPECT_EQ(std::filesystem::file_size(Path("rec.mcr")), 2000000u);
}

TEST_F(RecorderTest, TheEventAfterCapacityStopsWithBeepFileWarningThenEnded) {
  Start();
  sim.onDialog = [this](const testing::SimDesk::Dialog&) {
    log.push_back("dialog");
    EXPECT_EQ(std::filesystem::file_size(Path("rec.mcr")), 2000000u) << "written before the warning";
  };
  for (int i = 0; i <= kMaxRecordedEvents; ++i) sim.Input(wm::MouseMove, static_cast<std::uint32_t>(i), 0);

  EXPECT_EQ(sim.Beeps(), std::vector<unsigned>{0});
  ASSERT_EQ(sim.Dialogs().size(), 1u);
  EXPECT_EQ(sim.Dialogs()[0].text, "You have reached the maximum recording capacity !\rRecording has stopped.");
  EXPECT_EQ(sim.Dialogs()[0].type, TMsgDlgType::Warning);
  EXPECT_EQ(sim.Dialogs()[0].hooksInstalled, 0u) << "no hook runs during the dialog";
  EXPECT_EQ(log, (std::vector<std::string>{"dialog", "ended"}));

  const auto events = Saved();
  ASSERT_EQ(events.size(), 100000u);
  EXPECT_EQ(events.back().paramL, 99999u) << "the 100,001st event is not saved";
  ExpectWritten();
  EXPECT_EQ(recording->EventsRecorded(), kMaxRecordedEvents);
}

// The display went away: what was recorded is written at once, with the
// events the backend had read and not handed over yet, as far as the buffer
// holds them, and no hook, beep, dialog or notification is involved.
TEST_F(RecorderTest, ALostMachineSavesTheRecordingWithTheEventsNotYetHandedOver) {
  sim.SetTickCount(1000);
  Start();
  sim.Advance(10);
  sim.Input(wm::KeyDown, 0x1E41, 1);
  EXPECT_EQ(recording->SaveOfLostMachine({TEventMsg{wm::KeyUp, 0x1E41, 1, 1030, 0}}), 2);
  auto events = Saved();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], (TEventMsg{wm::KeyUp, 0x1E41, 1, 30, 0})) << "its time counted from the start";
  EXPECT_TRUE(recording->Written());
  EXPECT_EQ(recording->SaveOfLostMachine({}), -1) << "written already";

  Start();
  for (int i = 0; i < kMaxRecordedEvents - 1; ++i) sim.Input(wm::MouseMove, static_cast<std::uint32_t>(i), 0);
  const std::vector<TEventMsg> unread(3, TEventMsg{wm::MouseMove, 7, 7, sim.GetTickCount(), 0});
  EXPECT_EQ(recording->SaveOfLostMachine(unread), kMaxRecordedEvents) << "only as many as fit";
  EXPECT_EQ(std::filesystem::file_size(Path("rec.mcr")), 2000000u);
  EXPECT_TRUE(sim.Dialogs().empty());
  EXPECT_TRUE(sim.Beeps().empty());
  EXPECT_TRUE(log.empty());
}

// The display went away and the recording's own file cannot be written: it
// goes to a recovery file, which the last words on standard error name.
TEST_F(RecorderTest, ALostMachineWritesARecordingItsFileCannotTakeToARecoveryFile) {
  const std::filesystem::path settings = dir / "settings";
  sim.userSettingsFolder = settings.string();
  Start("nodir/rec");
  sim.Input(wm::KeyDown, 0x1E41, 1);
  SetRecordingToSave(recording.get());
  EXPECT_EXIT(EndWithLostMachine("the connection to the X display was lost", {TEventMsg{wm::KeyUp, 0x1E41, 1, 1030, 0}}),
              ::testing::ExitedWithCode(1), "display was lost.*nodir/rec.mcr.*the 2 events recorded so far were saved "
                                            "to the recovery file .*settings/rec-recovered-[0-9-]+\\.mcr");
  std::vector<std::filesystem::path> recovered;
  for (const auto& entry : std::filesystem::directory_iterator(settings)) recovered.push_back(entry.path());
  ASSERT_EQ(recovered.size(), 1u);
  EXPECT_EQ(ReadEvents(recovered[0].string()).size(), 2u);
}

TEST_F(RecorderTest, CtrlBreakOnTheProgramEndsTheRecording) {
  Start();
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.CtrlBreak(false);  // another program has the focus: nothing happens
  sim.PumpMessages();
  EXPECT_FALSE(recording->Written());
  EXPECT_TRUE(log.empty());

  sim.Input(wm::KeyDown, 0x1D00 | vk::LControl, 1);
  sim.Input(wm::KeyDown, 0x4600 | vk::Cancel, 1);
  sim.CtrlBreak(true);
  sim.PumpMessages();
  EXPECT_EQ(log, std::vector<std::string>{"ended"});
  EXPECT_EQ(Saved().size(), 1u) << "the chord is not saved";
  ExpectWritten();
  EXPECT_EQ(sim.PassedOnCount(), 0) << "a key-down is never passed on";
}

TEST_F(RecorderTest, TheKeysThatStopARecordingAreNotSaved) {
  const std::uint32_t a = 0x1E41, ctrl = 0x1D00 | vk::LControl, alt = 0x3800 | vk::LMenu, r = 0x1352;
  const std::uint32_t brk = 0x4600 | vk::Cancel, space = 0x3900 | vk::Space;
  const struct {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tail;  // message, paramL after "a" down and up
    std::vector<std::uint8_t> keys;
    std::vector<std::uint32_t> kept;  // the messages of the records after "a"
  } cases[] = {
      {"Ctrl+Break", {{wm::KeyDown, ctrl}, {wm::MouseMove, 0}, {wm::KeyDown, brk}}, {vk::Control, vk::Cancel},
       {wm::MouseMove}},
      {"a hotkey, with Ctrl repeating", {{wm::KeyDown, ctrl}, {wm::KeyDown, ctrl}, {wm::SysKeyDown, alt}, {wm::SysKeyDown, r}},
       {vk::Control, vk::Menu, vk::Shift, 'R'}, {}},
      {"Space on the Stop button", {{wm::KeyDown, space}, {wm::KeyUp, space}}, {vk::Space}, {}},
      {"a click before the chord stays", {{wm::LButtonDown, 0}, {wm::KeyDown, ctrl}, {wm::KeyDown, brk}},
       {vk::Control, vk::Cancel}, {wm::LButtonDown}},
      {"other keys are no chord", {{wm::KeyDown, space}}, {vk::Control, vk::Cancel}, {wm::KeyDown}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    sim.Input(wm::KeyDown, a, 1);
    sim.Input(wm::KeyUp, a, 1);
    for (const auto& [message, paramL] : c.tail) sim.Input(message, paramL, 1);
    recording->DropStopKeys(c.keys);
    Stop();
    std::vector<std::uint32_t> kept;
    const auto saved = Saved();
    for (std::size_t i = 2; i < saved.size(); ++i) kept.push_back(saved[i].message);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(saved.size() >= 2 ? saved[1].message : 0u, wm::KeyUp) << "what came before stays";
  }
}

TEST_F(RecorderTest, ARecordingHoldsNoReleaseWithoutItsPress) {
  // Held before the start: the Ctrl of a chord, the button that pressed Record.
  Start();
  sim.Input(wm::KeyUp, vk::Control, 0);
  sim.Input(wm::LButtonUp, 5, 5);
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.Input(wm::KeyDown, 0x41, 1);  // a repeat
  sim.Input(wm::KeyUp, 0x41, 1);
  sim.Input(wm::KeyUp, 0x41, 1);  // a second release of it
  sim.Input(wm::RButtonDown, 5, 5);
  sim.Input(wm::RButtonUp, 5, 5);
  Stop();
  std::vector<std::uint32_t> messages;
  for (const TEventMsg& e : Saved()) messages.push_back(e.message);
  EXPECT_EQ(messages, (std::vector<std::uint32_t>{wm::KeyDown, wm::KeyDown, wm::KeyUp, wm::RButtonDown, wm::RButtonUp}));
}

TEST_F(RecorderTest, SystemCancellationBeepsWritesAndReportsCancelled) {
  Start();
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.Input(wm::KeyUp, 0x41, 1);
  sim.SystemCancel();
  sim.Input(wm::KeyDown, 0x42, 1);  // the journal hook is gone already
  sim.PumpMessages();

  EXPECT_EQ(sim.Beeps(), std::vector<unsigned>{0});
  EXPECT_EQ(log, std::vector<std::string>{"cancelled"});
  EXPECT_EQ(Saved().size(), 2u);
  ExpectWritten();
  EXPECT_EQ(recording->EventsRecorded(), 2);
}

TEST_F(RecorderTest, EndsWithoutNotificationsWhenNoneAreAssigned) {
  for (int end = 0; end < 3; ++end) {
    SCOPED_TRACE(end);
    recording = StartRecording(Path("rec"), nullptr, nullptr);
    sim.Input(wm::KeyDown, 0x41, 1);
    if (end == 0) sim.CtrlBreak(true);
    if (end == 1) sim.SystemCancel();
    if (end == 2) {
      for (int i = 0; i < kMaxRecordedEvents; ++i) sim.Input(wm::MouseMove, 0, 0);
    }
    sim.PumpMessages();
    ExpectWritten();
    EXPECT_TRUE(sim.ErrorBox().empty());
  }
}

TEST_F(RecorderTest, SystemModalPauseLeavesAGapInTimesAndEvents) {
  Start();
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.Advance(100);
  EXPECT_TRUE(sim.SysModal(true)) << "passed on";
  sim.Input(wm::KeyDown, 0x42, 1);  // during the pause: not stored
  EXPECT_EQ(recording->EventsRecorded(), 1);
  EXPECT_FALSE(recording->Written()) << "paused, not over";
  EXPECT_FALSE(sim.SysModal(true)) << "not passed on: no recording to pause";
  sim.Advance(900);
  EXPECT_FALSE(sim.SysModal(false)) << "the end of a pause is never passed on";
  sim.Input(wm::KeyDown, 0x43, 1);
  EXPECT_EQ(recording->EventsRecorded(), 2);
  Stop();

  const auto events = Saved();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].time, 0u);
  EXPECT_EQ(events[1].paramL, 0x43u);
  EXPECT_EQ(events[1].time, 1000u);
}

TEST_F(RecorderTest, StopAndCtrlBreakDuringAPauseAreHonoured) {
  Start();
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.SysModal(true);
  Stop();
  EXPECT_EQ(Saved().size(), 1u);
  ExpectWritten();

  Start("rec2");
  sim.SysModal(true);
  sim.CtrlBreak(true);
  sim.PumpMessages();
  EXPECT_EQ(log, std::vector<std::string>{"ended"});
  EXPECT_TRUE(std::filesystem::exists(Path("rec2.mcr")));

  Start("rec3");
  sim.SysModal(true);
  sim.SystemCancel();
  sim.PumpMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"ended", "cancelled"}));
  EXPECT_TRUE(std::filesystem::exists(Path("rec3.mcr")));
}

TEST_F(RecorderTest, RefusedHookUndoesTheStart) {
  for (sim::Hook refused : {sim::Hook::Record, sim::Hook::Watcher}) {
    sim.RefuseHook(refused);
    EXPECT_THROW(Start(), EHookFailed);
    EXPECT_EQ(recording, nullptr);
    EXPECT_EQ(sim.InstalledCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(Path("rec.mcr")));
    sim.RefuseHook(refused, false);
  }
  Start();  // and a later start works
  Stop();
  EXPECT_TRUE(std::filesystem::exists(Path("rec.mcr")));
}

TEST_F(RecorderTest, FailedWriteKeepsTheRecordingForTheNextStop) {
  Start("later/rec");  // the directory does not exist yet
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.Input(wm::KeyUp, 0x41, 1);
  try {
    Stop();
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(Path("later/rec.mcr")), std::string::npos) << message;
    EXPECT_NE(message.find("press Stop again"), std::string::npos) << message;
  }
  EXPECT_EQ(sim.InstalledCount(), 0u) << "the recording is over";
  EXPECT_TRUE(recording->Unsaved());
  EXPECT_FALSE(recording->Written());
  sim.Input(wm::KeyDown, 0x42, 1);

  std::filesystem::create_directory(Path("later"));
  Stop();
  const auto events = ReadEvents(Path("later/rec.mcr"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].message, wm::KeyUp);
  ExpectWritten();
}

TEST_F(RecorderTest, FailedWriteInsideTheHookReachesTheErrorBoxWithoutNotification) {
  Start("later/rec");
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.CtrlBreak(true);
  sim.PumpMessages();
  ASSERT_EQ(sim.ErrorBox().size(), 1u);
  EXPECT_NE(sim.ErrorBox()[0].find("later"), std::string::npos);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(recording->Unsaved());

  std::filesystem::create_directory(Path("later"));
  Stop();
  EXPECT_EQ(ReadEvents(Path("later/rec.mcr")).size(), 1u);
}

}  // namespace
}  // namespace kestrow
