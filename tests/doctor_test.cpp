/*
 * Tests the doctor, which turns facts about a desktop into a report, two verdicts and an exit
 * code. The table test starts from a desktop where everything works, changes a few facts by hand
 * and reads the report and the verdicts, without looking at a real system. The tests on
 * DoctorGatherTest go through RunDoctor or GatherDoctorFacts instead, where settings files,
 * hotkeys, the other window and the registry come from the simulator, so these must be set up
 * before the call. The last test covers the option on the command line.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "base/keys.h"
#include "test_support.h"
#include "ui/command_line_options.h"
#include "ui/doctor.h"
#include "ui/hotkeys.h"

namespace kestrow {
namespace {

using Facts = TDesktopFacts;

// A desktop where everything works, for each system; the cases change it.
Facts X11Desktop() {
  Facts d;
  d.sessionType = "x11";
  d.display = ":0";
  d.backend = "x11";
  // Recording and playing on X11 need these extensions; the cases below switch off one at a time.
  d.x11Opened = d.record = d.xtest = d.xinput2 = true;
  d.screen = {1920, 1080};
  d.screenFrom = Facts::ScreenFrom::Display;
  d.hotkeys = Facts::Hotkeys::Grabbed;
  return d;
}

// `screen` stays unset, as the size comes from the compositor's fields. The problem texts stay
// empty, which means that nothing is refused.
Facts KernelDesktop() {
  Facts d;
  d.sessionType = "wayland";
  d.waylandDisplay = "wayland-0";
  d.backend = "evdev";
  d.kernelProbed = true;
  d.inputDevices = d.readableInputDevices = 4;
  d.udevRule = "/usr/lib/udev/rules.d/70-kestrow-uinput.rules";
  d.inputGroupExists = d.inInputGroup = true;
  d.userName = "ann";
  d.hotkeys = Facts::Hotkeys::Read;
  d.compositorScreen = {1920, 1080};
  d.compositorOutputs = 1;
  return d;
}

// The journal hooks are left unset, so this desktop refuses them and still works through the
// low-level hooks. That is why the case "Windows refusing journal hooks" changes nothing.
Facts WindowsDesktop() {
  Facts d;
  d.system = Facts::System::Windows;
  d.lowLevelKeyboard = d.lowLevelMouse = true;
  d.hotkeys = Facts::Hotkeys::Grabbed;
  return d;
}

using testing::Flat;

// Both sides go through Flat, so runs of spaces and line breaks do not count: "NO Kestrow may"
// finds "  NO    Kestrow may". Where the layout itself matters, search the report directly.
bool Says(const std::string& report, const std::string& part) {
  return Flat(report).find(Flat(part)) != std::string::npos;
}

// Message and fix are one string here, and it is the report that splits them at "Fix: ".
const std::string kUinputRefused =
    "Kestrow may not write to /dev/uinput, which it needs to play input. Fix: install Kestrow's package, whose udev "
    "rule gives the person at the seat access to it, or give it for now with: sudo setfacl -m u:ann:rw /dev/uinput";
const std::string kDevicesRefused =
    "Kestrow may not read /dev/input/event0 (nor the other input devices), which it needs to record your keyboard "
    "and mouse. Fix: sudo usermod -aG input ann, then log out and in again.";

TEST(Doctor, SaysWhatWorksAndTheFixForWhatDoesNot) {
  const struct {
    const char* what;
    Facts desktop;
    std::function<void(Facts&)> change;
    bool record, play;
    std::vector<std::string> said;  // parts of the report
  } cases[] = {
      {"an X11 session with every extension", X11Desktop(), [](Facts&) {}, true, true,
       {"Session: X11 (DISPLAY=:0)", "because this is an X11 session", "Screen: 1920x1080, as the X server tells it"}},
      {"an X server without RECORD", X11Desktop(),
       [](Facts& d) {
         // In facts filled by hand nothing follows from anything else, so the missing extension
         // and the failure text must both be set and must agree.
         d.record = false;
         d.backendFailure = "The X server has no RECORD extension: Kestrow cannot record input on this display.";
       },
       false, false,
       {"  NO    The X server has no RECORD extension", "for Xvfb, start it with +extension RECORD",
        "[Input] Backend=evdev", "without one it neither records nor plays"}},
      {"an X server without XTEST", X11Desktop(),
       [](Facts& d) {
         d.xtest = false;
         d.backendFailure = "The X server has no XTEST extension: Kestrow cannot play input on this display.";
       },
       false, false, {"+extension XTEST"}},
      {"the X11 system asked for in the settings", X11Desktop(),
       [](Facts& d) { d.backendFrom = Facts::BackendFrom::Settings; }, true, true,
       {"because the settings file asks for it ([Input] Backend=x11)"}},
      {"the kernel's devices, all granted", KernelDesktop(), [](Facts&) {}, true, true,
       {"Session: Wayland (WAYLAND_DISPLAY=wayland-0, no XWayland)", "only the kernel's devices reach every window",
        "(4 of 4 in /dev/input)", "udev rule is installed", "You (ann) are in the group input",
        "no other program can hold them",
        "Screen: 1920x1080, as the compositor tells it: the window, kestrow --play and kestrow --record take it"}},
      {"/dev/uinput refused", KernelDesktop(),
       [](Facts& d) { d.playProblem = d.recordProblem = kUinputRefused; }, false, false,
       {"NO Kestrow may not write to /dev/uinput", "sudo setfacl -m u:ann:rw /dev/uinput",
        "Recording also needs /dev/uinput (above)"}},
      {"/dev/uinput refused without the udev rule", KernelDesktop(),
       [](Facts& d) {
         // One refusal goes into both problems, as recording needs /dev/uinput too. Without the
         // rule the verdicts stay as they were in the case before, and the report gains a note.
         d.playProblem = d.recordProblem = kUinputRefused;
         d.udevRule.clear();
       },
       false, false, {"  note  Kestrow's udev rule (70-kestrow-uinput.rules) is not installed"}},
      {"the input devices refused", KernelDesktop(),
       [](Facts& d) {
         // playProblem stays empty, so only recording fails. The count of readable devices and the
         // group are changed along with the text, because the report has lines of its own for
         // them.
         d.recordProblem = kDevicesRefused;
         d.readableInputDevices = 0;
         d.inInputGroup = false;
       },
       false, true, {"Fix: sudo usermod -aG input ann, then log out and in again.", "not in the group input."}},
      {"no display and no screen size", KernelDesktop(),
       [](Facts& d) {
         // The compositor's size from KernelDesktop is still set, but without a session it must
         // not count: recording fails for want of a size, while playing goes on. The next case
         // gives 800x600 by --screen, and recording works again.
         d.sessionType.clear();
         d.waylandDisplay.clear();
       },
       false, true, {"no graphical session", "there is no display", "Fix: kestrow --record --screen 1920x1080"}},
      {"no display, the screen given", KernelDesktop(),
       [](Facts& d) {
         d.sessionType.clear();
         d.waylandDisplay.clear();
         d.screen = {800, 600};
         d.screenFrom = Facts::ScreenFrom::CommandLine;
       },
       true, true, {"Screen: 800x600, as --screen gives it."}},
      {"Windows refusing journal hooks", WindowsDesktop(), [](Facts&) {}, true, true,
       {"refuses journal record and playback hooks", "uses low-level hooks and SendInput instead"}},
      {"Windows granting journal hooks, not the low-level ones", WindowsDesktop(),
       [](Facts& d) {
         // The journal hooks alone are enough for both verdicts. The refused low-level keyboard
         // still gets its NO, so a NO in the report does not by itself mean that a verdict is bad.
         d.journalRecord = d.journalPlayback = true;
         d.lowLevelKeyboard = d.lowLevelMouse = false;
       },
       true, true, {"Kestrow records and plays through them", "  NO    The system refuses the low-level keyboard"}},
      {"Windows refusing the low-level mouse hook", WindowsDesktop(), [](Facts& d) { d.lowLevelMouse = false; }, false,
       true, {"refuses the low-level mouse hook.", "Fix: run Kestrow in your own desktop session"}},
      {"Wine's journal hooks do not count", WindowsDesktop(),
       [](Facts& d) {
         // The same hooks as in the case of granted journal hooks, with Wine added, turn both
         // verdicts from true to false.
         d.onWine = true;
         d.journalRecord = d.journalPlayback = true;
         d.lowLevelKeyboard = d.lowLevelMouse = false;
       },
       false, false, {"(under Wine)", "calls them only for its own windows"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDoctorFacts f;
    f.desktop = c.desktop;
    c.change(f.desktop);
    f.settingsPlaces = {"/home/ann/.config/kestrow/kestrow.ini"};
    const std::string report = DoctorReport(f);
    EXPECT_EQ(DoctorCanRecord(f), c.record) << report;
    EXPECT_EQ(DoctorCanPlay(f), c.play) << report;
    // Zero needs both verdicts: a desktop that plays but cannot record gives 1.
    EXPECT_EQ(DoctorExitCode(f), c.record && c.play ? 0 : 1);
    EXPECT_NE(report.find(c.record ? "Recording: works." : "Recording: does not work"), std::string::npos) << report;
    EXPECT_NE(report.find(c.play ? "Playing: works." : "Playing: does not work"), std::string::npos) << report;
    for (const std::string& part : c.said)
      EXPECT_NE(Flat(report).find(Flat(part)), std::string::npos) << part << "\n" << report;
    // What stops a run is marked where it is told.
    if (!c.record || !c.play) {
      // The check goes one way only: a bad verdict must have a NO, but a NO may also stand in a
      // report with two good verdicts. The line break in front makes sure that the mark begins a
      // line.
      EXPECT_NE(report.find("\n  NO    "), std::string::npos) << report;
    }
  }
}

TEST(Doctor, PutsAMessagesOwnFixOnALineOfItsOwnWithinTheWidth) {
  TDoctorFacts f;
  f.desktop = KernelDesktop();
  f.desktop.playProblem = f.desktop.recordProblem = kUinputRefused;
  const std::string report = DoctorReport(f);
  // Searched in the report as it stands, since the line break and the indent are what is tested.
  // The eight spaces before "Fix:" are the width of "  NO    ", so the fix lines up with the
  // message.
  EXPECT_NE(report.find("  NO    Kestrow may not write to /dev/uinput, which it needs to play input.\n"
                        "        Fix: install Kestrow's package, whose udev rule"),
            std::string::npos)
      << report;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

class DoctorGatherTest : public testing::EngineTest {
 protected:
  // The base goes first, because the simulator and the test's folder come from it. Only the places
  // are named here; neither folder is made, so a test that writes no settings runs without a
  // settings file.
  void SetUp() override {
    EngineTest::SetUp();
    sim.userSettingsFolder = Path("config");
    sim.programFile = Path("app/kestrow");
  }
  std::string SettingsFile() const { return Path("config/kestrow.ini"); }
  void WriteSettings(const std::string& text) {
    // The folder has to exist first, as ofstream does not make one and would fail without a word.
    // The stream is a temporary that closes at the end of its statement, so the text is in the
    // file before the doctor reads it.
    std::filesystem::create_directories(Path("config"));
    std::ofstream(SettingsFile()) << text;
  }
  std::string Report(const Facts& desktop) {
    std::string out;
    // Expects exit code 0, so it serves only desktops that can both record and play. The text may
    // arrive in several pieces, which are joined here.
    EXPECT_EQ(RunDoctor(desktop, [&](const std::string& text) { out += text; }), 0);
    return out;
  }
};

TEST_F(DoctorGatherTest, NamesTheHotkeysAnotherProgramHoldsAndLetsTheOthersGo) {
  WriteSettings("[Hotkeys]\nRecord=Ctrl+Alt+F9\nPlay=Ctrl+Alt+Shift+P\nPause=Off\n");
  // The same chord as Play=Ctrl+Alt+Shift+P in the settings above, so Play is taken while Record's
  // Ctrl+Alt+F9 stays free.
  sim.hotkeys.takenElsewhere = {{true, true, true, false, 'P'}};
  const std::string report = Report(X11Desktop());
  EXPECT_TRUE(Says(report, "ok    Record/Stop: Ctrl+Alt+F9 is free.")) << report;
  EXPECT_TRUE(Says(report, "NO    Play/Stop: Ctrl+Alt+Shift+P is taken")) << report;
  EXPECT_TRUE(Says(report, "write one into " + SettingsFile() + ": [Hotkeys] Play=")) << "the file in use\n" << report;
  EXPECT_TRUE(Says(report, "Pause/Resume: off.")) << report;
  EXPECT_TRUE(Says(report, "Settings file: " + SettingsFile())) << report;
  for (const THotkey& held : sim.hotkeys.chords) EXPECT_TRUE(held.Off()) << "the doctor keeps no chord";
  const std::string verdict = "\nRecording: works.\nPlaying: works.\n";
  // Compares the very end of the report, so nothing may follow the two verdicts.
  EXPECT_EQ(report.substr(report.size() - verdict.size()), verdict) << "a taken hotkey stops no run";
}

TEST_F(DoctorGatherTest, TellsTheChordsKestrowsWindowHoldsFromThoseAnotherProgramHolds) {
  const THotkey record = DefaultHotkeys()[0], play = DefaultHotkeys()[1];
  sim.hotkeys.takenElsewhere = {record, play};
  THotkeys windowHolds{};
  // Both chords are taken, but the window names only Play's as its own; position 1 is Play here,
  // as in DefaultHotkeys. The doctor must therefore put Play down to the window and Record to
  // another program. No settings are written, so the default chords are the ones in use.
  windowHolds[1] = play;
  sim.session.otherWindow = ISessionWindow::TOpenWindow{4321, HotkeysText(windowHolds)};
  const std::string report = Report(X11Desktop());
  EXPECT_TRUE(Says(report, "ok    Play/Stop: Ctrl+Alt+Shift+P, held by Kestrow's window (process 4321): it works "
                           "there."))
      << report;
  EXPECT_TRUE(Says(report, "note  Nothing to fix: a kestrow --play or --record beside that window goes on without "
                           "the hotkeys it holds"))
      << report;
  EXPECT_TRUE(Says(report, "NO    Record/Stop: Ctrl+Alt+Shift+R is taken: another program holds it")) << report;
  EXPECT_TRUE(Says(report, "Fix: choose another in the window's View > Hotkeys")) << report;
}

TEST_F(DoctorGatherTest, ShowsWhichFileEachValueCameFrom) {
  std::filesystem::create_directories(Path("app"));
  std::ofstream(Path("app/kestrow.ini")) << "[Input]\nScreen=800x600\n[Playback]\nSpeed=2\n";
  // Speed is in both files and the one beside the program is read first, so 2 wins over 4. Screen
  // stands only in the first file, Backend and Play only in this one, so the values in use come
  // from both.
  WriteSettings("[Input]\nBackend=x11\n[Playback]\nSpeed=4\n[Hotkeys]\nPlay=F9\n");
  const std::string report = Report(X11Desktop());
  const std::string beside = Path("app/kestrow.ini"), own = SettingsFile();
  EXPECT_TRUE(Says(report, "note  Each value comes from the first of " + beside + ", then " + own + " that has it."))
      << report;
  for (const std::string& line : {"[Playback] Speed=2  from " + beside, "[Hotkeys] Play=F9  from " + own,
                                  "[Input] Backend=x11  from " + own, "[Input] Screen=800x600  from " + beside})
    EXPECT_TRUE(Says(report, line)) << line << "\n" << report;
  EXPECT_FALSE(Says(report, "Speed=4")) << "a value hidden by an earlier file is not the one in use\n" << report;
}

TEST_F(DoctorGatherTest, ChordsReadFromTheDevicesAreNeitherTakenNorHeld) {
  // Record and Play get one chord, which is also marked as taken elsewhere. As the kernel's
  // desktop reads its chords from the devices, the doctor must not call it taken, but must still
  // tell that it is given twice.
  WriteSettings("[Hotkeys]\nRecord=Ctrl+Alt+Shift+P\nPlay=Ctrl+Alt+Shift+P\n");
  sim.hotkeys.takenElsewhere = {{true, true, true, false, 'P'}};
  const TDoctorFacts f = GatherDoctorFacts(KernelDesktop());
  const std::string report = DoctorReport(f);
  EXPECT_TRUE(Says(report, "ok    Record/Stop: Ctrl+Alt+Shift+P.")) << report;
  EXPECT_FALSE(Says(report, "is taken")) << "the kernel has no grab to lose\n" << report;
  EXPECT_TRUE(Says(report, "is given to both Record/Stop and Play/Stop")) << report;
  for (const THotkey& held : sim.hotkeys.chords) EXPECT_TRUE(held.Off());
}

TEST_F(DoctorGatherTest, TellsWhichProgramOpensMacroFiles) {
  sim.programFile = R"(C:\Kestrow\kestrow.exe)";
  sim.installed = true;
  const struct {
    const char* what;
    const char* command;  // nullptr: no binding
    TDoctorFacts::Binding binding;
    const char* said;
  } cases[] = {
      {"none", nullptr, TDoctorFacts::Binding::None, "bound to no program"},
      {"this one, its name in other letter case", R"("c:\kestrow\KESTROW.EXE" "%1")",
       TDoctorFacts::Binding::ThisProgram, "opened by this Kestrow"},
      {"another", R"("C:\Other\other.exe" "%1")", TDoctorFacts::Binding::OtherProgram,
       R"(opened by another program ("C:\Other\other.exe" "%1"))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one simulated registry, so the binding of the case before has to go first.
    sim.registry.DeleteKeyTree(".mcr");
    if (c.command != nullptr) {
      // The binding takes two steps: the default value of .mcr names a class, and that class's
      // shell\Open\Command holds the command. The data is stored with its closing zero, which
      // std::string leaves out unless it is added.
      sim.registry.SetValue(".mcr", "", sim::SimRegistry::Type::Sz, std::string("mcrFile_Velmor") + '\0');
      sim.registry.SetValue(R"(mcrFile_Velmor\shell\Open\Command)", "", sim::SimRegistry::Type::Sz,
                            std::string(c.command) + '\0');
    }
    const TDoctorFacts f = GatherDoctorFacts(WindowsDesktop());
    // The program's path is compared without regard to letter case: c:\kestrow\KESTROW.EXE counts
    // as C:\Kestrow\kestrow.exe.
    EXPECT_EQ(f.binding, c.binding);
    const std::string report = DoctorReport(f);
    EXPECT_TRUE(Says(report, c.said)) << report;
    EXPECT_TRUE(Says(report, "(installed: in your own settings folder only, never beside the program)")) << report;
    EXPECT_EQ(DoctorExitCode(f), 0) << "the binding is no part of recording and playing";
  }
}

TEST(DoctorCommandLine, IsAnOptionOfItsOwnThatHelpTells) {
  EXPECT_EQ(ParseCommandLine({"--doctor"}).action, TCommandLine::Action::Doctor);
  // --backend and --screen may go with --doctor, and the empty error shows it; "800x600" is split,
  // so the width is 800. A file name beside --doctor is an error instead.
  const TCommandLine evdev = ParseCommandLine({"--doctor", "--backend", "evdev", "--screen", "800x600"});
  EXPECT_EQ(evdev.error, "");
  EXPECT_EQ(evdev.backend, "evdev");
  EXPECT_EQ(evdev.screenWidth, 800);
  EXPECT_NE(ParseCommandLine({"--doctor", "a.mcr"}).error.find("--doctor takes no files"), std::string::npos);
  EXPECT_NE(CommandLineUsage().find("  --doctor      tells what Kestrow can do"), std::string::npos)
      << CommandLineUsage();
}

}  // namespace
}  // namespace kestrow
