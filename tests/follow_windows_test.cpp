// Follow windows: window records made while recording, and playbacks that
// find their windows where they are now, wait for late ones and stop for
// missing ones.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/window_record.h"
#include "test_support.h"

namespace kestrow {
namespace {

using testing::EngineTest;

constexpr const char* kProgram = "kestrow-calc";
constexpr const char* kClass = "KestrowCalc";

class FollowWindowsTest : public EngineTest {
 protected:
  void SetUp() override {
    sim.windowsSeen = true;
    EngineTest::SetUp();
  }
  // Whether the sessions started next follow windows, and how long a
  // playback waits for one.
  void FollowWindows(bool on, std::uint32_t longestWaitMs = kDefaultWindowWait) {
    playOptions.followWindows = recordOptions.followWindows = on;
    playOptions.windowWaitMs = longestWaitMs;
  }
  void Play() {
    playback = StartPlayback(
        Path("m"), [this] { log.push_back("ended"); }, [this] { log.push_back("cancelled"); }, playOptions);
  }
  // A move to (10, 10); the calculator's window at (100, 100) noted at
  // 100 ms, a click at (150, 120) in it and a move to (160, 130).
  // `shape`: as recordings note it now (a main window of 200 x 100), or
  // none, as older ones.
  void WriteCalculatorMacro(std::optional<TWindowShape> shape = std::nullopt) {
    std::vector<TEventMsg> events{{wm::MouseMove, 10, 10, 0, 0}};
    TWindowRecord calc{WindowIdentity(kProgram, kClass), 100, 100, kProgram, kClass, 100};
    calc.shape = shape;
    for (const TEventMsg& r : WindowRecords(calc)) events.push_back(r);
    events.push_back({wm::LButtonDown, 150, 120, 100, 0});
    events.push_back({wm::LButtonUp, 150, 120, 150, 0});
    events.push_back({wm::MouseMove, 160, 130, 200, 0});
    WriteEvents(Path("m.mcr"), events);
  }
  struct Sent {
    std::uint32_t message;
    std::int32_t x, y;
    std::uint32_t at;  // ms after the start
    friend bool operator==(const Sent&, const Sent&) = default;
    friend void PrintTo(const Sent& s, std::ostream* os) {
      *os << std::hex << s.message << std::dec << " at " << s.x << "," << s.y << " +" << s.at;
    }
  };
  std::vector<Sent> Played(std::uint32_t start) const {
    std::vector<Sent> sent;
    for (const auto& p : sim.Played())
      sent.push_back({p.event.message, static_cast<std::int32_t>(p.event.paramL),
                      static_cast<std::int32_t>(p.event.paramH), p.at - start});
    return sent;
  }

