// Windows' hook codes against the journal port and the sessions over it:
// which call each code becomes and which go on to the next hook, as the
// Windows trampolines use them.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win32/journal_codes.h"
#include "test_support.h"

namespace kestrow::win32 {
namespace {

class JournalCodesTest : public testing::EngineTest {
 protected:
  // The next hook in the chain: counts its calls and answers 5.
  std::intptr_t Next() {
    ++passedOn;
    if (duringNext) duringNext();
    return 5;
  }
  int passedOn = 0;
  std::function<void()> duringNext;
};

TEST_F(JournalCodesTest, RecordHookCodes) {
  recording = StartRecording(Path("rec"), nullptr, nullptr);
  IJournalProcs& procs = sim.port.JournalProcs();
  struct Case {
    int code;
    bool pausedBefore;
    bool passedOn;
    bool pausedAfter;
  };
  const Case cases[] = {
      {hc::Action, false, false, false},     {hc::SysModalOn, false, true, true},  // a pause begins
      {hc::SysModalOn, true, false, true},   {hc::SysModalOff, true, false, false},
      {hc::GetNext, false, true, false},     {hc::NoRemove, false, true, false},
      {-1, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    if (c.pausedBefore) procs.SysModal(true);
    const TEventMsg event{wm::MouseMove, 1, 2, sim.Now(), 0};
    const int before = passedOn;
    const std::int32_t stored = recording->EventsRecorded();
    const auto result = JournalRecordHook(procs, c.code, &event, [&] { return Next(); });
    EXPECT_EQ(passedOn - before, c.passedOn ? 1 : 0);
    EXPECT_EQ(result, c.passedOn ? 5 : 0);
    EXPECT_EQ(recording->EventsRecorded() - stored, c.code == hc::Action ? 1 : 0) << "only HC_ACTION stores an event";
    // Paused by a system-modal dialog, the recording takes nothing.
    procs.Record(event);
    EXPECT_EQ(recording->EventsRecorded() - stored, (c.code == hc::Action ? 1 : 0) + (c.pausedAfter ? 0 : 1));
    EXPECT_FALSE(recording->Written()) << "a pause is no end";
    procs.SysModal(false);
  }
}

TEST_F(JournalCodesTest, PlaybackHookCodes) {
  WriteEvents(Path("m.mcr"), EventsAt({0, 300, 600}));
  std::string end;
  playback = StartPlayback(Path("m"), [&] { end = "ended"; }, [&] { end = "cancelled"; });
  auto call = [&](int code, TEventMsg* event) {
    return JournalPlaybackHook(sim.port.JournalProcs(), code, event, [&] { return Next(); });
  };
  TEventMsg event{};
  EXPECT_EQ(call(hc::GetNext, &event), 0);
  EXPECT_EQ(event.paramL, 0x41u);
  EXPECT_EQ(call(hc::Skip, nullptr), 0);
  EXPECT_EQ(call(hc::GetNext, &event), 300) << "the wait";
  EXPECT_EQ(call(hc::GetNext, nullptr), 0) << "no record to fill";
  EXPECT_EQ(passedOn, 0) << "GETNEXT and SKIP are the journal's own";
  for (int code : {hc::Action, hc::NoRemove, -1}) EXPECT_EQ(call(code, &event), 5) << code;
  EXPECT_EQ(passedOn, 3);

  EXPECT_EQ(call(hc::SysModalOn, nullptr), 5);
  // Suspended: nothing is handed out, the system's record left alone.
  TEventMsg untouched{1, 2, 3, 4, 5};
  EXPECT_EQ(call(hc::GetNext, &untouched), 0);
  EXPECT_EQ(untouched, (TEventMsg{1, 2, 3, 4, 5}));
  duringNext = [&] {
    EXPECT_FALSE(playback->Over()) << "passed on before the end";
    EXPECT_EQ(end, "");
  };
  EXPECT_EQ(call(hc::SysModalOff, nullptr), 5);
  EXPECT_EQ(end, "cancelled");
  EXPECT_TRUE(playback->Over());
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

TEST_F(JournalCodesTest, MessageHookPassesOnAllButTheEnginesMessages) {
  recording = StartRecording(Path("rec"), nullptr, nullptr);
  struct Case {
    int code;
    std::uint32_t message;
    bool passedOn;
  };
  const Case cases[] = {{hc::Action, wm::KeyDown, false},      // any key-down, never passed on
                        {hc::Action, wm::MouseMove, true},     {1, wm::KeyDown, true},
                        {hc::Action, wm::CancelJournal, false}};  // ends the recording
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const TMsg msg{0, c.message, 'A', 0};
    const int before = passedOn;
    EXPECT_EQ(MessageHook(sim.port.JournalProcs(), c.code, &msg, [&] { return Next(); }), 0);
    EXPECT_EQ(passedOn - before, c.passedOn ? 1 : 0);
  }
  EXPECT_TRUE(recording->Written()) << "WM_CANCELJOURNAL ended it";
  EXPECT_TRUE(std::filesystem::exists(Path("rec.mcr")));
  // (The system removes the journal itself with that message; this one
  // came from the test alone.)
  EXPECT_FALSE(sim.IsInstalled(sim::Hook::Watcher));
}

}  // namespace
}  // namespace kestrow::win32
