// The desktop's top-level windows on X11, for recordings and playbacks that
// follow windows, and for recordings that leave out what went to the
// program's own windows.
//
// A top-level window is a child of the root window. Under a window manager
// that child is the manager's frame and the program's own window (the
// client, which carries WM_CLASS and the manager's WM_STATE) sits inside
// it; without one, the child is the client. A menu or a tooltip is a
// top-level window no manager handles (override-redirect): a popup. The
// program identifies a window by its client's WM_CLASS and places it by
// its client's corner, so a frame is only ever the way to its client.
//
// What a window is, read from its client:
//   program, class  WM_CLASS (a popup without one: the names of the window
//                   it is transient for)
//   role            WM_WINDOW_ROLE
//   dialog          WM_TRANSIENT_FOR is set, or the first window type of
//                   _NET_WM_WINDOW_TYPE it names is a dialog's
//   minimised       its frame is unmapped and WM_STATE says IconicState
//   own             _NET_WM_PID and WM_CLIENT_MACHINE name a process on
//                   this machine that runs this program's file: this
//                   process, or another Kestrow beside it (Qt names both on
//                   every window, its menus included)
//
// It asks the server on an XCB connection of its own, so that none of this
// mixes with the input system's requests and events, and it sends the
// requests of one question together before it reads their replies: a look
// at the whole desktop takes a handful of round trips however many windows
// there are, a button's window or the focused window two. What does not
// change while a window lives (which client a frame holds, whether it is a
// popup, the client's names, role, kind and program) is looked up once.
// Windows that vanish while it looks at them are passed over, never an
// error.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop_windows.h"

struct xcb_connection_t;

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
  // The shown windows topmost first, then the minimised ones (topmost
  // first among themselves: a minimised window lies under every shown
  // one); their place is where their frame stays while they are hidden.
  std::vector<TDesktopWindow> VisibleWindows() override;
  // Through the window manager where it takes _NET_ACTIVE_WINDOW requests,
  // else by mapping the window (a minimised one), raising it and setting
  // the focus; then waits up to a fifth of a second (half a second for a
  // minimised one, until it is shown again) for the focus to arrive.
  bool Activate(const TDesktopWindow& window) override;
  // On one of the screens XINERAMA tells (RandR's monitors on a server
  // that has them), else within the root window.
  bool OnScreen(std::int32_t x, std::int32_t y) override;

 private:
  using XWindow = std::uint32_t;
  // What does not change while a client or a popup lives.
  struct Facts {
    bool named = false;  // it carries WM_CLASS
    std::string program, className, role;
    bool dialog = false, own = false;
    XWindow transientFor = 0;
  };
  // What a top-level window holds.
  struct TopLevel {
    XWindow client = 0;    // a popup: itself; 0: none found
    bool managed = false;  // the client carries the manager's WM_STATE
    bool popup = false;    // override-redirect
    std::chrono::steady_clock::time_point searched;  // none found: when it was looked for
  };
  struct Place {
    bool there = false;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
  };

  void Drain();
  std::map<XWindow, Facts>::iterator FactsOf(XWindow window);
  void ReadFacts(const std::vector<XWindow>& windows);
  bool OwnProcess(std::uint32_t pid, const std::string& machine) const;
  const TopLevel* Lookup(XWindow top, int overrideRedirect = -1);
  TopLevel SearchClient(XWindow top);
  XWindow TopLevelOf(XWindow window);
  XWindow FocusedClient(XWindow focus);
  std::vector<Place> Places(const std::vector<XWindow>& windows);
  std::optional<TDesktopWindow> Describe(XWindow top, const TopLevel& entry, const Place& place);
  std::optional<TDesktopWindow> DescribeTopLevel(XWindow top);
  bool ManagerTakesActivation();
  void Forget(std::size_t limit);

  xcb_connection_t* connection_;
  XWindow root_ = 0;
  std::uint32_t wmState_ = 0, wmWindowRole_ = 0, netWmPid_ = 0, netWmWindowType_ = 0, netActiveWindow_ = 0,
                netSupported_ = 0, netSupportingWmCheck_ = 0, typeDialog_ = 0;
  std::vector<std::uint32_t> windowTypes_;  // the types _NET_WM_WINDOW_TYPE may name, the dialog's among them
  std::string host_;
  std::map<XWindow, TopLevel> tops_;
  std::map<XWindow, Facts> facts_;  // clients and popups
};

}  // namespace kestrow::x11
