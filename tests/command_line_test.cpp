// What the command line asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/window_record.h"
#include "test_support.h"
#include "ui/command_line_options.h"
#include "ui/command_line_player.h"
#include "ui/command_line_recorder.h"

namespace kestrow {
namespace {

using Action = TCommandLine::Action;

// Rows without an error must give exactly the stated action, speed, repeat and files, where 1 and
// 1 are what a line without --speed and --repeat gets. Several rows pin the order of decisions:
// --help wins over a later unknown option, "--" turns whatever follows into files, and naming the
// same action twice is no conflict while naming two different ones is.
TEST(CommandLine, OptionsStandBeforeTheFilesAndEverythingElseIsAFile) {
  // In a row with an error the loop compares the error and nothing more, so the columns between
  // the arguments and the error carry no expectation there. The repeat rows sit at the edge of a
  // signed 32-bit int: 2147483647 is the largest accepted value, and 2147483648 must be refused
  // rather than wrap.
  const struct {
    std::vector<std::string> arguments;
    Action action;
    double speed;
    int repeat;
    std::vector<std::string> files;
    std::string error;  // a part of it
  } cases[] = {
      {{}, Action::Window, 1, 1, {}, ""},
      {{"a.mcr", "/x/b c.mcr"}, Action::Window, 1, 1, {"a.mcr", "/x/b c.mcr"}, ""},  // the shell's "%1"
      {{"-x.mcr"}, Action::Window, 1, 1, {"-x.mcr"}, ""},
      {{"--play", "a.mcr", "b.mcr"}, Action::Play, 1, 1, {"a.mcr", "b.mcr"}, ""},
      {{"--play", "--speed", "2", "--repeat", "3", "a"}, Action::Play, 2, 3, {"a"}, ""},
      {{"--speed", "0.5", "--play", "a"}, Action::Play, 0.5, 1, {"a"}, ""},
      {{"--play", "--", "--odd.mcr"}, Action::Play, 1, 1, {"--odd.mcr"}, ""},
      {{"--", "--odd.mcr", "x"}, Action::Window, 1, 1, {"--odd.mcr", "x"}, ""},
      {{"--help", "--nonsense"}, Action::Help, 1, 1, {}, ""},
      {{"--version"}, Action::Version, 1, 1, {}, ""},
      {{"--unregister"}, Action::Unregister, 1, 1, {}, ""},
      {{"--play"}, Action::Play, 1, 1, {}, "needs a macro file"},
      {{"--play", "a", "--repeat", "3"}, Action::Play, 1, 1, {"a"}, "Options stand before the files"},
      {{"--bogus"}, Action::Window, 1, 1, {}, "Unknown option: --bogus"},
      {{"--play", "--speed"}, Action::Play, 1, 1, {}, "--speed needs a value"},
      {{"--play", "--speed", "11", "a"}, Action::Play, 1, 1, {}, "from 0.1 to 10"},
      {{"--play", "--speed", "fast", "a"}, Action::Play, 1, 1, {}, "from 0.1 to 10"},
      {{"--play", "--repeat", "0", "a"}, Action::Play, 1, 1, {}, "from 1 to 2147483647"},
      {{"--play", "--repeat", "2.5", "a"}, Action::Play, 1, 1, {}, "from 1 to 2147483647"},
      {{"--play", "--repeat", "2147483648", "a"}, Action::Play, 1, 1, {}, "from 1 to 2147483647, not \"2147483648\""},
      {{"--repeat", "2", "a"}, Action::Window, 1, 2, {"a"}, "--repeat is for --play"},
      {{"--unregister", "a"}, Action::Unregister, 1, 1, {"a"}, "takes no files"},
      {{"--stop-on-input", "a"}, Action::Window, 1, 1, {"a"}, "--stop-on-input is for --play"},
      {{"--follow-windows", "a"}, Action::Window, 1, 1, {"a"}, "--follow-windows is for --play and --record"},
      // The usual habits: -h, --option=value, one action at a time.
      {{"-h"}, Action::Help, 1, 1, {}, ""},
      {{"--play", "-h", "a"}, Action::Help, 1, 1, {}, ""},
      {{"--", "-h"}, Action::Window, 1, 1, {"-h"}, ""},
      {{"./-h"}, Action::Window, 1, 1, {"./-h"}, ""},
      {{"-"}, Action::Window, 1, 1, {"-"}, ""},
      {{"--play", "--speed=2", "--repeat=3", "a"}, Action::Play, 2, 3, {"a"}, ""},
      {{"--play", "--speed=", "a"}, Action::Play, 1, 1, {}, "from 0.1 to 10, not \"\""},
      {{"--play=a"}, Action::Play, 1, 1, {}, "--play takes no value: --play=a"},
      {{"--bogus=1"}, Action::Window, 1, 1, {}, "Unknown option: --bogus"},
      {{"--play", "--doctor"}, Action::Play, 1, 1, {}, "--play and --doctor do not go together"},
      {{"--record", "--play", "a"}, Action::Record, 1, 1, {}, "--record and --play do not go together"},
      {{"--unregister", "--record", "a"}, Action::Record, 1, 1, {}, "--unregister and --record do not go together"},
      {{"--play", "--play", "a"}, Action::Play, 1, 1, {"a"}, ""},
      {{"--play", "-"}, Action::Play, 1, 1, {}, "standard input and output (-) are for --dump, --compile and --edit"},
      {{"--play", "--dump", "a"}, Action::Play, 1, 1, {}, "--dump comes first"},
  };
  for (const auto& c : cases) {
    std::string args;
    // Joined only for the trace, so that a failing row shows the command line it stands for.
    for (const auto& a : c.arguments) args += a + " ";
    SCOPED_TRACE(args);
    const TCommandLine line = ParseCommandLine(c.arguments);
    // The message is searched for a part instead of compared whole, so the wording around that
    // part may change without touching the table.
    if (!c.error.empty()) {
      EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
      continue;
    }
    // Checked first in a good row: an unexpected error explains whatever differs in the lines
    // below.
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.action, c.action);
    EXPECT_DOUBLE_EQ(line.speed, c.speed);
    EXPECT_EQ(line.repeat, c.repeat);
    EXPECT_EQ(line.files, c.files);
  }
  // "/?" asks for help where no file can have that name.
  EXPECT_EQ(ParseCommandLine({"/?"}, PathStyle::Windows).action, Action::Help);
  // On Posix a file may be called "?" in the root folder, so the same argument has to stay a file
  // name there. The path style is passed in, which lets both rules be tested on one system.
  EXPECT_EQ(ParseCommandLine({"/?"}, PathStyle::Posix).files, std::vector<std::string>{"/?"});
  // The = form must work for an option that comes before the action it belongs to: --screen is
  // read first and --play only afterwards makes it valid.
  EXPECT_EQ(ParseCommandLine({"--screen=800x600", "--play", "a"}).screenWidth, 800);
  EXPECT_EQ(ParseCommandLine({"--backend=evdev", "--record", "a"}).backend, "evdev");
  EXPECT_TRUE(ParseCommandLine({"--play", "--stop-on-input", "a"}).stopOnInput);
  // The flag has to be off unless asked for, so each of the two switches is checked both with and
  // without its option.
  EXPECT_FALSE(ParseCommandLine({"--play", "a"}).stopOnInput);
  EXPECT_TRUE(ParseCommandLine({"--record", "--follow-windows", "a"}).followWindows);
  EXPECT_FALSE(ParseCommandLine({"--record", "a"}).followWindows);
}

// Accepted are a decimal point or comma, blanks around the number, a trailing x or multiplication
// sign (the bytes C3 97 in UTF-8) and an exponent. Both ends of the range count as inside: 0.1 and
// 10 pass, 0.09 and 10.5 do not. "nan" needs its row because every ordering comparison with it is
// false, so a check that merely rejects values below 0.1 or above 10 would let it through.
TEST(CommandLine, SpeedsAsPeopleTypeThem) {
  const struct {
    const char* text;
    bool ok;
    double speed;
  } cases[] = {{"2", true, 2},      {"0.25", true, 0.25}, {"0,5", true, 0.5}, {" 4x ", true, 4},
               {"8\xC3\x97", true, 8}, {"0.1", true, 0.1},   {"10", true, 10},   {"0.09", false, 0},
               {"10.5", false, 0},  {"", false, 0},       {"x", false, 0},    {"nan", false, 0},
               {"1e1", true, 10},   {"-2", false, 0}};
  for (const auto& c : cases) {
    double speed = 0;
    EXPECT_EQ(TryReadSpeed(c.text, speed), c.ok) << c.text;
    // For refused text nothing is expected of the output value; callers should go by the result.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(speed, c.speed) << c.text;
    }
  }
}