  std::vector<std::string> log;
  TPlaybackOptions playOptions;
  TRecordingOptions recordOptions;
};


// The table: where the calculator is when the playback comes to its record.
struct FollowCase {
  const char* what;
  bool follow;
  std::vector<std::pair<std::int32_t, std::int32_t>> windows;  // topmost first: calculators at these places
  std::uint32_t appearsAt;           // ms after the start
  bool active;                       // the topmost calculator has the focus
  std::int32_t dx, dy;               // how far the click lands from where it was recorded
  std::uint32_t waited;              // how much later than recorded the click comes
  bool activated;
  const char* end;
};

void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.what; }

class FollowTable : public FollowWindowsTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowTable, TheClicksGoWhereTheirWindowIsNow) {
  const FollowCase& c = GetParam();
  WriteCalculatorMacro();
  sim.windows.Add("other.exe", "Other", 900, 700);  // another program's window, topmost, clear of the clicks
  for (const auto& [x, y] : c.windows) sim.windows.Add(kProgram, kClass, x, y, sim.Now() + c.appearsAt);
  if (c.active && !c.windows.empty()) sim.windows.focused = sim.windows.windows[1].window.handle;
  FollowWindows(c.follow, 3000);
  const std::uint32_t start = sim.Now();
  Play();
  sim.RunPlayback();
  EXPECT_EQ(log, std::vector<std::string>{c.end});
  const std::vector<Sent> expected{{wm::MouseMove, 10, 10, 0},  // before any window record: as recorded
                                   {wm::LButtonDown, 150 + c.dx, 120 + c.dy, 100 + c.waited},
                                   {wm::LButtonUp, 150 + c.dx, 120 + c.dy, 150 + c.waited},
                                   {wm::MouseMove, 160 + c.dx, 130 + c.dy, 200 + c.waited}};
  EXPECT_EQ(Played(start), expected);
  EXPECT_EQ(sim.windows.activated.size(), c.activated ? 1u : 0u);
  if (c.activated) {
    EXPECT_EQ(sim.windows.activated[0], sim.windows.windows[0].window.handle);
  }
  EXPECT_EQ(playback->WindowMissing(), "");
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowTable,
    ::testing::Values(FollowCase{"at the same place, active", true, {{100, 100}}, 0, true, 0, 0, 0, false, "ended"},
                      FollowCase{"moved, not active", true, {{400, 300}}, 0, false, 300, 200, 0, true, "ended"},
                      FollowCase{"moved up and left", true, {{-50, 20}}, 0, false, -150, -80, 0, true, "ended"},
                      // It appears 1.5 s into the playback: the click comes 1.4 s later than recorded.
                      FollowCase{"found later", true, {{400, 300}}, 1500, false, 300, 200, 1400, true, "ended"},
                      FollowCase{"two: the topmost", true, {{700, 100}, {400, 300}}, 0, false, 600, 0, 0, true,
                                 "ended"},
                      FollowCase{"not following", false, {{400, 300}}, 0, false, 0, 0, 0, false, "ended"},
                      FollowCase{"not following, none there", false, {}, 0, false, 0, 0, 0, false, "ended"}));

TEST_F(FollowWindowsTest, AWindowThatNeverComesStopsThePlaybackBeforeItsClick) {
  WriteCalculatorMacro();
  sim.windows.Add(kProgram, "OtherClass", 100, 100);  // the same program, another class
  FollowWindows(true, 3000);
  const std::uint32_t start = sim.Now();
  Play();
  sim.RunPlayback();
  EXPECT_EQ(log, std::vector<std::string>{"cancelled"});
  EXPECT_EQ(Played(start), (std::vector<Sent>{{wm::MouseMove, 10, 10, 0}}));
  EXPECT_EQ(sim.Now() - start, 100u + 3000u) << "from the record's time, the longest wait and no more";
  EXPECT_EQ(playback->WindowMissing(),
            "The window of program \"kestrow-calc\", class \"KestrowCalc\" did not appear within 3 s.\r"
            "The playback was stopped, so that no click went to another window.");
  EXPECT_EQ(playback->WindowAwaited(), "") << "over: it waits no more";
  EXPECT_TRUE(playback->Over());
  EXPECT_EQ(sim.InstalledCount(), 0u);
  // The next playback starts without the message.
  sim.windows.Add(kProgram, kClass, 100, 100);
  Play();
  EXPECT_EQ(playback->WindowMissing(), "");
  sim.RunPlayback();
}

TEST_F(FollowWindowsTest, TheCancelEndsAWaitForAWindow) {
  WriteCalculatorMacro();
  FollowWindows(true, 10000);
  int waits = 0;
  std::string awaited;
  sim.duringWait = [&] {
    if (++waits == 10) {
      awaited = playback->WindowAwaited();
      sim.TapKey(vk::Cancel);
    }
  };
  const std::uint32_t start = sim.Now();
  Play();
  sim.RunPlayback();
  EXPECT_EQ(log, std::vector<std::string>{"cancelled"});
  EXPECT_EQ(Played(start).size(), 1u);
  EXPECT_LT(sim.Now() - start, 400u);
  EXPECT_EQ(awaited, "program \"kestrow-calc\", class \"KestrowCalc\"");
  EXPECT_EQ(playback->WindowMissing(), "") << "the person's cancel, not a missing window";
}

