// Every state of a run against every input, through the window's handlers,
// the engine's sessions and an input port that plays through its timer (as
// every backend but the journal hooks does) over a fake desktop: the state
// each goes to, what is played, what is let go, what is saved and whether
// the window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/window_record.h"
#include "platform/input_port.h"
#include "test_support.h"
#include "ui/main_form.h"

namespace kestrow {
namespace {

constexpr THotkey kRecordChord{true, true, true, false, 'R'};
constexpr THotkey kPlayChord{true, true, true, false, 'P'};
constexpr THotkey kPauseChord{true, true, true, false, vk::Space};

// The desktop as an input port: what is sent, what is let go, the
// session's timer, the clock, and the sink that observes.
class FakeDesk : public IInputPort {
 public:
  bool Observe(IInputSink* observer, Watch what) override {
    if (what != Watch::None)
      sink = observer;
    else if (observer == nullptr || observer == sink)
      sink = nullptr;
    return true;
  }
  std::optional<unsigned> Send(const TEventMsg& event) override {
    if (!IsKeyMessage(event.message)) return std::nullopt;
    sent.push_back(event);
    return VirtualKeyOfRecord(event.paramL);
  }
  std::optional<unsigned> Release(const TEventMsg& pressed) override {
    if (!IsKeyMessage(pressed.message)) return std::nullopt;
    released.push_back(VirtualKeyOfRecord(pressed.paramL));
    return VirtualKeyOfRecord(pressed.paramL);
  }
  void ArmTimer(std::int64_t due) override { armed = due; }
  void DisarmTimer() override { armed.reset(); }
  void Beep(unsigned) override {}
  std::int64_t Now() override { return now; }

  IInputSink* sink = nullptr;
  std::int64_t now = 1000;
  std::optional<std::int64_t> armed;
  std::vector<TEventMsg> sent;
  std::vector<unsigned> released;
};

// The view's timer for the Time column, fired by hand.
struct ManualTimer : IRunTimer {
  void Start(std::uint32_t, std::function<void()> due) override { pending = std::move(due); }
  void Stop() override { pending = nullptr; }
  void Fire() {
    auto due = std::move(pending);
    pending = nullptr;
    if (due) due();
  }
  std::function<void()> pending;
};

// WindowWait: playing, following windows, and waiting for one that is not
// there yet.
enum class From { Idle, Recording, Waiting, WaitPaused, Playing, Paused, WindowWait };
enum class Input {
  PlayButton, RecordButton, StopButton,
  PlayHotkey, RecordHotkey, PauseHotkey,
  CtrlBreak, CtrlHeldThenBreak, CtrlEsc,
  TrayClick, TrayPause,
  HandsOff, PauseHotkeyHandsOff,
  TimeComes, EntryEnds,
  WindowComes, WindowNeverComes,
};

struct Case {
  From from;
  Input input;
  const char* after;   // the state afterwards, and whether the window shows
  int played = -1;     // key records the playback sent in all, when it matters
};

class RunTableTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::create_directories(dir / "bin");
    sim.programFile = (dir / "bin" / "kestrow").string();
  }
  void TearDown() override {
    form.reset();
    EngineTest::TearDown();
  }

  void Begin(bool handsOff, bool followWindows = false) {
    form.reset();  // the sessions of the last go with its window
    desk = FakeDesk{};
    platform::Services services = platform::Current();
    services.input = &desk;
    sim.windows.windows.clear();
    services.windows = followWindows ? &sim.windows : nullptr;
    platform::Install(services);
    std::ofstream(dir / "bin" / "kestrow.ini") << "[Stat]\nStart=5\n[Playback]\nStopOnInput=" << (handsOff ? 1 : 0) << "\n";
    // A, then B a second later, each pressed and let go.
    WriteEvents(Path("long.mcr"), {{wm::KeyDown, 'A', 1, 0, 0}, {wm::KeyUp, 'A', 1, 100, 0},
                                   {wm::KeyDown, 'B', 1, 1000, 0}, {wm::KeyUp, 'B', 1, 1100, 0}});
    form = std::make_unique<TForm1>();
    form->Create();
    form->RunTimer = &timer;
    form->Run.LocalClock = [this] { return localNow; };
    if (followWindows) {
      // A, the calculator's window at 500 ms, B at 1000 ms.
      std::vector<TEventMsg> events{{wm::KeyDown, 'A', 1, 0, 0}, {wm::KeyUp, 'A', 1, 100, 0}};
      for (const TEventMsg& r : WindowRecords({WindowIdentity("calc", "Calc"), 0, 0, "calc", "Calc", 500}))
        events.push_back(r);
      events.insert(events.end(), {{wm::KeyDown, 'B', 1, 1000, 0}, {wm::KeyUp, 'B', 1, 1100, 0}});
      WriteEvents(Path("long.mcr"), events);
      std::ofstream(dir / "bin" / "kestrow.ini", std::ios::app) << "FollowWindows=1\nWindowWait=3\n";
    }
    form = std::make_unique<TForm1>();
    form->Create();
    form->RunTimer = &timer;
    form->Run.LocalClock = [this] { return localNow; };
    form->AddToPlaylist(Path("long.mcr"));
  }

