// Following windows in a playback: which of the desktop's windows a window
// record names, and whether a press may go where it is due.
//
// A window record names a program's window by its identity, and, in
// recordings made since they carry it, by its kind (a dialog of another
// window, or not), its role and its size. A window of another kind or role
// is another window, never a candidate; among the candidates, one of the
// recorded size comes first, and among equals the topmost. The program's
// own windows are never candidates.
//
// Before each button press that a window record governs, the press's place
// (moved by as far as the window has moved) must lie on the screen, and the
// top-level window there must be the followed one (or a menu of its
// program); before the first key after a window record, the followed window
// must have the keyboard focus. Anything else is a wait, as for a window
// that is not there: the press is never clamped to the screen nor sent
// elsewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/window_record.h"
#include "platform/desktop_windows.h"

namespace kestrow {

// The window of `windows` (the topmost first) that the record names best;
// nothing when none is a candidate.
std::optional<TDesktopWindow> BestWindow(const TWindowRecord& record, const std::vector<TDesktopWindow>& windows);

enum class TFollowVerdict {
  Go,         // the press or key may go
  Missing,    // no window of the record is there
  Minimised,  // it is there, minimised
  OffScreen,  // the press's place lies off the screen
  Outside,    // the place lies outside the window (it is smaller now)
  Covered,    // another window lies over the place
  NoFocus,    // the window does not take the keyboard focus
};

struct TFollowCheck {
  TFollowVerdict verdict = TFollowVerdict::Missing;
  std::optional<TDesktopWindow> window;  // the followed window, where there is one
  std::int32_t dx = 0, dy = 0;           // how far it has moved since the recording
  std::int32_t x = 0, y = 0;             // a press's place, moved so
  std::optional<TDesktopWindow> cover;   // Covered: the window over the place
};

// The check before a button press recorded at (x, y) that `record`
// governs.
TFollowCheck CheckPress(IDesktopWindows& windows, const TWindowRecord& record, std::int32_t x, std::int32_t y);
// The check before the first key after `record`.
TFollowCheck CheckKeys(IDesktopWindows& windows, const TWindowRecord& record);
// The window of `record` found, before whatever comes after its record:
// Go, Missing or Minimised.
TFollowCheck FindFollowed(IDesktopWindows& windows, const TWindowRecord& record);

// What a person reads while the playback waits, and when it stops:
// "The window of program "xcalc", class "XCalc" is covered by program
// "xterm", class "XTerm"", "... did not appear", "... is minimised", "the
// place 1500, 300 of its click lies off the screen". `key`: the next event
// is a key, not a click.
std::string FollowProblem(const TWindowRecord& record, const TFollowCheck& check, bool key);

}  // namespace kestrow