TEST_F(FollowWindowsTest, APauseDuringTheWaitCountsNeitherForTheWaitNorForTheSchedule) {
  WriteCalculatorMacro();
  FollowWindows(true, 3000);
  const std::uint32_t start = sim.Now();
  Play();
  sim.RunPlayback(1);  // the first move
  sim.duringWait = [&] {
    if (!playback->Paused() && sim.Now() - start >= 1100) playback->Pause();  // 1 s into the wait
  };
  sim.RunPlayback();
  ASSERT_TRUE(playback->Paused());
  EXPECT_EQ(playback->WindowAwaited(), "program \"kestrow-calc\", class \"KestrowCalc\"");
  const std::uint32_t pausedFor = 5000;  // longer than the longest wait
  sim.Advance(pausedFor);
  sim.windows.Add(kProgram, kClass, 130, 100, sim.Now() + 500);
  sim.duringWait = nullptr;
  playback->Resume();
  sim.RunPlayback();
  EXPECT_EQ(log, std::vector<std::string>{"ended"});
  ASSERT_EQ(Played(start).size(), 4u);
  // Waited 1 s, paused 5 s, waited 0.5 s more (and the sim's step of 25 ms).
  const Sent click = Played(start)[1];
  EXPECT_EQ(click.x, 180);
  EXPECT_GE(click.at, 100 + 1000 + pausedFor + 500);
  EXPECT_LE(click.at, 100 + 1000 + pausedFor + 500 + kWindowPollMs);
}

TEST_F(FollowWindowsTest, WindowRecordsAloneAreNoMacroAndTrailingOnesAreDropped) {
  WriteEvents(Path("m.mcr"), WindowRecords({1, 0, 0, "a", "b", 0}));
  FollowWindows(true, 3000);
  EXPECT_THROW(Play(), EEmptyMacro);
  std::vector<TEventMsg> events{{wm::MouseMove, 1, 1, 0, 0}};
  for (const TEventMsg& r : WindowRecords({1, 0, 0, "a", "b", 50})) events.push_back(r);
  WriteEvents(Path("m.mcr"), events);
  Play();
  sim.RunPlayback();
  EXPECT_EQ(sim.Played().size(), 1u);
  EXPECT_EQ(log, std::vector<std::string>{"ended"}) << "no wait for a window no event needs";
}

// ---- The check before each press

// Where the calculator of a macro of today's recordings is, and what is
// around it, when the playback comes to its click (recorded at 150, 120 in
// the window at 100, 100).
struct PlaceCase {
  const char* what;
  std::function<void(sim::SimWindows&)> desktop;
  std::optional<std::pair<std::int32_t, std::int32_t>> click;  // where it lands; none: it never goes
  const char* end;
  const char* message;  // the start of playback->WindowMissing()
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.what; }

class PlaceTable : public FollowWindowsTest, public ::testing::WithParamInterface<PlaceCase> {};

constexpr const char* kOffScreen =
    "The window of program \"kestrow-calc\", class \"KestrowCalc\": the place 1950, 320 of its click lies off the "
    "screen, still after 2 s.\rThe playback was stopped, so that no click went to another window.";

