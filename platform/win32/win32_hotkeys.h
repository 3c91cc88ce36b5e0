// Global hotkeys on Windows: RegisterHotKey on a message-only window of the
// thread that makes them (the input thread), whose loop delivers WM_HOTKEY
// to it. The system takes a registered chord also from SendInput and keeps
// its key from the focused window: while a playback's own key of a chord is
// down, that chord is let go, so the playback's keys reach their target
// whole and never act as a hotkey.
#pragma once

#include <windows.h>

#include <array>

#include "platform/hotkeys.h"

namespace kestrow::win32 {

class Win32Hotkeys : public IGlobalHotkeys {
 public:
  Win32Hotkeys();
  ~Win32Hotkeys() override;
  Win32Hotkeys(const Win32Hotkeys&) = delete;
  Win32Hotkeys& operator=(const Win32Hotkeys&) = delete;

  bool Register(THotkeyAction action, const THotkey& hotkey) override;
  void UnregisterAll() override;

  HWND Window() const { return hwnd_; }

  // From the low-level keyboard hook, before the system takes the key: a
  // key sent by the program went down or up; `playing`: a playback sent it.
  // A playback's key down lets the chords of that key go until it is up;
  // key 0 up: every chord let go is taken again.
  void SentKey(unsigned key, bool down, bool playing);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  // The chord pressed is watched until its keys are up, then called.
  void CheckPending();

  HWND hwnd_ = nullptr;
  int pending_ = -1;
  UINT pendingKey_ = 0;
  std::array<UINT, kHotkeyActionCount> keys_{};
  std::array<UINT, kHotkeyActionCount> modifiers_{};
  std::array<bool, kHotkeyActionCount> registered_{};
  std::array<bool, kHotkeyActionCount> letGo_{};  // for a playback's key
};

}  // namespace kestrow::win32