  // Time passes on the desktop: the playback's timer fires when due.
  void Pass(std::int64_t ms) {
    const std::int64_t end = desk.now + ms;
    while (desk.armed && *desk.armed <= end) {
      desk.now = std::max(desk.now, *desk.armed);
      desk.armed.reset();
      if (desk.sink != nullptr) desk.sink->Timer();
    }
    desk.now = end;
  }

  // The person's key on the desktop, as the backend reports it.
  void Person(std::uint8_t key, bool down) {
    if (desk.sink != nullptr) desk.sink->Key(key, key, down, false);
  }
  void PersonChord(const THotkey& chord) {
    for (std::uint8_t key : {vk::LControl, vk::LMenu, vk::LShift, chord.key}) Person(key, true);
    for (std::uint8_t key : {chord.key, vk::LShift, vk::LMenu, vk::LControl}) Person(key, false);
    Pass(0);
    sim.hotkeys.Press(chord);  // the hotkey comes once its keys are let go
  }

  void Reach(From from) {
    switch (from) {
      case From::Idle: return;
      case From::Recording: return form->RecordButtonClick();
      case From::Waiting:
      case From::WaitPaused:
        form->StringGrid1.SetCells(TPlaylist::kColTime, 1, "15:00");
        form->PlayButtonClick();
        ASSERT_TRUE(form->Waiting());
        if (from == From::WaitPaused) form->PauseResumeClick();
        return;
      case From::Playing:
      case From::Paused:
        form->PlayButtonClick();
        Pass(0);  // A goes down
        ASSERT_EQ(desk.sent.size(), 1u);
        if (from == From::Paused) form->PauseResumeClick();
        return;
      case From::WindowWait:
        form->PlayButtonClick();
        Pass(700);  // A down and up, and 200 ms into the wait
        ASSERT_EQ(desk.sent.size(), 2u);
        return;
    }
  }

  void Give(Input input) {
    switch (input) {
      case Input::PlayButton: return form->Perform([this] { form->PlayButtonClick(); });
      case Input::RecordButton: return form->Perform([this] { form->RecordButtonClick(); });
      case Input::StopButton: return form->Perform([this] { form->StopButtonClick(); });
      case Input::PlayHotkey: return PersonChord(kPlayChord);
      case Input::RecordHotkey: return PersonChord(kRecordChord);
      case Input::PauseHotkey:
      case Input::PauseHotkeyHandsOff: return PersonChord(kPauseChord);
      case Input::CtrlBreak:
        Person(vk::LControl, true);
        Person(vk::Cancel, true);
        Person(vk::Cancel, false);
        Person(vk::LControl, false);
        return Pass(0);
      case Input::CtrlHeldThenBreak:
        Person(vk::LControl, true);
        Pass(300);
        Person(vk::Cancel, true);
        Pass(300);
        Person(vk::Cancel, false);
        Person(vk::LControl, false);
        return Pass(0);
      case Input::CtrlEsc:
        Person(vk::LControl, true);
        Person(vk::Escape, true);
        Person(vk::Escape, false);
        Person(vk::LControl, false);
        return Pass(0);
      case Input::TrayClick: return form->Perform([this] { form->StopRunClick(); });
      case Input::TrayPause: return form->Perform([this] { form->PauseResumeClick(); });
      case Input::HandsOff:
        Person('Q', true);
        Person('Q', false);
        return Pass(0);
      case Input::TimeComes:
        localNow = kTime;
        return timer.Fire();
      case Input::EntryEnds: return Pass(5000);
      case Input::WindowComes:
        sim.windows.Add("calc", "Calc", 0, 0);
        return Pass(2000);  // B, 1.2 s later than recorded
      case Input::WindowNeverComes: return Pass(5000);
    }
  }

