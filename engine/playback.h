// A playback: one macro file handed to the machine's input port at its
// recorded times. The object owns everything the playback is: the schedule
// (from a start on the port's 64-bit clock, at a speed, moved on by pauses
// and waits for windows), the minimum hold of a press, what it holds
// pressed, the pause, the following of windows, the person's cancel and
// hands off. Made by StartPlayback (engine/journal.h), it reports its end
// once, with how it ended; destroying it ends it without a word.
//
// The rules, each in one place:
//   - the schedule and the minimum hold: below (Next);
//   - what of the desktop's input is the person's: engine/person_input.h;
//   - following windows: engine/window_follow.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/session.h"
#include "platform/hotkeys.h"

namespace kestrow {

class TSentInput;

// How long a key or mouse button a playback presses is held at least before
// its release, in milliseconds (8 unless set; 0: as scheduled). At high
// speed a press can otherwise become too short for a program to see (30 ms
// at 10 times is 3 ms). A release that comes too early waits aside, and
// everything else keeps its own due time, so the schedule does not drift;
// only what the release affects comes after it: the next press of the same
// key or button, any key or button press after a modifier's release (it
// would change it), and any pointer input after a button's release (it
// would drag).
inline constexpr std::uint32_t kDefaultMinimumHold = 8;

// Follow windows (base/window_record.h): a playback at a window record
// finds a window of that identity, kind and role (engine/window_follow.h),
// activates it when it is not the active one, and moves the pointer records
// up to the next window record by as far as that window has moved; before
// each button press it governs, and before the first key after it, it
// checks that the press lands in that window. When it cannot, the playback
// waits, looking again every kWindowPollMs, as long as `windowWaitMs` at
// most; the schedule goes on from a start moved on by the wait, as after a
// pause, and a pause during the wait does not count towards it. When the
// wait runs out, the playback ends as cancelled and WindowMissing() says
// which window it waited for and why. Without following (and where the
// system sees no windows) window records are passed over.
inline constexpr std::uint32_t kDefaultWindowWait = 10000;
inline constexpr std::uint32_t kWindowPollMs = 25;

struct TPlaybackOptions {
  // How many times as fast as recorded (2: twice as fast), as given, within
  // 0.001 to 1000.
  double speed = 1.0;
  std::uint32_t minimumHold = kDefaultMinimumHold;
  bool followWindows = false;
  std::uint32_t windowWaitMs = kDefaultWindowWait;
  // Hands off: the person's own input ends the playback; the chords of
  // `hotkeys` are no input.
  bool stopOnInput = false;
  std::vector<THotkey> hotkeys;
  // What the run's playbacks sent and the port has not reported back yet
  // (engine/person_input.h); none: the playback's own.
  std::shared_ptr<TSentInput> sent;
};

// A stored time, in milliseconds from the start, as played at `speed`, the
// speed exactly as given: rounded to the nearest millisecond.
std::int64_t ScaledTime(std::uint32_t stored, double speed);

class TPlayback {
 public:
  class Core;
  explicit TPlayback(std::shared_ptr<Core> core);
  ~TPlayback();
  TPlayback(const TPlayback&) = delete;
  TPlayback& operator=(const TPlayback&) = delete;

  // Pauses: whatever the playback holds pressed is let go, and nothing
  // plays. Resume goes on with the next event: the schedule stays
  // absolute, counted from a start moved on by the time spent paused, and
  // the keys the playback held when it was paused are pressed again first.
  // While paused, the person's Ctrl+Break or Ctrl+Esc still ends it. Each
  // does nothing when it does not apply.
  void Pause();
  void Resume();
  bool Paused() const;
  // Ends it as cancelled, as the person's cancel does (the session ends):
  // its cancelled-notification is told.
  void Cancel();
  // The file it plays.
  const std::string& MacroFile() const;
  // While it waits for a window: that window, in words ("program "calc",
  // class "Calc""); empty otherwise.
  std::string WindowAwaited() const;
  // When it ended because a window it followed did not come within reach:
  // the message to show ("The window of program ... did not appear within
  // 10 s..."); empty otherwise.
  std::string WindowMissing() const;
  // Over: ended by itself or cancelled.
  bool Over() const;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace kestrow
