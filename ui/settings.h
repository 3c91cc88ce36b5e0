// The settings file "kestrow.ini": the one reader and writer of what it
// keeps, for every mode (the window, --play, --record, --doctor) alike.
//
// Where it is: an installed program's is in the person's own settings
// folder only; it never reads nor writes a file beside itself. A portable
// copy keeps its file beside itself and also reads the person's file,
// which it writes only where its own folder cannot be written.
//
// One precedence: each value comes from the first of Places() whose file
// has it, and a value no file has (or none can read) keeps its default. The
// window writes to the file in use, the first place that can be written.
//
//   [Stat]      Start        the number of the last start
//   [Playback]  Speed        how many times as fast as recorded (0.1 to 10)
//               MinimumHold  how long a played press lasts at least, ms (0 to 1000)
//               StopOnInput  hands off, 1 or 0
//               FollowWindows  clicks follow their windows, 1 or 0
//               WindowWait   how long a playback waits for a window, s (1 to 3600)
//   [Hotkeys]   Record, Play, Pause (ui/hotkeys.h)
//   [Input]     Backend, Screen: the Linux program's input system
//   [Wayland]   Warn         0 once the person asked not to be told again
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/hotkeys.h"

namespace kestrow {

struct TSettings {
  static constexpr const char* kFileName = "kestrow.ini";
  static constexpr const char* kPlaybackSection = "Playback";

  // Where the file may be, in the order each value is looked for.
  static std::vector<std::string> Places();
  // The rule above in a sentence, for the manual page.
  static constexpr const char* kPrecedence =
      "Each value comes from the first of these files that has it, else it keeps its default: for a program in a "
      "folder of the system (an installed one) only the person's own file; for a portable copy the kestrow.ini "
      "beside it, then the person's own file. An installed program never reads nor writes a file beside itself.";

  // The file in use (or the last one tried), and the number of this start
  // as counted there.
  std::string FileName;
  std::int32_t Start = 0;

  double Speed = 1.0;
  std::uint32_t MinimumHold = 8;
  bool StopOnInput = false;
  bool FollowWindows = false;
  static constexpr std::uint32_t kDefaultWindowWait = 10, kMaxWindowWait = 3600;
  std::uint32_t WindowWait = kDefaultWindowWait;  // seconds
  // What is wrong with the WindowWait the file holds, in words (empty when
  // it is right or missing); the default is used then.
  std::string WindowWaitProblem;
  THotkeys Hotkeys = DefaultHotkeys();
  // [Input]: what the files say, as they say it (Backend is x11 or evdev).
  std::optional<std::string> InputBackend, InputScreen;
  bool WarnAboutWayland = true;

  // A value as read, and the file it came from.
  struct TValue {
    std::string section, key, value, file;
  };
  // Every value the files gave when last read, in the order of the table
  // above.
  std::vector<TValue> Sources;

  // Counts a start in the first place that can be written, made when
  // needed, and makes it the file in use; returns the start's number. Throws
  // when no place can be written (FileName is then the last one tried).
  // With `holdFirst`, a first start (number 1 or less) is not counted yet:
  // the number stored is written back as it was, which finds the place and
  // proves it writable, and WriteStart() counts it later.
  std::int32_t CountStart(bool holdFirst = false);
  // Writes the number of this start to the file in use.
  void WriteStart();
  // Reads every value by the precedence above; what no file has, or none
  // can read, keeps its default.
  void Read();
  // For a program without a window, which counts no start: Read(), the
  // file in use the first place.
  static TSettings ReadFromPlaces();

  // Each writes its value to the file in use; throws as the settings files do.
  void WriteSpeed(double speed);
  void WriteStopOnInput(bool on);
  void WriteFollowWindows(bool on);
  void WriteHotkeys(const THotkeys& hotkeys);
  void WriteWaylandWarned();
};

}  // namespace kestrow
