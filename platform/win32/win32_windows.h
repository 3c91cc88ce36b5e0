// The desktop's top-level windows on Windows, for recordings and playbacks
// that follow windows: user32's window list and the program of each
// window's process (its file name in lower case, "notepad.exe").
//
// Cheap enough to be asked every few tens of milliseconds while a playback
// waits for a window: one pass over the window list, each process opened
// once a pass. Any thread may use it; Activate is called on the input
// thread, which has no window of the foreground's.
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
// its client area is, whether it has the focus. Nothing for no window, the
// desktop's own and the shell's.
std::optional<TDesktopWindow> DescribeWindow(HWND hwnd);

// The client area's top-left corner on the desktop; for a minimised window,
// where it will be once restored.
POINT ClientOrigin(HWND hwnd);

}  // namespace kestrow::win32
