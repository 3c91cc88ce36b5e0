// The desktop's top-level windows on Windows, for recordings and playbacks
// that follow windows: user32's window list and the program of each
// window's process (its file name in lower case, "notepad.exe").
//
// Cheap enough to be asked every few tens of milliseconds while a playback
// waits for a window (one pass over the window list, each process opened
// once a pass), and at every key and button a recording sees, on the hooks'
// thread (a window asked for: no message is sent to its thread, one process
// opened). Any thread may use it; Activate is called on the input thread,
// which has no window of the foreground's.
//
// No window is a popup here. An open menu (class "#32768") is a top-level
// window of its own, owned by the window it was opened from (so a dialog
// of it), with its program's name: a press in it gets a window record of
// its own, and a playback waits for the menu to be open and clicks where
// its item is, also where the menu opened elsewhere against the window (at
// a screen's edge).
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/desktop_windows.h"

namespace kestrow::win32 {

class Win32DesktopWindows final : public IDesktopWindows {
 public:
  std::optional<TDesktopWindow> WindowAt(std::int32_t x, std::int32_t y) override;
  std::optional<TDesktopWindow> FocusedWindow() override;
  std::vector<TDesktopWindow> VisibleWindows() override;
  bool Activate(const TDesktopWindow& window) override;
  bool OnScreen(std::int32_t x, std::int32_t y) override;
};

// What the windows above say of one window: its program and class, where
// its client area is and how big, whether it is a dialog, minimised,
// focused, this program's own. Nothing for no window, the desktop's own and
// the shell's.
std::optional<TDesktopWindow> DescribeWindow(HWND hwnd);

// The client area on the desktop; for a minimised window, where it will be
// once restored, as far as the system knows (an empty rectangle at the
// minimised place where it does not: Wine, when the window manager
// minimised the window).
RECT ClientRect(HWND hwnd);

}  // namespace kestrow::win32