// The text goes to a number, back to text and to a number again, and both forms must survive. A
// formatter with fixed decimals would fail here: two places would turn 0.1234 into 0.12, and four
// would turn 1 into 1.0000.
TEST(CommandLine, ASpeedIsShownAndKeptExactlyAsGiven) {
  for (const char* text : {"1", "2", "0.25", "0.1234", "9.999", "0.1"}) {
    double speed = 0, again = 0;
    ASSERT_TRUE(TryReadSpeed(text, speed)) << text;
    EXPECT_EQ(FormatSpeed(speed), text);
    ASSERT_TRUE(TryReadSpeed(FormatSpeed(speed), again));
    // Compared exactly, not with EXPECT_DOUBLE_EQ, which would accept a neighbouring value and
    // hide a speed that drifts a little whenever it is stored and read back.
    EXPECT_EQ(again, speed) << text;
  }
}

// Adds nothing to its base, but a name of its own is needed: GoogleTest does not let TEST and
// TEST_F with a fixture share one suite, and CommandLine is already used by the plain parsing
// tests.
class CommandLineRunTest : public testing::EngineTest {};

// RunWithoutWindow returns the exit code and writes through the two callbacks, so the streams can
// be told apart: help and version go to the first, errors to the second.
TEST_F(CommandLineRunTest, HelpVersionUnregisterAndErrorsNeedNoWindow) {
  std::string out, err;
  auto toOut = [&](const std::string& t) { out += t; };
  auto toErr = [&](const std::string& t) { err += t; };
  EXPECT_EQ(RunWithoutWindow(ParseCommandLine({"--help"}), toOut, toErr), 0);
  EXPECT_NE(out.find("--play [--speed X] [--repeat N] [--stop-on-input] [--follow-windows] FILE..."), std::string::npos);
  // Emptied so that the version can be compared whole, without the help text in front of it.
  out.clear();
  EXPECT_EQ(RunWithoutWindow(ParseCommandLine({"--version"}), toOut, toErr), 0);
  EXPECT_EQ(out, "Kestrow 1.00\n");
  EXPECT_EQ(RunWithoutWindow(ParseCommandLine({"--bogus"}), toOut, toErr), 1);
  // The error text was not emptied since the start, so this exact comparison also proves that
  // --help and --version wrote nothing to it.
  EXPECT_EQ(err, "kestrow: Unknown option: --bogus (kestrow --help lists them)\n");

  // Unbinding gives the previous class back, as unchecking the dialog does.
  sim.installed = true;
  // Another program's class is put in place before registering, as that is the value unregistering
  // has to bring back.
  sim.registry.SetString(".mcr", "", "OtherApp.mcr");
  RegisterMacroFileType(true);
  // Without this check the test could pass with a registration that did nothing, since the old
  // class would then still be there at the end.
  EXPECT_EQ(sim.registry.GetString(".mcr", ""), "mcrFile_Velmor");
  EXPECT_EQ(RunWithoutWindow(ParseCommandLine({"--unregister"}), toOut, toErr), 0);
  EXPECT_EQ(sim.registry.GetString(".mcr", ""), "OtherApp.mcr");
  EXPECT_FALSE(sim.registry.KeyExists("mcrFile_Velmor"));
}

