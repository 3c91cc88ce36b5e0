// The settings file "kestrow.ini": the one reader and writer of what it
// keeps. Where it is: beside a portable program (where that folder can be
// written), else in the person's own settings folder.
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

  // Where the file may be, in the order it is looked for.
  static std::vector<std::string> Places();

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
  std::optional<std::string> InputBackend, InputScreen;
  bool WarnAboutWayland = true;

  // Counts a start in the first place that can be written, made when
  // needed, and makes it the file in use; returns the start's number. Throws
  // when no place can be written (FileName is then the last one tried).
  // With `holdFirst`, a first start (number 1 or less) is not counted yet:
  // the number stored is written back as it was, which finds the place and
  // proves it writable, and WriteStart() counts it later.
  std::int32_t CountStart(bool holdFirst = false);
  // Writes the number of this start to the file in use.
  void WriteStart();
  // Reads everything from the file in use; what it lacks or cannot be read
  // keeps its default.
  void Read();
  // For a program without a window, which counts no start: each value from
  // the first place whose file has it.
  static TSettings ReadFromPlaces();

  // Each writes its value to the file in use; throws as the settings files do.
  void WriteSpeed(double speed);
  void WriteStopOnInput(bool on);
  void WriteFollowWindows(bool on);
  void WriteHotkeys(const THotkeys& hotkeys);
  void WriteWaylandWarned();
};

}  // namespace kestrow