  std::string Observed() const {
    return std::string(RunStateName(form->Run.State())) + (form->Visible() ? " shown" : " hidden");
  }

  // 14:30 on some day; the wait is for 15:00.
  static constexpr std::int64_t kDay = 20000LL * 24 * 3600 * 1000;
  static constexpr std::int64_t kTime = kDay + 15LL * 3600 * 1000;
  std::int64_t localNow = kDay + (14LL * 60 + 30) * 60 * 1000;

  FakeDesk desk;
  std::unique_ptr<TForm1> form;
  ManualTimer timer;
};

TEST_F(RunTableTest, EveryStateAgainstEveryInput) {
  using F = From;
  using I = Input;
  const Case cases[] = {
      {F::Idle, I::PlayButton, "playing hidden", 1},
      {F::Idle, I::RecordButton, "recording shown"},
      {F::Idle, I::PlayHotkey, "playing hidden", 1},
      {F::Idle, I::RecordHotkey, "recording shown"},
      {F::Idle, I::PauseHotkey, "idle shown", 0},
      {F::Idle, I::CtrlBreak, "idle shown", 0},
      {F::Idle, I::CtrlEsc, "idle shown", 0},
      {F::Idle, I::TrayClick, "idle shown", 0},
      {F::Idle, I::TrayPause, "idle shown", 0},

      {F::Recording, I::StopButton, "idle shown"},
      {F::Recording, I::RecordHotkey, "idle shown"},
      {F::Recording, I::PlayHotkey, "recording shown"},
      {F::Recording, I::PauseHotkey, "recording shown"},
      {F::Recording, I::PlayButton, "recording shown", 0},
      {F::Recording, I::CtrlBreak, "idle shown"},
      {F::Recording, I::CtrlEsc, "idle shown"},
      {F::Recording, I::TrayClick, "recording shown"},

      {F::Waiting, I::CtrlBreak, "idle shown", 0},
      {F::Waiting, I::CtrlHeldThenBreak, "idle shown", 0},
      {F::Waiting, I::CtrlEsc, "idle shown", 0},
      {F::Waiting, I::PlayHotkey, "idle shown", 0},
      {F::Waiting, I::PauseHotkey, "wait paused hidden", 0},
      {F::Waiting, I::RecordHotkey, "waiting hidden", 0},
      {F::Waiting, I::TrayClick, "idle shown", 0},
      {F::Waiting, I::TrayPause, "wait paused hidden", 0},
      {F::Waiting, I::HandsOff, "waiting hidden", 0},
      {F::Waiting, I::TimeComes, "playing hidden", 1},

      {F::WaitPaused, I::CtrlBreak, "idle shown", 0},
      {F::WaitPaused, I::CtrlEsc, "idle shown", 0},
      {F::WaitPaused, I::PlayHotkey, "idle shown", 0},
      {F::WaitPaused, I::PauseHotkey, "waiting hidden", 0},
      {F::WaitPaused, I::TrayClick, "idle shown", 0},
      {F::WaitPaused, I::TrayPause, "waiting hidden", 0},
      {F::WaitPaused, I::TimeComes, "wait paused hidden", 0},

      {F::Playing, I::CtrlBreak, "idle shown", 1},
      {F::Playing, I::CtrlHeldThenBreak, "idle shown", 2},  // A's release was due meanwhile
      {F::Playing, I::CtrlEsc, "idle shown", 1},
      {F::Playing, I::PlayHotkey, "idle shown", 1},
      {F::Playing, I::PauseHotkey, "paused hidden", 1},
      {F::Playing, I::PauseHotkeyHandsOff, "paused hidden", 1},
      {F::Playing, I::RecordHotkey, "playing hidden"},
      {F::Playing, I::TrayClick, "idle shown", 1},
      {F::Playing, I::TrayPause, "paused hidden", 1},
      {F::Playing, I::HandsOff, "idle shown", 1},
      {F::Playing, I::EntryEnds, "idle shown", 4},

      {F::Paused, I::CtrlBreak, "idle shown", 1},
      {F::Paused, I::CtrlEsc, "idle shown", 1},
      {F::Paused, I::PlayHotkey, "idle shown", 1},
      {F::Paused, I::PauseHotkey, "playing hidden"},
      {F::Paused, I::TrayClick, "idle shown", 1},
      {F::Paused, I::TrayPause, "playing hidden"},
      {F::Paused, I::HandsOff, "paused hidden", 1},

      {F::WindowWait, I::CtrlBreak, "idle shown", 2},
      {F::WindowWait, I::CtrlHeldThenBreak, "idle shown", 2},
      {F::WindowWait, I::CtrlEsc, "idle shown", 2},
      {F::WindowWait, I::PlayHotkey, "idle shown", 2},
      {F::WindowWait, I::PauseHotkey, "paused hidden", 2},
      {F::WindowWait, I::PauseHotkeyHandsOff, "paused hidden", 2},
      {F::WindowWait, I::RecordHotkey, "playing hidden", 2},
      {F::WindowWait, I::TrayClick, "idle shown", 2},
      {F::WindowWait, I::TrayPause, "paused hidden", 2},
      {F::WindowWait, I::HandsOff, "idle shown", 2},
      {F::WindowWait, I::WindowComes, "idle shown", 4},
      {F::WindowWait, I::WindowNeverComes, "idle shown", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from state " << static_cast<int>(c.from) << ", input "
                                    << static_cast<int>(c.input));
    const bool handsOff = c.input == Input::HandsOff || c.input == Input::PauseHotkeyHandsOff;
    Begin(handsOff, c.from == From::WindowWait);
    Reach(c.from);
    Give(c.input);
    EXPECT_EQ(Observed(), c.after);
    if (c.played >= 0) {
      // What is due at once goes; nothing more once the run is over.
      Pass(form->Run.State() == TRunState::Idle ? 5000 : 0);
      EXPECT_EQ(static_cast<int>(desk.sent.size()), c.played);
    }
    // A run that ended holds nothing pressed: what it left down is let go.
    if (form->Run.State() == TRunState::Idle && !desk.sent.empty() && IsKeyDownMessage(desk.sent.back().message)) {
      const unsigned key = VirtualKeyOfRecord(desk.sent.back().paramL);
      EXPECT_NE(std::find(desk.released.begin(), desk.released.end(), key), desk.released.end());
    }
    if (c.input == Input::WindowNeverComes) {
      // Told once, naming the window; nothing else went wrong.
      ASSERT_EQ(sim.ErrorBox().size(), 1u);
      EXPECT_EQ(sim.ErrorBox()[0].find("The window of program \"calc\", class \"Calc\" did not appear within 3 s"), 0u);
      sim.ClearErrorBox();
    }
    if (!sim.ErrorBox().empty()) ADD_FAILURE() << sim.ErrorBox().back();
    form.reset();
    sim.hotkeys.UnregisterAll();
  }
}

