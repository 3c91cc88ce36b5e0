/*
 * Turns the command line into a TCommandLine, writes the help and error texts, and carries out the
 * few actions that need neither a window nor a macro. ParseCommandLine goes through the arguments
 * once, reads values with the TryRead functions, and only then checks which options go together;
 * the first mistake ends it with a message in the line's error. RunWithoutWindow therefore looks
 * at the error before the action. The help is kept as data in CommandLineHelp, and
 * CommandLineUsage lays it out in columns with WrapText, so the wording and the layout change
 * separately.
 */
#include "ui/command_line_options.h"

#include <charconv>
#include <cstdio>
#include <cstdint>
#include <exception>

#include "base/shown_text.h"
#include "engine/journal.h"
#include "fileass/file_registration.h"
#include "platform/platform.h"

namespace kestrow {
namespace {

// The whole text must be a number: from_chars skips no spaces and takes no plus sign, "3x" stops
// before the end, and a number too large for an int is an error. On false, count may already have
// changed, as "0" is stored before the range check refuses it.
bool TryReadCount(const std::string& text, int& count) {
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, count);
  return ec == std::errc() && p == end && count >= 1;
}

}  // namespace

// Takes a speed as a person types it: " 1,5x " loses its outer spaces, then the x, then has its
// comma turned into a point, and gives 1.5. On false, speed is left as it was.
bool TryReadSpeed(const std::string& text, double& speed) {
  std::string number = text;
  while (!number.empty() && number.front() == ' ') number.erase(0, 1);
  while (!number.empty() && number.back() == ' ') number.pop_back();
  // The first of these is the multiplication sign in UTF-8. Text must remain in front of the sign
  // for it to be cut off, so a lone "x" stays and fails as a number below.
  for (const std::string& times : {std::string("\xC3\x97"), std::string("x"), std::string("X")})
    if (number.size() > times.size() && number.compare(number.size() - times.size(), times.size(), times) == 0)
      number.resize(number.size() - times.size());
  // from_chars knows only the point, whatever the locale. As every comma is turned, "1,000" reads
  // as 1, and "1,000.5" is refused for its second point.
  for (char& c : number)
    if (c == ',') c = '.';  // a decimal comma as typed
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [p, ec] = std::from_chars(number.data(), end, value);
  // from_chars also reads "inf" and "nan". The range check that follows asks for "not inside"
  // rather than "outside", because NaN fails every comparison and would otherwise get through.
  if (number.empty() || ec != std::errc() || p != end) return false;
  // A hair of tolerance so that 0.1 and 10 as typed are in.
  if (!(value >= kMinSpeed - 1e-9 && value <= kMaxSpeed + 1e-9)) return false;
  // Stored as read and not clamped, so a value within the tolerance may lie a hair outside the
  // limits.
  speed = value;
  return true;
}

// Splits at the first x of either case: "1920x1080" gives 1920 and 1080, while "1920x1080x2" fails
// because "1080x2" is no number.
bool TryReadScreenSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  // Reads one side, from 1 to 65535, with nothing before or after the digits. A minus sign is read
  // by from_chars and then refused by the range.
  auto number = [](const std::string& part, int& value) {
    const char* end = part.data() + part.size();
    const auto [p, ec] = std::from_chars(part.data(), end, value);
    return !part.empty() && ec == std::errc() && p == end && value >= 1 && value <= 65535;
  };
  // Both sides are read into locals first, so that width and height change together or not at all.
  int w = 0, h = 0;
  if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
  width = w;
  height = h;
  return true;
}

std::string FormatSpeed(double speed) {
  // The shortest text that reads back as the very same number: the menu,
  // the settings file and the schedule all hold the speed as given.
  char text[64];
  // Fixed notation without a precision gives the fewest digits that read back exactly and never an
  // exponent: 2 gives "2" and 0.5 gives "0.5". A number too long for the buffer, such as 1e300,
  // falls back to "1".
  const auto [end, ec] = std::to_chars(text, text + sizeof text, speed, std::chars_format::fixed);
  if (ec != std::errc()) return "1";
  return std::string(text, end);
}

