// Global hotkeys read from the person's keyboards: a chord is its key going
// down while exactly its modifiers are held; the action comes once all the
// chord's keys are up again. The kernel has no grab of one chord, so the
// keys also reach the window that has the focus.
#pragma once

#include <array>
#include <functional>
#include <set>

#include "platform/hotkeys.h"

namespace kestrow::evdev {

class EvdevHotkeys : public IGlobalHotkeys {
 public:
  // False when no key of the keyboard table plays the chord's key.
  bool Register(THotkeyAction action, const THotkey& hotkey) override;
  void UnregisterAll() override;
  bool Any() const;
  // Called when the set of chords changes (the keyboards must be read).
  std::function<void()> onChange;

  // A key of the person's keyboards went down or up (evdev code); `held`:
  // the keys down now, this one included when it went down.
  void Key(unsigned code, bool down, const std::set<unsigned>& held);

 private:
  struct Chord {
    unsigned code = 0;  // 0: none
    THotkey hotkey;
  };
  std::array<Chord, kHotkeyActionCount> chords_{};
  int pending_ = -1;
};

}  // namespace kestrow::evdev