// The notification area's line tells a wait for a window from playing, and
// a pause during the wait from the wait.
TEST_F(RunTableTest, TheTrayLineSaysWhichWindowTheRunWaitsFor) {
  Begin(false, true);
  Reach(From::WindowWait);
  EXPECT_EQ(form->RunStatusText(), "Waiting for the window of program \"calc\", class \"Calc\" to play entry 1 of 1 "
                                   "(long.mcr), repeat 1 of 1, loop 1 of 1");
  form->PauseResumeClick();
  EXPECT_EQ(form->RunStatusText(), "Paused at entry 1 of 1 (long.mcr), repeat 1 of 1, loop 1 of 1");
  form->PauseResumeClick();
  Pass(100);
  EXPECT_EQ(form->RunStatusText().find("Waiting for the window of program \"calc\""), 0u);
  sim.windows.Add("calc", "Calc", 0, 0);
  Pass(100);
  EXPECT_EQ(form->RunStatusText(), "Playing entry 1 of 1 (long.mcr), repeat 1 of 1, loop 1 of 1");
  form->StopRunClick();
  EXPECT_EQ(form->RunStatusText(), "");
  form.reset();
}

// What a recording keeps when a chord or the person's cancel acts during it:
// the hotkey acts when its key goes down (the X server's and the system's
// way) or once the chord is let go; either way no key of the chord stays
// in the recording, and no release without its press.
TEST_F(RunTableTest, ARecordingKeepsNoneOfKestrowsOwnChords) {
  for (const bool atTheKey : {false, true})
    for (const Input input : {Input::PlayHotkey, Input::PauseHotkey, Input::RecordHotkey, Input::CtrlBreak, Input::CtrlEsc}) {
      SCOPED_TRACE(static_cast<int>(input));
      SCOPED_TRACE(atTheKey ? "the hotkey acts at its key" : "the hotkey acts once its keys are let go");
      Begin(false);
      form->RecordButtonClick();
      auto record = [&](std::uint32_t message, std::uint8_t key) {
        if (desk.sink != nullptr) desk.sink->Captured(TEventMsg{message, key, 1, static_cast<std::uint32_t>(desk.now), 0});
      };
      record(wm::KeyDown, 'H');
      record(wm::KeyUp, 'H');
      // What the person presses reaches the recording as it reaches the port's watch.
      std::vector<std::uint8_t> keys;
      if (input == Input::CtrlBreak) keys = {vk::LControl, vk::Cancel};
      else if (input == Input::CtrlEsc) keys = {vk::LControl, vk::Escape};
      else keys = {vk::LControl, vk::LMenu, vk::LShift,
                   input == Input::PlayHotkey ? std::uint8_t{'P'} : input == Input::PauseHotkey ? vk::Space : std::uint8_t{'R'}};
      auto hotkey = [&] {
        if (input == Input::PlayHotkey) sim.hotkeys.Press(kPlayChord);
        if (input == Input::PauseHotkey) sim.hotkeys.Press(kPauseChord);
        if (input == Input::RecordHotkey) sim.hotkeys.Press(kRecordChord);
      };
      for (std::uint8_t key : keys) {
        record(wm::KeyDown, key);
        Person(key, true);
        Pass(0);
      }
      if (atTheKey) hotkey();
      for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        if (form->Run.Recording()) record(wm::KeyUp, *it);
        Person(*it, false);
        Pass(0);
      }
      if (!atTheKey) hotkey();
      if (form->Run.Recording()) {
        record(wm::KeyDown, 'J');
        record(wm::KeyUp, 'J');
        form->StopButtonClick();
      }
      std::string saved;
      for (const TEventMsg& e : ReadEvents(Path("long.mcr"))) saved += static_cast<char>(e.paramL & 0xFF);
      const bool goesOn = input == Input::PlayHotkey || input == Input::PauseHotkey;
      EXPECT_EQ(saved, goesOn ? "HHJJ" : "HH");
      form.reset();
      sim.hotkeys.UnregisterAll();
    }
}