namespace {

// The option's name for the messages. The actions without a name here never get into one: Window
// means that nothing was chosen yet, and help and version end the parsing at once.
const char* ActionOption(TCommandLine::Action action) {
  switch (action) {
    case TCommandLine::Action::Play: return "--play";
    case TCommandLine::Action::Record: return "--record";
    case TCommandLine::Action::Doctor: return "--doctor";
    case TCommandLine::Action::Unregister: return "--unregister";
    default: return "";
  }
}

}  // namespace

// Options may come in any order before the files, so "--speed 2 --play a.mcr" is as good as
// "--play --speed 2 a.mcr"; that is why the checks between options wait until the loop is done. An
// option given twice keeps its last value. The result can be relied on only when its error is
// empty.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments, PathStyle style) {
  TCommandLine line;
  // These note that an option was given, which its value cannot tell: "--repeat 1" without --play
  // is refused even though 1 is the default.
  bool options = true, speedGiven = false, repeatGiven = false, stopGiven = false, inputGiven = false,
       followGiven = false;
  // Returns a copy of the line as filled so far, so a line with an error may still hold an action
  // and files.
  auto fail = [&](const std::string& message) {
    line.error = message;
    return line;
  };
  // One thing to do: a second is refused, not silently preferred.
  auto act = [&](TCommandLine::Action action) {
    // Naming the same action twice is allowed. When a second, different one is refused, the first
    // stays in the line beside the error.
    if (line.action != TCommandLine::Action::Window && line.action != action) {
      line.error = std::string(ActionOption(line.action)) + " and " + ActionOption(action) + " do not go together";
      return false;
    }
    line.action = action;
    return true;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The usual ways to ask for help; no file can be named "/?" on Windows.
    const bool help = argument == "-h" || (style == PathStyle::Windows && argument == "/?");
    // Whatever does not start with two dashes is a file, a single "-" included. After "--"
    // everything is, even "-h" or "--play".
    if (!options || (argument.rfind("--", 0) != 0 && !help)) {
      line.files.push_back(argument);
      continue;
    }
    // Stands before the check of the order, so -h is answered even after a file name.
    if (help) {
      line.action = TCommandLine::Action::Help;
      line.error.clear();
      return line;
    }
    // This also covers "--" itself, which has to come before the first file.
    if (!line.files.empty()) return fail("Options stand before the files: " + argument);
    // "--speed=2" as "--speed 2".
    const std::size_t equals = argument.find('=');
    // Without a "=" the position is npos, and substr then gives the whole argument. Only the first
    // "=" splits, so a value may contain more of them.
    const std::string name = argument.substr(0, equals);
    const bool valueGiven = equals != std::string::npos;
    const bool takesValue = name == "--backend" || name == "--screen" || name == "--speed" || name == "--repeat";
    if (valueGiven && !takesValue) {
      // Only chooses the message: "--play=1" is told that the option takes no value, "--foo=1"
      // that it is unknown. A new option without a value has to be added here as well as to the
      // chain below.
      const bool known = name == "--play" || name == "--record" || name == "--doctor" || name == "--unregister" ||
                         name == "--help" || name == "--version" || name == "--stop-on-input" ||
                         name == "--follow-windows" || name == "--";
      if (known) return fail(name + " takes no value: " + argument);
      return fail("Unknown option: " + name + " (kestrow --help lists them)");
    }
    if (argument == "--") {
      options = false;
    } else if (argument == "--play") {
      if (!act(TCommandLine::Action::Play)) return line;
    } else if (argument == "--stop-on-input") {
      line.stopOnInput = stopGiven = true;
    } else if (argument == "--follow-windows") {
      line.followWindows = followGiven = true;
    } else if (argument == "--record") {
      if (!act(TCommandLine::Action::Record)) return line;
    } else if (argument == "--doctor") {
      if (!act(TCommandLine::Action::Doctor)) return line;
    } else if (argument == "--unregister") {
      if (!act(TCommandLine::Action::Unregister)) return line;
    } else if (argument == "--help") {
      // Nothing after --help or --version is read, so a mistake further on does not get in the way
      // of the answer.
      line.action = TCommandLine::Action::Help;
      line.error.clear();
      return line;
    } else if (argument == "--version") {
      line.action = TCommandLine::Action::Version;
      line.error.clear();
      return line;
    } else if (takesValue) {
      // The next argument is taken as the value whatever it looks like: "--repeat --play" fails on
      // "--play" as a count. "--speed=" has a value, the empty one, and is left to the reader to
      // refuse.
      if (!valueGiven && i + 1 >= arguments.size()) return fail(name + " needs a value");
      const std::string value = valueGiven ? argument.substr(equals + 1) : arguments[++i];
      if (name == "--backend") {
        if (value != "x11" && value != "evdev") return fail("--backend takes x11 or evdev, not \"" + value + "\"");
        line.backend = value;
        // Shared by --backend and --screen, which are allowed with the same actions; the check at
        // the end tells them apart by whether backend is empty.
        inputGiven = true;
      } else if (name == "--screen") {
        if (!TryReadScreenSize(value, line.screenWidth, line.screenHeight))
          return fail("--screen takes the desktop's size as WIDTHxHEIGHT in pixels, such as 1920x1080, not \"" + value +
                      "\"");
        inputGiven = true;
      } else if (name == "--speed") {
        if (!TryReadSpeed(value, line.speed))
          return fail("--speed takes a number from 0.1 to 10, not \"" + value + "\"");
        speedGiven = true;
      } else {
        if (!TryReadCount(value, line.repeat))
          return fail("--repeat takes a whole number from 1 to 2147483647, not \"" + value + "\"");
        repeatGiven = true;
      }
    } else if (argument == "--dump" || argument == "--compile" || argument == "--edit") {
      // Kept apart from the unknown options so that the message can tell where they belong.
      return fail(argument + " comes first, before anything else: kestrow " + argument + " ...");
    } else {
      return fail("Unknown option: " + argument + " (kestrow --help lists them)");
    }
  }
  // Names only the first of the options that are out of place, in the order speed, repeat, stop.
  if ((speedGiven || repeatGiven || stopGiven) && line.action != TCommandLine::Action::Play)
    return fail(std::string(speedGiven ? "--speed" : repeatGiven ? "--repeat" : "--stop-on-input") + " is for --play");
  if (followGiven && line.action != TCommandLine::Action::Play && line.action != TCommandLine::Action::Record)
    return fail("--follow-windows is for --play and --record");
  if (inputGiven && line.action != TCommandLine::Action::Play && line.action != TCommandLine::Action::Record &&
      line.action != TCommandLine::Action::Doctor)
    return fail(std::string(line.backend.empty() ? "--screen" : "--backend") + " is for --play and --record");
  if (line.action == TCommandLine::Action::Play && line.files.empty()) return fail("--play needs a macro file to play");
  // Playing takes a list of files, but a recording goes into exactly one, so none and two are both
  // refused.
  if (line.action == TCommandLine::Action::Record && line.files.size() != 1)
    return fail("--record needs one macro file to record into");
  // Only the bare "-" is refused; a file of that name can still be given as "./-".
  if ((line.action == TCommandLine::Action::Play || line.action == TCommandLine::Action::Record))
    for (const std::string& file : line.files)
      if (file == "-")
        return fail(std::string(ActionOption(line.action)) +
                    " takes macro files by their names; standard input and output (-) are for --dump, --compile "
                    "and --edit");
  if (line.action == TCommandLine::Action::Unregister && !line.files.empty())
    return fail("--unregister takes no files");
  if (line.action == TCommandLine::Action::Doctor && !line.files.empty()) return fail("--doctor takes no files");
  return line;
}