TEST_P(PlaceTable, APressGoesOnlyWhereItsWindowTakesIt) {
  const PlaceCase& c = GetParam();
  WriteCalculatorMacro(TWindowShape{0, 200, 100});
  c.desktop(sim.windows);
  FollowWindows(true, 2000);
  const std::uint32_t start = sim.Now();
  Play();
  sim.RunPlayback();
  EXPECT_EQ(log, std::vector<std::string>{c.end});
  const std::vector<Sent> played = Played(start);
  const std::vector<Sent> presses = [&] {
    std::vector<Sent> p;
    for (const Sent& e : played)
      if (e.message == wm::LButtonDown) p.push_back(e);
    return p;
  }();
  if (c.click) {
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(std::pair(presses[0].x, presses[0].y), *c.click);
  } else {
    EXPECT_TRUE(presses.empty()) << "no press went anywhere";
    EXPECT_EQ(played.size(), 1u) << "only the move before the window record";
  }
  EXPECT_EQ(playback->WindowMissing().substr(0, std::strlen(c.message)), c.message);
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceTable,
    ::testing::Values(
        PlaceCase{"a dialog of the same program and class lies on top",
                  [](sim::SimWindows& w) {
                    w.Add(kProgram, kClass, 600, 500).window.dialog = true;
                    w.Add(kProgram, kClass, 400, 300);
                  },
                  std::pair(450, 320), "ended", ""},
        PlaceCase{"two main windows: the one of the recorded size",
                  [](sim::SimWindows& w) {
                    w.Add(kProgram, kClass, 600, 500).width = 300;
                    w.Add(kProgram, kClass, 400, 300);
                  },
                  std::pair(450, 320), "ended", ""},
        PlaceCase{"only a dialog of that class: no window of the record",
                  [](sim::SimWindows& w) { w.Add(kProgram, kClass, 400, 300).window.dialog = true; }, std::nullopt,
                  "cancelled", "The window of program \"kestrow-calc\", class \"KestrowCalc\" did not appear within 2 s"},
        PlaceCase{"partly off the screen: never clamped to its edge",
                  [](sim::SimWindows& w) { w.Add(kProgram, kClass, 1900, 300); }, std::nullopt, "cancelled", kOffScreen},
        PlaceCase{"under a window always on top (a panel)",
                  [](sim::SimWindows& w) {
                    sim::SimWindows::Window& panel = w.Add("panel", "Panel", 0, 300);
                    panel.width = 1920;
                    panel.height = 40;
                    panel.onTop = true;
                    w.Add(kProgram, kClass, 400, 300);
                  },
                  std::nullopt, "cancelled",
                  "The window of program \"kestrow-calc\", class \"KestrowCalc\" is covered by program \"panel\", "
                  "class \"Panel\" at the place 450, 320 of its click, still after 2 s.\r"},
        PlaceCase{"under an ordinary window: brought forward",
                  [](sim::SimWindows& w) {
                    w.Add("other", "Other", 300, 250).width = 400;
                    w.windows.back().height = 300;
                    w.Add(kProgram, kClass, 400, 300);
                  },
                  std::pair(450, 320), "ended", ""},
        PlaceCase{"made smaller: the place lies outside it",
                  [](sim::SimWindows& w) { w.Add(kProgram, kClass, 400, 300).width = 40; }, std::nullopt, "cancelled",
                  "The window of program \"kestrow-calc\", class \"KestrowCalc\": the place 450, 320 of its click "
                  "lies outside the window, still after 2 s."},
        PlaceCase{"minimised: restored, and clicked where it is shown",
                  [](sim::SimWindows& w) { w.Add(kProgram, kClass, 400, 300).window.minimised = true; },
                  std::pair(450, 320), "ended", ""},
        PlaceCase{"the program's own window is never followed",
                  [](sim::SimWindows& w) { w.Add(kProgram, kClass, 400, 300).window.own = true; }, std::nullopt,
                  "cancelled", "The window of program \"kestrow-calc\", class \"KestrowCalc\" did not appear"}));

TEST_F(FollowWindowsTest, APlaceBackOnTheScreenEndsTheWaitAndTheScheduleGoesOnFromThere) {
  WriteCalculatorMacro(TWindowShape{0, 200, 100});
  sim.windows.Add(kProgram, kClass, 1900, 300);
  FollowWindows(true, 3000);
  const std::uint32_t start = sim.Now();
  std::uint32_t movedAt = 0;
  sim.duringWait = [&] {
    if (movedAt == 0 && sim.Now() - start >= 1100) {  // 1 s into the wait: moved back
      sim.windows.windows[0].window.x = 400;
      movedAt = sim.Now() - start;
    }
  };
  Play();
  sim.RunPlayback();
  EXPECT_EQ(log, std::vector<std::string>{"ended"});
  const std::vector<Sent> played = Played(start);
  ASSERT_EQ(played.size(), 4u);
  EXPECT_EQ(std::pair(played[1].x, played[1].y), std::pair(450, 320));
  EXPECT_GE(played[1].at, movedAt);
  EXPECT_LE(played[1].at, movedAt + kWindowPollMs);
  EXPECT_EQ(played[3].at - played[1].at, 100u) << "the schedule goes on after the wait";
}