// The files carry their letter in the key value, 0xA for a and 0xB for b, so what was played reads
// as a string. File a holds two events and b one, so the list "a b" is "aab" and, repeated twice,
// "aabaab"; repeating file by file would give "aaaabb". Names given without the extension find the
// .mcr file.
TEST_F(CommandLineRunTest, ThePlayerPlaysTheListAsOftenAsAskedAndTellsHowItWent) {
  WriteEvents(Path("a.mcr"), {TEventMsg{wm::KeyDown, 0xA, 1, 0, 0}, TEventMsg{wm::KeyDown, 0xA, 1, 1000, 0}});
  WriteEvents(Path("b.mcr"), {TEventMsg{wm::KeyDown, 0xB, 1, 0, 0}});
  WriteEvents(Path("empty.mcr"), {});
  std::filesystem::create_directories(Path("folder"));
  std::filesystem::create_directories(Path("folder.mcr"));
  // The rows fix when a problem is noticed. A missing file or a folder stops the run before the
  // first event, even with a good file ahead of it, while an empty macro is reported after the
  // file before it has played. Exit codes are 0 for played, 1 for an error and 2 for a cancelled
  // playback.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    int exitCode;
    std::string played;
    std::string err;
    bool cancel = false;
  } cases[] = {
      {"in order, the whole list N times", {"--play", "--repeat", "2", Path("a"), Path("b.mcr")}, 0, "aabaab", ""},
      {"a missing file, before anything plays", {"--play", Path("a"), Path("none")}, 1, "",
       "kestrow: File not found: " + Path("none.mcr") + "\n"},
      {"an empty file", {"--play", Path("b"), Path("empty")}, 1, "b", "holds no events"},
      {"a folder", {"--play", Path("b"), Path("folder")}, 1, "", "kestrow: " + Path("folder") + " is a folder, not a macro file\n"},
      {"a folder named like a macro", {"--play", Path("b"), Path("folder.mcr")}, 1, "",
       "kestrow: " + Path("folder.mcr") + " is a folder, not a macro file\n"},
      {"cancelled", {"--play", Path("a")}, 2, "a", "kestrow: the playback was cancelled\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    // The simulation keeps adding to one list of played events over all cases, so the place where
    // this case begins has to be remembered.
    const std::size_t before = sim.Played().size();
    TCommandLinePlayer player(ParseCommandLine(c.arguments), [&](const std::string& t) { err += t; });
    // Set anew for each case, replacing the hook of the one before. In the cancelling case it
    // strikes right after the first event, which is why one "a" is played out of the two in the
    // file.
    sim.afterEvent = [&](std::size_t) {
      if (c.cancel) sim.SystemCancel();
    };
    // Start comes first, then the simulated playback runs and pending messages are handled; the
    // outcome is asked for after these three steps.
    player.Start();
    sim.RunPlayback();
    sim.PumpMessages();
    EXPECT_TRUE(player.Done());
    EXPECT_EQ(player.ExitCode(), c.exitCode);
    std::string played;
    // Turns a key value back into its file's letter: 0xB gives 'a' + 0xB - 0xA, which is 'b'.
    for (std::size_t i = before; i < sim.Played().size(); ++i) played += static_cast<char>('a' + sim.Played()[i].event.paramL - 0xA);
    EXPECT_EQ(played, c.played);
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    // Holds for the failing rows too: whichever way the player ends, it must leave nothing
    // installed in the system.
    EXPECT_EQ(sim.InstalledCount(), 0u);
  }
}

