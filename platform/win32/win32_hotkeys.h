// Global hotkeys on Windows: RegisterHotKey on a message-only window of the
// program's thread, so that the thread's message loop (the window's, or the
// loop of --play and --record) delivers WM_HOTKEY to it.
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

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  // The chord pressed is watched until its keys are up, then called.
  void CheckPending();

  HWND hwnd_ = nullptr;
  int pending_ = -1;
  UINT pendingKey_ = 0;
  std::array<UINT, kHotkeyActionCount> keys_{};
  std::array<bool, kHotkeyActionCount> registered_{};
};

}  // namespace kestrow::win32