TEST_F(FollowWindowsTest, APressOnTheBareDesktopAfterAWindowRecordIsNotMoved) {
  std::vector<TEventMsg> events;
  TWindowRecord calc{WindowIdentity(kProgram, kClass), 100, 100, kProgram, kClass, 0};
  calc.shape = TWindowShape{0, 200, 100};
  for (const TEventMsg& r : WindowRecords(calc)) events.push_back(r);
  events.push_back({wm::LButtonDown, 150, 120, 0, 0});
  events.push_back({wm::LButtonUp, 150, 120, 10, 0});
  events.push_back(DesktopRecord(50));
  events.push_back({wm::MouseMove, 5, 1000, 50, 0});
  events.push_back({wm::LButtonDown, 5, 1000, 50, 0});
  events.push_back({wm::LButtonUp, 5, 1000, 60, 0});
  WriteEvents(Path("m.mcr"), events);
  sim.windows.Add(kProgram, kClass, 400, 300);
  FollowWindows(true, 2000);
  const std::uint32_t start = sim.Now();
  Play();
  sim.RunPlayback();
  EXPECT_EQ(log, std::vector<std::string>{"ended"});
  EXPECT_EQ(Played(start), (std::vector<Sent>{{wm::LButtonDown, 450, 320, 0},
                                              {wm::LButtonUp, 450, 320, 10},
                                              {wm::MouseMove, 5, 1000, 50},
                                              {wm::LButtonDown, 5, 1000, 50},
                                              {wm::LButtonUp, 5, 1000, 60}}));
}

TEST_F(FollowWindowsTest, TheFirstKeyAfterAWindowRecordWaitsForItsWindowToTakeTheFocus) {
  std::vector<TEventMsg> events;
  TWindowRecord editor{WindowIdentity("ed", "Ed"), 100, 100, "ed", "Ed", 0};
  editor.shape = TWindowShape{0, 200, 100};
  for (const TEventMsg& r : WindowRecords(editor)) events.push_back(r);
  events.push_back({wm::KeyDown, 0x1E41, 1, 0, 0});
  events.push_back({wm::KeyUp, 0x1E41, 1, 10, 0});
  WriteEvents(Path("m.mcr"), events);
  sim.windows.Add("ed", "Ed", 100, 100).takesFocus = false;  // a program that will not take it
  FollowWindows(true, 2000);
  Play();
  sim.RunPlayback();
  EXPECT_EQ(log, std::vector<std::string>{"cancelled"});
  EXPECT_TRUE(sim.Played().empty());
  EXPECT_EQ(playback->WindowMissing(),
            "The window of program \"ed\", class \"Ed\" does not take the keyboard focus, still after 2 s.\r"
            "The playback was stopped, so that no key went to another window.");
}

// ---- Recording

class FollowRecordingTest : public FollowWindowsTest {
 protected:
  void Record() { recording = StartRecording(Path("r"), [] {}, [] {}, recordOptions); }
  std::vector<TEventMsg> Recorded() {
    StopRecording(*recording);
    return ReadEvents(Path("r.mcr"));
  }
  std::vector<std::uint32_t> Messages(const std::vector<TEventMsg>& events) {
    std::vector<std::uint32_t> messages;
    for (const TEventMsg& e : events) messages.push_back(e.message);
    return messages;
  }
};

