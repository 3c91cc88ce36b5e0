// The desktop's top-level windows, for recordings and playbacks that follow
// windows (base/window_record.h), and for recordings that leave out what
// went to the program's own windows. A backend that sees no windows (the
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
  // X11: WM_WINDOW_ROLE, where the program names one; empty otherwise (and
  // on Windows, which has no such name).
  std::string role;
  std::int32_t x = 0, y = 0;           // the client area's top-left corner on the desktop
  std::int32_t width = 0, height = 0;  // the client area's size
  // A dialog of another window. X11: WM_TRANSIENT_FOR is set, or
  // _NET_WM_WINDOW_TYPE says a dialog. Windows: it has an owner window, or a
  // dialog's frame (the dialog class, WS_EX_DLGMODALFRAME).
  bool dialog = false;
  bool active = false;     // it has the keyboard focus
  bool minimised = false;  // minimised (iconic): its place is known once it is shown again
  bool own = false;        // one of this program's own windows
  // A menu or a tooltip: a window no manager handles (X11 override-redirect),
  // which moves with the window it was opened from. Only WindowAt gives
  // these.
  bool popup = false;
};

class IDesktopWindows {
 public:
  virtual ~IDesktopWindows() = default;
  // The top-level window that a button press at (x, y) on the desktop goes
  // to, a popup (menu, tooltip) included; nothing over the bare desktop.
  virtual std::optional<TDesktopWindow> WindowAt(std::int32_t x, std::int32_t y) = 0;
  // The top-level window that has the keyboard focus.
  virtual std::optional<TDesktopWindow> FocusedWindow() = 0;
  // The top-level windows that are shown or minimised, the topmost first;
  // no popups.
  virtual std::vector<TDesktopWindow> VisibleWindows() = 0;
  // Brings the window forward (restoring it when minimised) and gives it
  // the keyboard focus; false when the system refused.
  virtual bool Activate(const TDesktopWindow& window) = 0;
  // Whether (x, y) lies on one of the desktop's screens.
  virtual bool OnScreen(std::int32_t x, std::int32_t y) = 0;
};

// Where the input system sees no windows (the kernel's input devices), the
// program's own view tells what it knows of its own windows, so that a
// recording still leaves out what went to them.
class IOwnWindows {
 public:
  virtual ~IOwnWindows() = default;
  // One of the program's windows has the keyboard focus.
  virtual bool FocusIsOwn() = 0;
  // The pointer is over one of the program's windows.
  virtual bool PointerIsOwn() = 0;
};

}  // namespace kestrow
