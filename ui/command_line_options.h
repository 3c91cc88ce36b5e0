// What the program is asked to do on its command line.
//
//   kestrow [FILE...]                                  the window, files in its playlist
//   kestrow --play [--speed X] [--repeat N] [--stop-on-input] FILE...
//                                                      play without a window, then end
//   kestrow --record FILE                              record without a window until stopped
//   (both with [--backend x11|evdev] [--screen WxH] on Linux)
//   kestrow --dump | --compile | --edit ...            macro text and edits (ui/macro_text_commands.h)
//   kestrow --doctor [--backend x11|evdev] [--screen WxH]
//                                                      what works on this desktop (ui/doctor.h)
//   kestrow --unregister | --help | --version
//
// Options stand before the files and "--" ends them; an option's value
// follows it as the next argument or after "=" ("--speed=2"). One action
// at a time: --play --doctor is refused. An argument that does not start
// with "--" is a file, as it has always been, so the shell's binding
// ("%1") and existing command lines keep their meaning; the one exception
// is "-h" (and "/?" on Windows), which asks for help as the usual tools do
// ("./-h" or "-- -h" is a file of that name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/version.h"
#include "component/gestrel.h"
#include "platform/path_style.h"

namespace kestrow {

// What --version prints.
inline constexpr const char* kVersionText = "Kestrow " KESTROW_VERSION;

struct TCommandLine {
  enum class Action { Window, Play, Record, Doctor, Unregister, Help, Version };
  Action action = Action::Window;
  double speed = 1.0;
  int repeat = 1;
  bool stopOnInput = false;  // hands off: the person's own input cancels
  bool followWindows = false;  // clicks follow their windows (recording and playing)
  // Linux: the input system ("x11", "evdev"; empty: by the session), and
  // the desktop's size in pixels where no display tells it (0: unknown).
  std::string backend;
  int screenWidth = 0, screenHeight = 0;
  std::vector<std::string> files;
  std::string error;  // not empty: the arguments were wrong, and this says how
};

// Said where following windows was asked for and the input system sees no
// windows (the kernel's input devices).
inline constexpr const char* kNoWindowsNote =
    "this input system sees no windows: the recording notes none, and a playback passes over the windows it "
    "has noted (clicks land where they were recorded)";

// `style`: the system's ("/?" asks for help on Windows, where no file has
// that name; elsewhere it is a file, as every other name).
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments, PathStyle style = kNativePathStyle);

// What the program tells of its command line: the one source of --help, of
// the manual page and of the shell's completion (both made from it at build
// time, packaging/linux/kestrow_docs.cpp).
struct TCommandLineOption {
  std::string label;  // as --help shows it: the option and what follows it, "--speed X"
  bool takesValue;    // the word after the option is its value, not a file
  std::vector<std::string> choices;  // the values to offer for it; empty: any
  std::string files;  // which files the arguments after it are, as a pattern
  std::string text;   // what it does, one paragraph
  std::string Name() const { return label.substr(0, label.find(' ')); }
};
struct TCommandLineHelp {
  std::vector<std::string> synopsis;  // the forms of the command line, "kestrow [FILE...]"
  std::string description;            // what it does without options
  std::vector<TCommandLineOption> options;
  std::string hotkeys;                // the closing paragraph
};
const TCommandLineHelp& CommandLineHelp();

// Text in lines that end by column `width` when each starts at column
// `indent`: every line but the first is indented so; the first is where the
// caller puts it.
std::string WrapText(const std::string& text, std::size_t width, std::size_t indent);

// The text --help prints, made from CommandLineHelp().
std::string CommandLineUsage();

// Where a program without a window writes: its standard output and error.
using TWriteText = std::function<void(const std::string& text)>;

// A message as a program without a window says it on standard error:
// "kestrow: " before it, a newline after it, the "\r" that parts the lines
// of a message box a blank, and whatever in it a terminal would act on
// (control characters a name brought in, say) escaped.
std::string ErrorLine(const std::string& message);
// The same for each of the lines of a message (parted by "\r").
std::string ErrorLines(const std::string& message);

// For --play and --record: follows windows or not (`on`, as asked), waiting
// for one `waitSeconds` at most; says kNoWindowsNote on `err` where it was
// asked for and the input system sees no windows.
void FollowWindowsAsAsked(TGestrel& gestrel, bool on, std::uint32_t waitSeconds, const TWriteText& err);

// Carries out what needs no window and no input (wrong arguments, --help,
// --version, --unregister) and returns the exit code: 0 done, 1 an error
// (said on `err`). The file type binding must be installed for
// --unregister.
int RunWithoutWindow(const TCommandLine& line, const TWriteText& out, const TWriteText& err);

// Playback speeds a person may choose: from 0.1 to 10 times as fast as
// recorded.
inline constexpr double kMinSpeed = 0.1, kMaxSpeed = 10.0;

// A speed as typed ("2", "0.5", "2x", "2×"): true with the value when it is
// a number within the limits.
bool TryReadSpeed(const std::string& text, double& speed);

// A desktop's size as typed, "1920x1080": true with both numbers when
// each is from 1 to 65535.
bool TryReadScreenSize(const std::string& text, int& width, int& height);

// A speed as people write it: "2", "0.25", "1.5".
std::string FormatSpeed(double speed);

// The speeds offered to choose from.
inline const std::vector<std::string> kSpeedChoices = {"0.25", "0.5", "1", "2", "4", "8"};

}  // namespace kestrow