TEST_F(FollowRecordingTest, EachPressNotesItsWindowAndKeysNoteAFocusThatMoved) {
  sim.windows.Add(kProgram, kClass, 100, 100).width = 300;
  const std::uintptr_t calcHandle = sim.windows.windows.back().window.handle;
  const std::uintptr_t editorHandle = sim.windows.Add("ed", "Ed", 500, 100).window.handle;
  sim.windows.focused = calcHandle;
  FollowWindows(true);
  Record();
  sim.Advance(10);
  sim.Input(wm::LButtonDown, 150, 120);
  sim.Input(wm::LButtonUp, 150, 120);
  sim.Input(wm::KeyDown, 0x37, 1);  // the calculator has the focus: no new note
  sim.Input(wm::KeyUp, 0x37, 1);
  sim.windows.focused = editorHandle;  // the person switched with the keyboard
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.Input(wm::KeyUp, 0x41, 1);
  sim.Input(wm::KeyDown, 0x42, 1);  // still the editor
  sim.Input(wm::LButtonDown, 5, 5);  // the bare desktop: a desktop record
  sim.Input(wm::LButtonUp, 5, 5);
  sim.Input(wm::LButtonDown, 6, 5);  // still the desktop: no second one
  const auto events = Recorded();
  const std::uint32_t W = wm::Window, S = wm::WindowShape, N = wm::WindowName, D = wm::Desktop;
  // "kestrow-calc\nKestrowCalc" is 24 bytes, two name records; "ed\nEd" one.
  EXPECT_EQ(Messages(events), (std::vector<std::uint32_t>{W, S, N, N, wm::LButtonDown, wm::LButtonUp, wm::KeyDown,
                                                          wm::KeyUp, W, S, N, wm::KeyDown, wm::KeyUp, wm::KeyDown,
                                                          D, wm::LButtonDown, wm::LButtonUp, wm::LButtonDown}));
  std::size_t next = 0;
  const TWindowRecord first = ReadWindowRecord(events.data(), events.size(), 0, next);
  EXPECT_EQ(first.identity, WindowIdentity(kProgram, kClass));
  EXPECT_EQ(first.x, 100);
  EXPECT_EQ(first.program, kProgram);
  EXPECT_EQ(first.className, kClass);
  EXPECT_EQ(first.shape, (TWindowShape{0, 300, 100})) << "its kind and size";
  EXPECT_EQ(first.role, std::nullopt);
  EXPECT_EQ(first.time, events[4].time) << "the time of the press it comes before";
  const TWindowRecord second = ReadWindowRecord(events.data(), events.size(), 8, next);
  EXPECT_EQ(second.program, "ed");
  EXPECT_EQ(second.x, 500);
  EXPECT_EQ(events[14].time, events[15].time) << "the desktop record comes at the time of its press";
}

TEST_F(FollowRecordingTest, NotFollowingOrWithoutWindowsNothingIsNoted) {
  sim.windows.Add(kProgram, kClass, 100, 100);
  FollowWindows(false);
  Record();
  sim.Input(wm::LButtonDown, 150, 120);
  EXPECT_EQ(Messages(Recorded()), std::vector<std::uint32_t>{wm::LButtonDown});
}

TEST_F(FollowRecordingTest, TheStopButtonsClickGoesWithItsWindow) {
  sim.windows.Add(kProgram, kClass, 100, 100);
  FollowWindows(true);
  Record();
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.Input(wm::MouseMove, 150, 120);
  sim.Input(wm::LButtonDown, 150, 120);
  sim.Input(wm::LButtonUp, 150, 120);
  EXPECT_TRUE(recording->DropStopClick());
  EXPECT_EQ(Messages(Recorded()), (std::vector<std::uint32_t>{wm::KeyDown, wm::MouseMove}));
}

// ---- Nothing of the program's own

// The person works in an editor and in the program's own window during a
// recording; the recording keeps the editor's input only.
class OwnWindowsTest : public FollowRecordingTest {
 protected:
  void SetUp() override {
    FollowRecordingTest::SetUp();
    own = sim.windows.Add("kestrow", "Kestrow", 600, 100).window.handle;
    sim.windows.windows.back().window.own = true;
    editor = sim.windows.Add("ed", "Ed", 100, 100).window.handle;
    sim.windows.Add("kestrow", "KestrowMenu", 600, 130).window.own = true;  // its File menu, open
    sim.windows.windows.back().window.popup = true;
    sim.windows.windows.back().visibleFrom = 0xF0000000u;
  }
  void OpenMenu() { sim.windows.windows.back().visibleFrom = sim.Now(); }
  std::uintptr_t own = 0, editor = 0;
};

