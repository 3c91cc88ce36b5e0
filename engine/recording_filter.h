// What a recording keeps of the input it sees.
//
// Nothing that went to the program's own windows: no press of a button on
// them (a click on its menus and buttons), no key pressed while one of them
// has the keyboard focus (the Alt and Tab of an Alt+Tab away from it, the
// Alt+F4 that closes it), and nothing that belongs to such a press: its
// release, a key's repeats. Nor a release whose press the recording does
// not hold: a key or button held before the recording began (the chord of
// a hotkey, the click on Record), or one whose press was taken out.
//
// Where a press went is decided when it comes; everything after follows
// from that. A key repeats only while no other key went down or up since
// it went down: a key going down again after another key is a new press
// (its release never came: the window manager took the keyboard, as for
// its window switcher), decided anew, and so is a button going down again.
#pragma once

#include <cstdint>
#include <vector>

#include "base/macro_event.h"

namespace kestrow {

// Which key or button a record presses or releases (0: neither), and
// whether it presses it: a key by its scan code, virtual key and extended
// flag, a button by its number.
std::uint32_t PressTarget(const TEventMsg& event, bool& down);

class TRecordingFilter {
 public:
  // Whether the recording keeps `event`. `toOwnWindow`: a press (a key or
  // button going down, a wheel) went to one of the program's own windows;
  // asked of the caller only for presses (NeedsWhere).
  bool Keep(const TEventMsg& event, bool toOwnWindow);
  // Whether Keep needs to know where `event` went: a key or button going
  // down that is no repeat of a key already decided, or a wheel.
  bool NeedsWhere(const TEventMsg& event) const;
  // The recording took a press out of what it holds (the keys that ended
  // it): its release is not kept either.
  void Forget(const TEventMsg& press);
  void Clear();

 private:
  // A key going down again that repeats one already decided.
  bool Repeat(std::uint32_t what) const;
  std::vector<std::uint32_t> held_;     // pressed in the recording
  std::vector<std::uint32_t> dropped_;  // pressed on the program's own windows
  std::uint32_t lastKey_ = 0;           // the key that went down or up last
};

}  // namespace kestrow