// Messages part their lines with '\r'. Here each becomes a space, so that a message of several
// lines comes out as one.
std::string ErrorLine(const std::string& message) {
  std::string line = message;
  for (char& c : line)
    if (c == '\r') c = ' ';
  return "kestrow: " + ShownText(line) + "\n";
}

// Gives each '\r'-separated part its own line with the program's name in front: "a\rb" makes two
// lines. The loop runs while start is at most the size, so an empty message still gives one line,
// and a '\r' at the end gives an empty one after it.
std::string ErrorLines(const std::string& message) {
  std::string lines;
  for (std::size_t start = 0; start <= message.size();) {
    std::size_t end = message.find('\r', start);
    // For the last part, end is the size and start then moves one past it, which ends the loop.
    if (end == std::string::npos) end = message.size();
    lines += ErrorLine(message.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The setting is made even where no windows can be seen; the note only tells the user so, and err
// may be empty. The wait is turned into milliseconds in 32 bits, so waitSeconds must not exceed
// 4294967.
void FollowWindowsAsAsked(TGestrel& gestrel, bool on, std::uint32_t waitSeconds, const TWriteText& err) {
  gestrel.SetFollowWindows(on, waitSeconds * 1000);
  if (on && platform::DesktopWindows() == nullptr && err) err(ErrorLine(kNoWindowsNote));
}

// Built at the first call and kept until the program ends, so callers may hold on to the
// reference.
const TCommandLineHelp& CommandLineHelp() {
  static const TCommandLineHelp help = [] {
    const std::string macros = "*.mcr";
    TCommandLineHelp h;
    h.synopsis = {
        "kestrow [FILE...]",
        "kestrow --play [--speed X] [--repeat N] [--stop-on-input] [--follow-windows] FILE...",
        "kestrow --record [--follow-windows] FILE",
        "kestrow --dump FILE.mcr | --compile TEXT OUT.mcr",
        "kestrow --edit [EDITS] IN.mcr OUT.mcr",
        "kestrow --doctor",
        "kestrow --unregister | --help | --version",
    };
    h.description =
        "Without options Kestrow opens its window with the files in its playlist. --play and --record also take "
        "[--backend x11|evdev] [--screen WxH] on Linux, and so does --doctor.";
    // Each row has the label, whether a value follows, the values to offer, the pattern of the
    // files that go with it, and the text. The rows marked true have to match takesValue in
    // ParseCommandLine, and limits written out in the texts, such as 0.1 to 10, have to be kept in
    // step with the checks by hand.
    h.options = {
        {"--play", false, {}, macros,
         "plays the macro files in order without a window, then ends. Exit code: 0 when everything finished, 1 on "
         "an error, 2 when the playback was cancelled (Ctrl+Break, Ctrl+Esc or the Play/Stop hotkey), 3 when "
         "it followed windows and one did not appear in time. The Pause/Resume hotkey pauses and resumes it."},
        {"--record", false, {}, macros,
         "records what you do anywhere on the desktop into FILE, without a window, until the Record/Stop hotkey, "
         "Ctrl+Break, Ctrl+C or the end of the session; then writes FILE. The keys that stopped it are not saved. "
         "Exit code: 0 when the file was written, 1 on an error."},
        {"--speed X", true, kSpeedChoices, macros, "plays X times as fast as recorded, from 0.1 to 10 (default 1)"},
        {"--repeat N", true, {}, macros, "plays the whole list N times (default 1)"},
        {"--stop-on-input", false, {}, macros,
         "hands off: your own key, click or pointer move cancels the playback (exit code 2)"},
        {"--follow-windows", false, {}, macros,
         "clicks follow their windows. Recording notes the window each click and each change of keyboard focus "
         "goes to; playing finds that window where it is now, activates it and moves the clicks with it, and "
         "waits for a window that is not there yet, as long as the settings' WindowWait (10 s by default). "
         "X11 and Windows only: the kernel's input devices see no windows"},
        {"--backend NAME", true, {"x11", "evdev"}, macros,
         "Linux: records and plays through X11 (x11) or through the kernel's input devices (evdev), which every "
         "Wayland desktop reads; by default X11 in an X11 session, evdev otherwise"},
        {"--screen WxH", true, {}, macros,
         "Linux, evdev: the desktop's size in pixels where no display tells it, for pointer positions"},
        {"--dump FILE.mcr", false, {}, macros, "writes the macro as text on standard output"},
        {"--compile TEXT OUT.mcr", false, {}, "*", "writes the macro file that a text describes"},
        {"--edit [EDITS] IN.mcr OUT.mcr", false, {}, macros,
         "writes an edited copy of IN.mcr to OUT.mcr (kestrow --edit --help tells the edits)"},
        {"--doctor", false, {}, "",
         "tells what Kestrow can do on this desktop and, for each thing it cannot, why and the exact fix: on Linux "
         "the session, the input system and its access (X11's RECORD and XTEST, or /dev/uinput and the input "
         "devices), the screen, the notification area; on Windows the hooks the system grants and the .mcr binding; "
         "on both the hotkeys Kestrow's window or other programs hold and the settings files, with the file each "
         "value comes from. Exit code: 0 when recording and playing both work, 1 otherwise."},
        {"--unregister", false, {}, "", "takes the .mcr file binding back, giving the previous program its files again"},
        {"--help", false, {}, "", "prints the usage: the forms of the command line and what each option does (-h too)"},
        {"--version", false, {}, "", "prints the version"},
        {"--", false, {}, macros, "ends the options: every argument after it is a file"},
    };
    // The default hotkeys are written out here as plain text, so a change of the defaults has to
    // be made here too.
    h.hotkeys =
        "The hotkeys set in the window (View > Hotkeys...; by default Ctrl+Alt+Shift+R for Record/Stop, "
        "Ctrl+Alt+Shift+P for Play/Stop, Ctrl+Alt+Shift+Space for Pause/Resume) work in --play and --record too, "
        "but for those Kestrow's open window holds: a --play or --record beside the window goes on without them, "
        "the window's hotkeys start nothing into it, and Ctrl+Break or Ctrl+Esc ends it. Without options, a start "
        "while Kestrow's window is open hands its files to that window, which adds them to its playlist.";
    return h;
  }();
  return help;
}

// Breaks text at spaces into lines of at most width bytes, the indent included: "aa bb cc" at
// width 5 without indent gives "aa bb" and "cc". The first line is not indented, as the caller has
// already filled that room, but the indent still counts towards its length. The result has no
// newline at its end.
std::string WrapText(const std::string& text, std::size_t width, std::size_t indent) {
  std::string wrapped, line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    // Several spaces in a row give empty words, which are dropped, so they come out as one space.
    if (word.empty()) continue;
    // The 1 is the space that would join the word on. An empty line takes any word, so one longer
    // than the width stands on its own line uncut.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      wrapped += std::string(wrapped.empty() ? 0 : indent, ' ') + line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) wrapped += std::string(wrapped.empty() ? 0 : indent, ' ') + line;
  return wrapped;
}

std::string CommandLineUsage() {
  const TCommandLineHelp& help = CommandLineHelp();
  constexpr std::size_t kWidth = 79, kColumn = 16;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal
  // plus a temporary string.
  std::string usage;
  // The later forms start with as many spaces as "Usage: " has characters, which lines them up
  // under the first.
  for (std::size_t i = 0; i < help.synopsis.size(); ++i) {
    usage += i == 0 ? "Usage: " : "       ";
    usage += help.synopsis[i];
    usage += '\n';
  }
  usage += '\n';
  usage += WrapText(help.description, kWidth, 0);
  usage += "\n\n";
  for (const TCommandLineOption& option : help.options) {
    std::string label = "  ";
    label += option.label;
    // An option too long for its column has its text on the next line.
    if (label.size() + 2 > kColumn) {
      // Two spaces at least must stay between label and text: "  --unregister" has 14 characters
      // and just fits the 16, "  --stop-on-input" has 17 and gets its own line.
      usage += label;
      usage += '\n';
      label.clear();
    }
    // Pads a short label, or makes a blank column after a long one, so the text starts at the same
    // place either way.
    label.resize(kColumn, ' ');
    usage += label;
    usage += WrapText(option.text, kWidth, kColumn);
    usage += '\n';
  }
  usage += '\n';
  usage += WrapText(help.hotkeys, kWidth, 0);
  usage += '\n';
  return usage;
}

// Returns the program's exit code. The error is checked first because a refused line can still
// hold an action, which must not be carried out then.
int RunWithoutWindow(const TCommandLine& line, const TWriteText& out, const TWriteText& err) {
  if (!line.error.empty()) {
    err(ErrorLine(line.error));
    return 1;
  }
  switch (line.action) {
    case TCommandLine::Action::Help:
      out(CommandLineUsage());
      return 0;
    case TCommandLine::Action::Version:
      out(std::string(kVersionText) + "\n");
      return 0;
    case TCommandLine::Action::Unregister:
      // An exception ends here as an error line and exit code 1 instead of leaving the function.
      try {
        RegisterMacroFileType(false);
      } catch (const std::exception& e) {
        err(ErrorLine(e.what()));
        return 1;
      }
      return 0;
    // The actions not handled here give 1 without a message, so the caller has to deal with them
    // before it comes to this.
    default:
      return 1;
  }
}

}  // namespace kestrow