// The macro releases the key 2 ms after pressing it, and the settings ask for at least 40 ms, so
// the release has to move to 40 ms. Both events carry the same key value, as the hold concerns a
// press and the release that belongs to it.
TEST_F(CommandLineRunTest, ThePlayerHoldsAPressAsLongAsTheSettingsFileSays) {
  WriteEvents(Path("a.mcr"), {TEventMsg{wm::KeyDown, 0x1E41, 1, 0, 0}, TEventMsg{wm::KeyUp, 0x1E41, 1, 2, 0}});
  std::filesystem::create_directories(Path("bin"));
  // The settings file is looked for beside the program, so the simulated program path decides
  // which kestrow.ini is read.
  sim.programFile = Path("bin/kestrow");
  // The stream is a temporary and closes at the end of this statement, so the text is on disk
  // before the settings are read.
  std::ofstream(Path("bin/kestrow.ini")) << "[Playback]\nMinimumHold=40\n";
  const TSettings settings = TSettings::ReadFromPlaces();
  // Checked on its own, to tell a setting that was not read from one the player did not obey.
  EXPECT_EQ(settings.MinimumHold, 40u);
  TCommandLinePlayer player(ParseCommandLine({"--play", Path("a")}), nullptr);
  const std::uint32_t start = sim.Now();
  player.Start(settings);
  sim.RunPlayback();
  ASSERT_EQ(sim.Played().size(), 2u);
  EXPECT_EQ(sim.Played()[1].at - start, 40u) << "the release waits for the hold";
  EXPECT_EQ(player.ExitCode(), 0);
}

// One macro is played in three ways. It has a move, the records of a window, and a click at 100
// ms; the simulation has no such window, so a following playback must give up before the click,
// with an exit code different from an error or a cancel.
TEST_F(CommandLineRunTest, AWindowThatNeverCameEndsThePlayerWithExitCode3) {
  std::vector<TEventMsg> events{{wm::MouseMove, 1, 1, 0, 0}};
  // The window records stand between the move and the click, so a following playback meets them
  // before it can press the button.
  for (const TEventMsg& r : WindowRecords({WindowIdentity("calc", "Calc"), 10, 10, "calc", "Calc", 100}))
    events.push_back(r);
  events.push_back({wm::LButtonDown, 20, 20, 100, 0});
  WriteEvents(Path("a.mcr"), events);
  std::filesystem::create_directories(Path("bin"));
  sim.programFile = Path("bin/kestrow");
  std::ofstream(Path("bin/kestrow.ini")) << "[Playback]\nWindowWait=2\n";
  const TSettings settings = TSettings::ReadFromPlaces();
  EXPECT_EQ(settings.WindowWait, 2u);
  // Following, the move alone is played, and the second file in the list does not start. The other
  // two rows play two events, the move and the click: the window records do not count as played
  // input. Where windows cannot be seen, following is dropped with a note and the run still
  // succeeds.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    bool windowsSeen;
    int exitCode;
    std::size_t played;
    std::string err;
  } cases[] = {
      {"following", {"--play", "--follow-windows", Path("a"), Path("a")}, true, 3, 1,
       "kestrow: The window of program \"calc\", class \"Calc\" did not appear within 2 s. The playback was "
       "stopped, so that no click went to another window.\n"},
      {"not following", {"--play", Path("a")}, true, 0, 2, ""},
      {"where no windows are seen", {"--play", "--follow-windows", Path("a")}, false, 0, 2,
       std::string("kestrow: ") + kNoWindowsNote + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the platform is installed again, so that each case starts with its own answer to
    // whether windows are seen.
    sim.windowsSeen = c.windowsSeen;
    sim.InstallAsPlatform();
    std::string err;
    const std::size_t before = sim.Played().size();
    TCommandLinePlayer player(ParseCommandLine(c.arguments), [&](const std::string& t) { err += t; });
    player.Start(settings);
    sim.RunPlayback();
    sim.PumpMessages();
    EXPECT_TRUE(player.Done());
    EXPECT_EQ(player.ExitCode(), c.exitCode);
    // A difference, because the list of played events grows from case to case.
    EXPECT_EQ(sim.Played().size() - before, c.played);
    EXPECT_EQ(err, c.err);
  }
}

