#include "platform/x11/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "base/errors.h"

namespace kestrow::x11 {
namespace {

// A window may be destroyed between two requests about it; its errors
// (BadWindow, BadMatch) come to the X library's one process-wide handler,
// which by default ends the program. Around each question this handler
// takes the errors of our connection and passes on those of any other.
Display* quietDisplay = nullptr;
XErrorHandler outerHandler = nullptr;

int OnQuietError(Display* display, XErrorEvent* error) {
  if (display == quietDisplay) return 0;
  return outerHandler != nullptr ? outerHandler(display, error) : 0;
}

class QuietErrors {
 public:
  explicit QuietErrors(Display* display) : display_(display) {
    if (quietDisplay != nullptr) return;  // already quiet
    owner_ = true;
    XSync(display_, False);  // earlier requests' errors are not ours to hide
    quietDisplay = display_;
    outerHandler = XSetErrorHandler(OnQuietError);
  }
  ~QuietErrors() {
    if (!owner_) return;
    XSync(display_, False);
    XSetErrorHandler(outerHandler);
    quietDisplay = nullptr;
    outerHandler = nullptr;
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  Display* display_;
  bool owner_ = false;
};

// A window property of 32-bit items that names one window (format 32 comes
// back as longs).
Window WindowProperty(Display* display, Window window, Atom atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window value = None;
  if (XGetWindowProperty(display, window, atom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1)
    value = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
  if (data != nullptr) XFree(data);
  return value;
}

void Nap(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

}  // namespace

X11DesktopWindows::X11DesktopWindows(const char* displayName) : display_(XOpenDisplay(displayName)) {
  if (display_ == nullptr) {
    const char* name = displayName != nullptr ? displayName : std::getenv("DISPLAY");
    throw Exception(std::string("Cannot open the X display") + (name != nullptr ? " \"" + std::string(name) + "\"" : "") +
                    " to look at its windows.");
  }
  root_ = DefaultRootWindow(display_);
  wmState_ = XInternAtom(display_, "WM_STATE", False);
  netActiveWindow_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  netSupported_ = XInternAtom(display_, "_NET_SUPPORTED", False);
  netSupportingWmCheck_ = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
}

X11DesktopWindows::~X11DesktopWindows() { XCloseDisplay(display_); }

bool X11DesktopWindows::HasProperty(XWindow window, unsigned long atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(display_, window, atom, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && type != None;
}

// The client a manager's frame holds carries the manager's WM_STATE; a
// few levels down at most (a frame, the part that holds the client, the
// client). Without a manager no window has WM_STATE, and the top-level
// window with WM_CLASS is the client itself.
X11DesktopWindows::XWindow X11DesktopWindows::SearchClient(XWindow topLevel) {
  if (HasProperty(topLevel, wmState_)) return topLevel;
  std::vector<Window> level{topLevel};
  for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
    std::vector<Window> next;
    for (Window parent : level) {
      Window rootReturn = None, parentReturn = None, *children = nullptr;
      unsigned count = 0;
      if (XQueryTree(display_, parent, &rootReturn, &parentReturn, &children, &count) == 0) continue;
      for (unsigned i = 0; i < count; ++i) next.push_back(children[i]);
      if (children != nullptr) XFree(children);
    }
    for (Window w : next)
      if (HasProperty(w, wmState_)) return w;
    level = std::move(next);
  }
  return HasProperty(topLevel, XA_WM_CLASS) ? topLevel : 0;
}

X11DesktopWindows::XWindow X11DesktopWindows::ClientOf(XWindow topLevel) {
  if (const auto known = clients_.find(topLevel); known != clients_.end()) return known->second;
  if (clients_.size() > 512) clients_.clear();  // windows long gone; VisibleWindows() prunes them too
  const XWindow client = SearchClient(topLevel);
  clients_[topLevel] = client;
  return client;
}

// The client of a top-level window as the program names and places it; a
// client found earlier that is gone now is looked for again.
std::optional<TDesktopWindow> X11DesktopWindows::DescribeTopLevel(XWindow topLevel) {
  const bool known = clients_.count(topLevel) != 0;
  std::optional<TDesktopWindow> window = Describe(ClientOf(topLevel));
  if (!window) {
    clients_.erase(topLevel);
    if (known) window = Describe(ClientOf(topLevel));
    if (!window) clients_.erase(topLevel);  // none yet: a client may come into it later
  }
  return window;
}

X11DesktopWindows::XWindow X11DesktopWindows::TopLevelOf(XWindow window) {
  for (int depth = 0; depth < 32 && window != None && window != root_; ++depth) {
    Window rootReturn = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, window, &rootReturn, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root_) return window;
    window = parent;
  }
  return 0;
}

std::optional<TDesktopWindow> X11DesktopWindows::Describe(XWindow client) {
  if (client == 0) return std::nullopt;
  XClassHint hint{};
  if (XGetClassHint(display_, client, &hint) == 0) return std::nullopt;  // gone, or no WM_CLASS
  TDesktopWindow window;
  window.handle = client;
  window.program = hint.res_name != nullptr ? hint.res_name : "";
  window.className = hint.res_class != nullptr ? hint.res_class : "";
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  int x = 0, y = 0;
  Window child = None;
  if (!XTranslateCoordinates(display_, client, root_, 0, 0, &x, &y, &child)) return std::nullopt;
  window.x = x;
  window.y = y;
  return window;
}

// Where the keys go: the window with the input focus, climbed up to its
// top-level window and down to that one's client (a manager may hold the
// focus on its frame, a program on a child of its own). Where that finds
// none, the window the manager calls active.
X11DesktopWindows::XWindow X11DesktopWindows::FocusedClient() {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (focus != None && focus != PointerRoot && focus != root_)
    if (const XWindow top = TopLevelOf(focus); top != 0)
      if (const std::optional<TDesktopWindow> window = DescribeTopLevel(top)) return window->handle;
  const Window active = WindowProperty(display_, root_, netActiveWindow_);
  return active != None && HasProperty(active, XA_WM_CLASS) ? active : 0;
}

std::optional<TDesktopWindow> X11DesktopWindows::WindowAt(std::int32_t x, std::int32_t y) {
  QuietErrors quiet(display_);
  int cx = 0, cy = 0;
  Window child = None;
  if (!XTranslateCoordinates(display_, root_, root_, x, y, &cx, &cy, &child) || child == None) return std::nullopt;
  // A menu or a tooltip (a window no manager handles) carries its program's
  // WM_CLASS, so it would pass for the program's window; it moves with the
  // window it was opened from, whose record governs the click.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, child, &attributes) == 0 || attributes.override_redirect) return std::nullopt;
  std::optional<TDesktopWindow> window = DescribeTopLevel(child);
  if (window) window->active = window->handle == FocusedClient();
  return window;
}

std::optional<TDesktopWindow> X11DesktopWindows::FocusedWindow() {
  QuietErrors quiet(display_);
  std::optional<TDesktopWindow> window = Describe(FocusedClient());
  if (window) window->active = true;
  return window;
}

std::vector<TDesktopWindow> X11DesktopWindows::VisibleWindows() {
  QuietErrors quiet(display_);
  std::vector<TDesktopWindow> windows;
  Window rootReturn = None, parent = None, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, root_, &rootReturn, &parent, &children, &count) == 0) return windows;
  const std::vector<Window> stack(children, children + count);  // the bottom first
  if (children != nullptr) XFree(children);
  // Frames that went away take their clients' entries with them.
  const std::set<Window> present(stack.begin(), stack.end());
  std::erase_if(clients_, [&](const auto& entry) { return present.count(entry.first) == 0; });
  const XWindow focused = FocusedClient();
  const int screenWidth = DisplayWidth(display_, DefaultScreen(display_));
  const int screenHeight = DisplayHeight(display_, DefaultScreen(display_));
  for (auto top = stack.rbegin(); top != stack.rend(); ++top) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, *top, &attributes) == 0 || attributes.map_state != IsViewable ||
        attributes.override_redirect)
      continue;
    // Off the screen: what a manager keeps out of sight (its check window).
    if (attributes.x + attributes.width <= 0 || attributes.y + attributes.height <= 0 ||
        attributes.x >= screenWidth || attributes.y >= screenHeight)
      continue;
    std::optional<TDesktopWindow> window = DescribeTopLevel(*top);
    if (!window) continue;
    window->active = window->handle == focused;
    windows.push_back(std::move(*window));
  }
  return windows;
}

