// Global hotkeys: key chords that reach the program wherever the person
// works, also while its window is hidden, minimised or behind others.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>
#include <functional>

namespace kestrow {

// A chord: modifiers and one key (a virtual-key code of base/keys.h).
struct THotkey {
  bool ctrl = false, alt = false, shift = false, win = false;
  std::uint8_t key = 0;  // 0: the hotkey is off
  bool Off() const { return key == 0; }
  friend bool operator==(const THotkey&, const THotkey&) = default;
};

enum class THotkeyAction { RecordStop = 0, PlayStop = 1, PauseResume = 2 };
inline constexpr int kHotkeyActionCount = 3;

class IGlobalHotkeys {
 public:
  virtual ~IGlobalHotkeys() = default;

  // Takes the chord for `action`, replacing what the action had; an Off
  // chord just lets the old one go. False when another program holds it.
  virtual bool Register(THotkeyAction action, const THotkey& hotkey) = 0;
  // Lets every chord go.
  virtual void UnregisterAll() = 0;
  // Called on the program's thread when a chord was pressed, once all its
  // keys are let go again: what the action starts (a playback) must not
  // run with the person's modifiers still down.
  std::function<void(THotkeyAction)> OnHotkey;
};

}  // namespace kestrow