TEST_F(OwnWindowsTest, ClicksOnItsWindowAndItsMenusAndKeysWhileItHasTheFocusAreLeftOut) {
  for (const bool follow : {false, true}) {
    SCOPED_TRACE(follow ? "following" : "not following");
    FollowWindows(follow);
    sim.windows.focused = editor;
    Record();
    sim.Input(wm::KeyDown, 0x41, 1);  // typed into the editor
    sim.Input(wm::KeyUp, 0x41, 1);
    sim.Input(wm::LButtonDown, 610, 110);  // File, on the program's own window
    sim.windows.focused = own;
    OpenMenu();
    sim.Input(wm::LButtonUp, 610, 110);
    sim.Input(wm::MouseMove, 620, 140);
    sim.Input(wm::LButtonDown, 620, 140);  // a command in its menu
    sim.Input(wm::LButtonUp, 620, 140);
    sim.Input(wm::KeyDown, vk::Tab, 0);  // Tab and Space on its buttons
    sim.Input(wm::KeyUp, vk::Tab, 0);
    sim.Input(wm::KeyDown, vk::Space, 0);
    sim.Input(wm::KeyUp, vk::Space, 0);
    sim.Input(wm::MouseWheel, 610, 110, 120);  // the wheel over its grid
    // Alt+Tab away from it: the Alt goes down while it has the focus, and
    // comes up in the editor.
    sim.Input(wm::SysKeyDown, vk::Menu, 0);
    sim.Input(wm::SysKeyDown, vk::Tab, 0);
    sim.Input(wm::SysKeyUp, vk::Tab, 0);
    sim.windows.focused = editor;
    sim.Input(wm::KeyUp, vk::Menu, 0);
    sim.Input(wm::KeyDown, 0x42, 1);  // the editor again
    sim.Input(wm::KeyUp, 0x42, 1);
    sim.windows.windows.back().visibleFrom = 0xF0000000u;
    const std::vector<TEventMsg> events = Recorded();
    std::vector<std::uint32_t> kept;
    for (const TEventMsg& e : events)
      if (!IsWindowMessage(e.message)) kept.push_back(e.message);
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{wm::KeyDown, wm::KeyUp, wm::MouseMove, wm::KeyDown, wm::KeyUp}));
    for (std::size_t i = 0; i < events.size(); ++i)
      if (events[i].message == wm::Window) {
        std::size_t next = 0;
        EXPECT_EQ(ReadWindowRecord(events.data(), events.size(), i, next).program, "ed")
            << "no window record of the program's own";
      }
  }
}

TEST_F(OwnWindowsTest, AltF4ThatClosesItsWindowIsLeftOut) {
  sim.windows.focused = own;
  Record();
  sim.Input(wm::SysKeyDown, vk::Menu, 0);
  sim.Input(wm::SysKeyDown, (vk::F1 + 3), 0);
  sim.windows.focused = editor;  // closed: the focus goes on
  sim.Input(wm::SysKeyUp, (vk::F1 + 3), 0);
  sim.Input(wm::KeyUp, vk::Menu, 0);
  EXPECT_TRUE(Recorded().empty());
}

// A key repeats only while no other key went down or up since it went
// down. Alt+Tab away from the program's window: the window manager takes
// the keyboard for its switcher, the Tab's press and the Alt's release
// never come; the Alt of an Alt+B in the editor after it is a press of its
// own, kept. A key held down repeats, and its repeats go where its press
// went.
TEST_F(OwnWindowsTest, AKeyWhoseReleaseNeverCameIsPressedAnew) {
  FollowWindows(false);
  sim.windows.focused = own;
  Record();
  sim.Input(wm::KeyDown, vk::Tab, 0);  // held on the program's window
  sim.Input(wm::KeyDown, vk::Tab, 0);
  sim.Input(wm::KeyUp, vk::Tab, 0);
  sim.Input(wm::SysKeyDown, vk::Menu, 0);  // as Wine under openbox reports an Alt+Tab
  sim.Input(wm::SysKeyUp, vk::Tab, 0);
  sim.windows.focused = editor;
  sim.Input(wm::SysKeyDown, vk::Menu, 0);
  sim.Input(wm::SysKeyDown, 0x42, 1);
  sim.Input(wm::SysKeyDown, 0x42, 1);  // B held in the editor
  sim.Input(wm::SysKeyUp, 0x42, 1);
  sim.Input(wm::KeyUp, vk::Menu, 0);
  EXPECT_EQ(Messages(Recorded()),
            (std::vector<std::uint32_t>{wm::SysKeyDown, wm::SysKeyDown, wm::SysKeyDown, wm::SysKeyUp, wm::KeyUp}));
}