// Whole numbers from 1 to 3600 are taken as they are. Zero, negative, fractional, too large or
// unreadable text gives 10 seconds instead, and the player says so.
TEST_F(CommandLineRunTest, AWindowWaitOutOfRangeIsSaidAndTheDefaultUsed) {
  // Windows must count as seen here, or the note that they are not would appear and the accepted
  // values could not expect an empty error text.
  sim.windowsSeen = true;
  sim.InstallAsPlatform();
  std::filesystem::create_directories(Path("bin"));
  sim.programFile = Path("bin/kestrow");
  // 1 and 3600 are the ends of the range, with 0 and 3601 just outside. The last value holds
  // control bytes, because the message quotes what the user wrote and must not pass them on to the
  // terminal.
  const struct {
    const char* text;
    std::uint32_t seconds;
    bool said;
  } cases[] = {{"1", 1, false}, {"3600", 3600, false}, {"0", 10, true}, {"-5", 10, true},
               {"2.5", 10, true}, {"abc", 10, true}, {"3601", 10, true}, {"\x1B]0;x\x07", 10, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Opening the stream empties the file, so each round leaves a single WindowWait, closed and
    // complete before it is read on the next line.
    std::ofstream(Path("bin/kestrow.ini")) << "[Playback]\nWindowWait=" << c.text << "\n";
    const TSettings settings = TSettings::ReadFromPlaces();
    EXPECT_EQ(settings.WindowWait, c.seconds);
    // The macro has no window records: the complaint about the setting must come even when there
    // is nothing to wait for.
    WriteEvents(Path("a.mcr"), {TEventMsg{wm::KeyDown, 1, 1, 0, 0}});
    std::string err;
    TCommandLinePlayer player(ParseCommandLine({"--play", "--follow-windows", Path("a")}),
                              [&](const std::string& t) { err += t; });
    player.Start(settings);
    sim.RunPlayback();
    if (c.said) {
      // The message is matched in two pieces, before and after the quoted value, which leaves the
      // way the value is shown to the check for the escape byte.
      EXPECT_NE(err.find("kestrow: The settings' WindowWait="), std::string::npos) << err;
      EXPECT_NE(err.find("is not a whole number of seconds from 1 to 3600: a playback waits 10 s for a window."),
                std::string::npos) << err;
      EXPECT_EQ(err.find('\x1B'), std::string::npos) << "no byte the terminal takes for a command";
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

// At speed 4 the gap of 1000 ms between the two events shrinks to 1000 / 4 = 250 ms.
TEST_F(CommandLineRunTest, ThePlayerPlaysAtTheSpeedAsked) {
  WriteEvents(Path("a.mcr"), {TEventMsg{wm::KeyDown, 1, 1, 0, 0}, TEventMsg{wm::KeyDown, 2, 1, 1000, 0}});
  TCommandLinePlayer player(ParseCommandLine({"--play", "--speed", "4", Path("a")}), nullptr);
  const std::uint32_t start = sim.Now();
  player.Start();
  sim.RunPlayback();
  ASSERT_EQ(sim.Played().size(), 2u);
  EXPECT_EQ(sim.Played()[1].at - start, 250u);
  EXPECT_EQ(player.ExitCode(), 0);
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// These have to equal the hotkeys that default settings give, since the tests below start from
// TSettings{} and press them as the person would. If a default changes, change the chord with it.
constexpr THotkey kRecordChord{true, true, true, false, 'R'};
constexpr THotkey kPlayChord{true, true, true, false, 'P'};
constexpr THotkey kPauseChord{true, true, true, false, vk::Space};

// No file and two files get the same message, as recording needs exactly one.
TEST(CommandLine, RecordTakesOneFile) {
  EXPECT_EQ(ParseCommandLine({"--record", "a.mcr"}).action, TCommandLine::Action::Record);
  EXPECT_EQ(ParseCommandLine({"--record", "a.mcr"}).files, std::vector<std::string>{"a.mcr"});
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--record"}, {"--record", "a", "b"}})
    EXPECT_EQ(ParseCommandLine(arguments).error, "--record needs one macro file to record into");
  EXPECT_EQ(ParseCommandLine({"--record", "--repeat", "2", "a"}).error, "--repeat is for --play");
}

// The wrong rows compare the whole message, including the quoted value. In the sizes the x is a
// separator, so "0x10" is a width of 0 and not a hexadecimal number; zero, negative and too large
// sides are refused, and so is a size with one number.
TEST(CommandLine, TheInputSystemAndTheScreenForPlayAndRecord) {
  const TCommandLine play = ParseCommandLine({"--play", "--backend", "evdev", "--screen", "1920x1080", "a"});
  EXPECT_EQ(play.error, "");
  EXPECT_EQ(play.backend, "evdev");
  EXPECT_EQ(play.screenWidth, 1920);
  EXPECT_EQ(play.screenHeight, 1080);
  EXPECT_EQ(ParseCommandLine({"--record", "--backend", "x11", "a"}).backend, "x11");
  EXPECT_EQ(ParseCommandLine({"a"}).backend, "") << "chosen by the session";
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } wrong[] = {
      {{"--play", "--backend", "wayland", "a"}, "--backend takes x11 or evdev, not \"wayland\""},
      {{"--play", "--backend"}, "--backend needs a value"},
      {{"--play", "--screen", "1920", "a"}, "--screen takes the desktop's size as WIDTHxHEIGHT in pixels, such as 1920x1080, not \"1920\""},
      {{"--play", "--screen", "0x10", "a"}, "--screen takes the desktop's size as WIDTHxHEIGHT in pixels, such as 1920x1080, not \"0x10\""},
      {{"--play", "--screen", "10x-5", "a"}, "--screen takes the desktop's size as WIDTHxHEIGHT in pixels, such as 1920x1080, not \"10x-5\""},
      {{"--play", "--screen", "70000x10", "a"}, "--screen takes the desktop's size as WIDTHxHEIGHT in pixels, such as 1920x1080, not \"70000x10\""},
      {{"--backend", "evdev", "a"}, "--backend is for --play and --record"},
      {{"--screen", "800x600", "a"}, "--screen is for --play and --record"},
  };
  for (const auto& c : wrong) EXPECT_EQ(ParseCommandLine(c.arguments).error, c.error) << c.arguments.back();
  int w = 0, h = 0;
  // A capital X separates the sides as well.
  EXPECT_TRUE(TryReadScreenSize("800X600", w, h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
}

// Whichever way the recording is stopped, the saved macro must hold the press and release of A and
// nothing of the keys used for stopping.
TEST_F(CommandLineRunTest, TheRecorderRunsUntilItsStopAndSavesNothingOfTheStopKeys) {
  const std::uint32_t K = wm::KeyDown, U = wm::KeyUp;
  const struct {
    const char* what;
    std::function<void(TCommandLineRecorder&)> stop;
  } cases[] = {
      {"the Record/Stop hotkey",
       [&](TCommandLineRecorder&) {
         // The person's fingers reach the recorder before the hotkey does: three modifiers and R
         // arrive as ordinary key presses, and all four have to be taken out of the recording
         // again when the hotkey ends it.
         for (std::uint8_t key : {vk::LControl, vk::LMenu, vk::LShift, std::uint8_t('R')}) sim.Input(K, key, 1);
         EXPECT_TRUE(sim.hotkeys.Press(kRecordChord));
       }},
      {"Ctrl+Break",
       [&](TCommandLineRecorder&) {
         sim.CtrlBreak(true);  // the machine reports it as the program's own key
         // The stop is carried out when messages are handled, so without this the recorder would
         // still be running at the check below.
         sim.PumpMessages();
       }},
      {"the end of the session", [](TCommandLineRecorder& r) { r.Stop(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    TCommandLineRecorder recorder(ParseCommandLine({"--record", Path("rec")}), [&](const std::string& t) { err += t; });
    recorder.Start(TSettings{});
    EXPECT_FALSE(recorder.Done());
    // The result tells that the hotkey was registered. That it does nothing shows later, in a file
    // holding the two A events alone.
    EXPECT_TRUE(sim.hotkeys.Press(kPlayChord)) << "the other hotkeys are held, and do nothing here";
    sim.Input(K, 'A', 1);
    sim.Input(U, 'A', 1);
    c.stop(recorder);
    EXPECT_TRUE(recorder.Done());
    EXPECT_EQ(recorder.ExitCode(), 0);
    // How it ends is said as it starts: nothing else shows that it records.
    EXPECT_EQ(err, "kestrow: recording into \"" + Path("rec.mcr") +
                       "\" until Ctrl+Alt+Shift+R (the Record/Stop hotkey), Ctrl+Break, Ctrl+Esc, or Ctrl+C here "
                       "(SIGINT or SIGTERM)\n");
    std::vector<std::uint32_t> saved;
    // Packs the message and the low byte of the key value into one number, so that events can be
    // compared by kind and key while their times and the rest of the value are left out.
    for (const TEventMsg& e : ReadEvents(Path("rec.mcr"))) saved.push_back(e.message << 8 | (e.paramL & 0xFF));
    EXPECT_EQ(saved, (std::vector<std::uint32_t>{K << 8 | 'A', U << 8 | 'A'}));
    EXPECT_EQ(sim.InstalledCount(), 0u);
  }
}

// Two troubles in one run: the stop hotkey belongs to another program, and the folder to save into
// does not exist. Neither prevents recording; the first changes the list of ways to stop, the
// second sends the events to a recovery file.
TEST_F(CommandLineRunTest, TheRecorderTellsATakenHotkeyAndAFileItCannotWrite) {
  sim.hotkeys.takenElsewhere = {kRecordChord};
  std::string err;
  TCommandLineRecorder recorder(ParseCommandLine({"--record", Path("no/such/dir/rec")}), [&](const std::string& t) { err += t; });
  recorder.Start(TSettings{});
  EXPECT_NE(err.find("kestrow: Another program holds the hotkey Ctrl+Alt+Shift+R (Record/Stop)"), std::string::npos) << err;
  EXPECT_NE(err.find("\" until Ctrl+Break, Ctrl+Esc, or Ctrl+C here"), std::string::npos) << "no hotkey to name: " << err;
  EXPECT_FALSE(recorder.Done()) << "Ctrl+Break and the session's end still stop it";
  // The recovery file goes into this folder, so it has to be set before the recorder is stopped.
  sim.userSettingsFolder = Path("settings");
  sim.Input(wm::KeyDown, 'A', 1);
  recorder.Stop();
  EXPECT_TRUE(recorder.Done());
  // Still a failure, although the events were rescued: the file that was asked for does not exist.
  EXPECT_EQ(recorder.ExitCode(), 1);
  EXPECT_NE(err.find("no/such/dir"), std::string::npos) << err;
  // Not lost: in a recovery file, which the message names.
  EXPECT_EQ(err.find("press Stop again"), std::string::npos) << "there is no Stop here: " << err;
  const auto at = err.find("saved to the recovery file " + Path("settings/rec-recovered-"));
  // An assertion that ends the test, as the lines below cut the file name out of this very
  // message.
  ASSERT_NE(at, std::string::npos) << err;
  // The name is the last word of the message: it starts after the last space and ends before the
  // closing newline. For "to /s/r\n", 8 characters with the last space at 2, the length is 8 - 2 -
  // 2 = 4, giving "/s/r". A space in the name would break this.
  const std::string file = err.substr(err.rfind(' ') + 1, err.size() - err.rfind(' ') - 2);
  EXPECT_EQ(ReadEvents(file).size(), 1u) << file;
  ASSERT_NE(recorder.Gestrel().Recording(), nullptr);
  EXPECT_TRUE(recorder.Gestrel().Recording()->Written()) << "nothing is kept any more";
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

// Ended before a single event, a recording leaves the macro it would have
// replaced as it was (a macro without events cannot be played), says so
// and ends with exit code 1: nothing was written. Into a new name, it
// writes the empty file as ever.
TEST_F(CommandLineRunTest, AnEmptyRecordingKeepsTheMacroItWouldReplace) {
  // Unlike the stops in the earlier test, the hotkey comes here without key presses before it, so
  // the recording is truly without events.
  const struct {
    const char* what;
    std::function<void(TCommandLineRecorder&)> stop;
  } cases[] = {
      {"Ctrl+Break at once",
       [&](TCommandLineRecorder&) {
         sim.CtrlBreak(true);
         sim.PumpMessages();
       }},
      {"the Record/Stop hotkey", [&](TCommandLineRecorder&) { EXPECT_TRUE(sim.hotkeys.Press(kRecordChord)); }},
      {"the end of the session", [](TCommandLineRecorder& r) { r.Stop(); }},
  };
  const auto old = EventsAt({0, 40, 80});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again in each round, so that a macro damaged in one case cannot affect the next.
    WriteEvents(Path("kept.mcr"), old);
    std::string err;
    TCommandLineRecorder recorder(ParseCommandLine({"--record", Path("kept")}), [&](const std::string& t) { err += t; });
    recorder.Start(TSettings{});
    c.stop(recorder);
    EXPECT_TRUE(recorder.Done());
    EXPECT_EQ(recorder.ExitCode(), 1);
    EXPECT_NE(err.find("kestrow: Nothing was recorded: \"" + Path("kept.mcr") + "\" is kept as it was.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(ReadEvents(Path("kept.mcr")), old);

    // The round before left this file behind, and the name must be new for the empty recording to
    // be written. Removing a file that is not there is no error, which covers the first round.
    std::filesystem::remove(Path("new.mcr"));
    TCommandLineRecorder fresh(ParseCommandLine({"--record", Path("new")}), nullptr);
    fresh.Start(TSettings{});
    c.stop(fresh);
    EXPECT_EQ(fresh.ExitCode(), 0);
    EXPECT_TRUE(std::filesystem::exists(Path("new.mcr")));
    // A macro without events is a file of zero bytes, not a missing one.
    EXPECT_EQ(std::filesystem::file_size(Path("new.mcr")), 0u);
  }
}

// Two recordings into one file would both write it, the later replacing
// the other without a word: the second is refused while the first runs.
TEST_F(CommandLineRunTest, ASecondRecordingIntoTheSameFileIsRefused) {
  TCommandLineRecorder first(ParseCommandLine({"--record", Path("one")}), nullptr);
  first.Start(TSettings{});
  ASSERT_FALSE(first.Done());
  std::string err;
  // The same file under another spelling, with "./" and the extension written out. Comparing the
  // names as text would miss that both recordings write to one place.
  TCommandLineRecorder second(ParseCommandLine({"--record", Path("./one.mcr")}), [&](const std::string& t) { err += t; });
  second.Start(TSettings{});
  EXPECT_TRUE(second.Done());
  EXPECT_EQ(second.ExitCode(), 1);
  EXPECT_NE(err.find("Another recording into \"" + Path("./one.mcr") + "\" is running"), std::string::npos) << err;
  EXPECT_FALSE(first.Done()) << "the first goes on";
  // The refusal must not disturb the running recording: it still receives input and saves it.
  sim.Input(wm::KeyDown, 'A', 1);
  first.Stop();
  EXPECT_EQ(first.ExitCode(), 0);
  EXPECT_EQ(ReadEvents(Path("one.mcr")).size(), 1u);
  // The first recorder still exists here, so the file has to become free when its recording is
  // written, not when the object goes away.
  TCommandLineRecorder third(ParseCommandLine({"--record", Path("one")}), nullptr);
  third.Start(TSettings{});
  EXPECT_FALSE(third.Done()) << "free again once the first is written";
  third.Stop();
}

// Steps through four events by hand: one is played, a paused run plays none, one more follows
// after resuming, and the Play hotkey then cancels with two events left.
TEST_F(CommandLineRunTest, TheHotkeysStopAndPauseThePlayer) {
  WriteEvents(Path("a.mcr"), EventsAt({0, 100, 200, 300}));
  std::string err;
  TCommandLinePlayer player(ParseCommandLine({"--play", Path("a")}), [&](const std::string& t) { err += t; });
  player.Start(TSettings{});
  sim.RunPlayback(1);
  sim.hotkeys.Press(kPauseChord);
  // Asserted before the pointer is used in the next line.
  ASSERT_NE(player.Gestrel().Playback(), nullptr);
  EXPECT_TRUE(player.Gestrel().Playback()->Paused());
  // The return value counts the events played, so 0 shows that a pause holds back the rest of the
  // macro even when the simulation is free to run on.
  EXPECT_EQ(sim.RunPlayback(), 0);
  sim.hotkeys.Press(kPauseChord);
  EXPECT_FALSE(player.Gestrel().Playback()->Paused());
  EXPECT_EQ(err, "kestrow: paused\nkestrow: resumed\n");
  sim.RunPlayback(1);
  sim.hotkeys.Press(kRecordChord);  // nothing to record here
  sim.hotkeys.Press(kPlayChord);
  EXPECT_TRUE(player.Done());
  EXPECT_EQ(player.ExitCode(), TCommandLinePlayer::kCancelled);
  // One event before the pause and one after it; neither the pause nor the cancel may add or
  // repeat any.
  EXPECT_EQ(sim.Played().size(), 2u);
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

}  // namespace
}  // namespace kestrow
