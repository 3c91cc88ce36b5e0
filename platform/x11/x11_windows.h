// The desktop's top-level windows on X11, for recordings and playbacks that
// follow windows.
//
// A top-level window is a child of the root window. Under a window manager
// that child is the manager's frame and the program's own window (the
// client, which carries WM_CLASS and the manager's WM_STATE) sits inside
// it; without one, the child is the client. The program identifies a window
// by its client's WM_CLASS and places it by its client's corner, so a frame
// is only ever the way to its client.
//
// It asks the server on a connection of its own, so that none of this
// mixes with the input system's requests and events. Windows that vanish
// while it looks at them are passed over, never an error. It is cheap
// enough to be asked every few milliseconds: which client a frame holds is
// looked up once per frame.
#pragma once

#include <map>

#include "platform/desktop_windows.h"

typedef struct _XDisplay Display;

namespace kestrow::x11 {

class X11DesktopWindows : public IDesktopWindows {
 public:
  // Opens the display (nullptr: $DISPLAY); throws kestrow::Exception when
  // it cannot.
  explicit X11DesktopWindows(const char* displayName = nullptr);
  ~X11DesktopWindows() override;
  X11DesktopWindows(const X11DesktopWindows&) = delete;
  X11DesktopWindows& operator=(const X11DesktopWindows&) = delete;

  std::optional<TDesktopWindow> WindowAt(std::int32_t x, std::int32_t y) override;
  std::optional<TDesktopWindow> FocusedWindow() override;
  std::vector<TDesktopWindow> VisibleWindows() override;
  // Through the window manager where it takes _NET_ACTIVE_WINDOW requests,
  // else by raising the window and setting the focus; then waits up to a
  // fifth of a second for the focus to arrive (the next keys go there).
  bool Activate(const TDesktopWindow& window) override;
  bool OnScreen(std::int32_t x, std::int32_t y) override;

 private:
  using XWindow = unsigned long;
  // The client of a top-level window, 0 when it has none (a menu, a
  // tooltip, the manager's own windows).
  XWindow ClientOf(XWindow topLevel);
  XWindow SearchClient(XWindow topLevel);
  // The child of the root that holds `window`; 0 when it is gone.
  XWindow TopLevelOf(XWindow window);
  XWindow FocusedClient();
  std::optional<TDesktopWindow> Describe(XWindow client);
  std::optional<TDesktopWindow> DescribeTopLevel(XWindow topLevel);
  bool HasProperty(XWindow window, unsigned long atom);
  bool ManagerTakesActivation();

  Display* display_;
  XWindow root_;
  unsigned long wmState_, netActiveWindow_, netSupported_, netSupportingWmCheck_;
  std::map<XWindow, XWindow> clients_;  // top-level window -> its client (0: none)
};

}  // namespace kestrow::x11
