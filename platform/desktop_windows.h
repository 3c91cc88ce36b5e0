// The desktop's top-level windows, for recordings and playbacks that follow
// windows (base/window_record.h). A backend that sees no windows (the
// kernel's input devices) has none of this.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrow {

struct TDesktopWindow {
  std::uintptr_t handle = 0;  // the system's own, for Activate
  // X11: WM_CLASS's instance and class. Windows: the program's file name in
  // lower case, and the window's class.
  std::string program, className;
  std::int32_t x = 0, y = 0;  // the client area's top-left corner on the desktop
  bool active = false;        // it has the keyboard focus
};

class IDesktopWindows {
 public:
  virtual ~IDesktopWindows() = default;
  // The top-level window that a button press at (x, y) on the desktop goes
  // to; nothing over the bare desktop.
  virtual std::optional<TDesktopWindow> WindowAt(std::int32_t x, std::int32_t y) = 0;
  // The top-level window that has the keyboard focus.
  virtual std::optional<TDesktopWindow> FocusedWindow() = 0;
  // The visible top-level windows, the topmost first.
  virtual std::vector<TDesktopWindow> VisibleWindows() = 0;
  // Brings the window forward and gives it the keyboard focus; false when
  // the system refused.
  virtual bool Activate(const TDesktopWindow& window) = 0;
};

}  // namespace kestrow