// The Stop button and the close box are the program's own: the recording
// never held their click (nor an Alt+F4), and taking the stop's click out
// takes nothing the person did elsewhere.
TEST_F(OwnWindowsTest, StoppingFromItsWindowTakesOutNothingElse) {
  for (const bool click : {true, false}) {
    SCOPED_TRACE(click ? "the Stop button's click" : "Alt+F4");
    FollowWindows(false);
    sim.windows.focused = editor;
    Record();
    sim.Input(wm::LButtonDown, 150, 120);  // the editor's
    sim.Input(wm::LButtonUp, 150, 120);
    sim.windows.focused = own;
    if (click) {
      sim.Input(wm::LButtonDown, 610, 110);
      sim.Input(wm::LButtonUp, 610, 110);
    } else {
      sim.Input(wm::SysKeyDown, vk::Menu, 0);
      sim.Input(wm::SysKeyDown, (vk::F1 + 3), 0);
    }
    EXPECT_TRUE(recording->DropStopClick());
    EXPECT_EQ(Messages(Recorded()), (std::vector<std::uint32_t>{wm::LButtonDown, wm::LButtonUp}));
  }
}

// Where the input system sees no windows, the program's view says where
// its focus and the pointer are.
TEST_F(FollowRecordingTest, WithoutWindowsTheViewTellsWhatWentToTheProgram) {
  sim.windowsSeen = false;
  sim.ownWindowsKnown = true;
  sim.InstallAsPlatform();
  Record();
  sim.ownWindows.focus = true;
  sim.ownWindows.pointer = true;
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.Input(wm::LButtonDown, 10, 10);
  sim.ownWindows.focus = false;
  sim.ownWindows.pointer = false;
  sim.Input(wm::KeyUp, 0x41, 1);
  sim.Input(wm::LButtonUp, 10, 10);
  sim.Input(wm::KeyDown, 0x42, 1);
  sim.Input(wm::RButtonDown, 10, 10);
  EXPECT_EQ(Messages(Recorded()), (std::vector<std::uint32_t>{wm::KeyDown, wm::RButtonDown}));
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// The identity is part of the file format: the same on every system and in
// every version.
TEST(WindowRecord, TheIdentityIsTheHashOfProgramZeroClassAndTheNamesComeBack) {
  EXPECT_EQ(WindowIdentity("notepad.exe", "Notepad"), 0x902DBD15u);
  EXPECT_EQ(WindowIdentity("", ""), 0x050C5D1Fu);
  EXPECT_NE(WindowIdentity("ab", "c"), WindowIdentity("a", "bc")) << "the zero byte keeps them apart";
  const struct {
    std::string program, className;
    std::size_t records;
    std::string programBack, classBack;
  } cases[] = {
      {"ed", "Ed", 2, "ed", "Ed"},
      {"", "", 1, "", ""},                                          // no names: the window record alone
      {"abcdef", "ghijk", 2, "abcdef", "ghijk"},                    // exactly 12 bytes with the newline
      {std::string(300, 'p'), "C", 21, std::string(240, 'p'), ""},  // cut at 240 bytes
      {std::string(239, 'p') + "\xC3\xA9", "C", 21, std::string(239, 'p'), ""},  // never inside a character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.substr(0, 12));
    const auto records = WindowRecords({7, -5, 1200, c.program, c.className, 99});
    EXPECT_EQ(records.size(), c.records);
    std::size_t next = 0;
    const TWindowRecord back = ReadWindowRecord(records.data(), records.size(), 0, next);
    EXPECT_EQ(next, records.size());
    EXPECT_EQ(back.identity, 7u);
    EXPECT_EQ(back.x, -5);
    EXPECT_EQ(back.y, 1200);
    EXPECT_EQ(back.program, c.programBack);
    EXPECT_EQ(back.className, c.classBack);
    for (const TEventMsg& r : records) EXPECT_EQ(r.time, 99u);
  }
}

}  // namespace
}  // namespace kestrow