// A manager that names _NET_ACTIVE_WINDOW among what it supports, and is
// still running (its check window is there).
bool X11DesktopWindows::ManagerTakesActivation() {
  const Window check = WindowProperty(display_, root_, netSupportingWmCheck_);
  if (check == None || WindowProperty(display_, check, netSupportingWmCheck_) != check) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool supported = false;
  if (XGetWindowProperty(display_, root_, netSupported_, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    supported = std::find(atoms, atoms + count, netActiveWindow_) != atoms + count;
  }
  if (data != nullptr) XFree(data);
  return supported;
}

bool X11DesktopWindows::Activate(const TDesktopWindow& window) {
  QuietErrors quiet(display_);
  const Window client = static_cast<Window>(window.handle);
  auto setFocus = [&] {
    XRaiseWindow(display_, client);
    XSetInputFocus(display_, client, RevertToParent, CurrentTime);
    XSync(display_, False);
  };
  const bool throughManager = ManagerTakesActivation();
  if (throughManager) {
    // Source 2: a pager, which a manager obeys without weighing whether the
    // program may take the focus.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = client;
    event.xclient.message_type = netActiveWindow_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(display_, client);
    XSync(display_, False);
  } else {
    setFocus();
  }
  for (int waited = 0; waited <= 200; waited += 10) {
    if (FocusedClient() == client) return true;
    // A manager that did not act within half the time: the focus is set
    // as without one.
    if (throughManager && waited == 100) setFocus();
    Nap(10);
  }
  return false;
}

bool X11DesktopWindows::OnScreen(std::int32_t x, std::int32_t y) {
  const int screen = DefaultScreen(display_);
  return x >= 0 && y >= 0 && x < DisplayWidth(display_, screen) && y < DisplayHeight(display_, screen);
}

}  // namespace kestrow::x11