// A pause at any moment of a wait for a window, longer than the longest
// wait, counts neither towards the wait nor towards the schedule.
TEST_F(RunTableTest, APauseAtAnyMomentOfAWindowWaitNeverEndsTheRun) {
  for (std::int64_t into = 0; into < 2500; into += 37) {  // 200 ms in, and 200 ms between the pauses: within 3 s
    SCOPED_TRACE("paused " + std::to_string(into + 200) + " ms into the wait");
    Begin(false, true);
    Reach(From::WindowWait);
    Pass(into);
    for (const bool byTray : {false, true}) {
      // Paused for 12 s (longer than the 3 s of the longest wait), by the
      // hotkey or the tray, then resumed the same way.
      if (byTray) form->PauseResumeClick(); else PersonChord(kPauseChord);
      ASSERT_EQ(Observed(), "paused hidden");
      Pass(12000);
      if (byTray) form->PauseResumeClick(); else PersonChord(kPauseChord);
      ASSERT_EQ(Observed(), "playing hidden");
      Pass(100);
    }
    sim.windows.Add("calc", "Calc", 0, 0);
    Pass(3000);
    EXPECT_EQ(Observed(), "idle shown");
    EXPECT_TRUE(sim.ErrorBox().empty()) << sim.ErrorBox()[0];
    EXPECT_EQ(desk.sent.size(), 4u) << "A, and B once the window came";
    form.reset();
    sim.hotkeys.UnregisterAll();
    sim.ClearErrorBox();
  }
}

}  // namespace
}  // namespace kestrow
