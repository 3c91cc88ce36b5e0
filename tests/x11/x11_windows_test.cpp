// The desktop's windows on a real X server: each case starts a private Xvfb
// of its own, bare or with openbox on it, so that both the clients that are
// top-level windows themselves and the clients inside a manager's frames
// are met, whatever display the tests were started on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/x11_windows.h"

// Last: Xlib's macros (None, ...) clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kestrow::x11 {
namespace {

// A thread of the tests makes and destroys windows on a connection of its own.
[[maybe_unused]] const Status threadsInitialised = XInitThreads();

using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = 0;
}

// Xvfb on a display number it picks itself, and maybe openbox on it; both
// end with the object.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(bool manager) {
    int ready[2];
    if (pipe(ready) != 0) return;
    server_ = fork();
    if (server_ == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    if (!manager) return;
    manager_ = fork();
    if (manager_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      setenv("DISPLAY", name_.c_str(), 1);
      execlp("openbox", "openbox", nullptr);
      _exit(127);
    }
    // The manager is there once it frames a window (it names its check
    // window before it takes them).
    Display* display = XOpenDisplay(name_.c_str());
    if (display == nullptr) return;
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    managerUp_ = WaitFor([&] {
      XMapWindow(display, probe);
      XSync(display, False);
      Window rootReturn = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      XQueryTree(display, probe, &rootReturn, &parent, &children, &count);
      if (children != nullptr) XFree(children);
      return parent != root;
    });
    // Its frame goes before the cases begin.
    Window frame = probe;
    for (Window rootReturn = 0, parent = 0, *children = nullptr; frame != 0; frame = parent) {
      unsigned count = 0;
      if (XQueryTree(display, frame, &rootReturn, &parent, &children, &count) == 0) break;
      if (children != nullptr) XFree(children);
      if (parent == root) break;
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    WaitFor([&] {
      Window rootReturn = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      XQueryTree(display, root, &rootReturn, &parent, &children, &count);
      const bool there = std::find(children, children + count, frame) != children + count;
      if (children != nullptr) XFree(children);
      return !there;
    });
    XCloseDisplay(display);
  }
  ~PrivateDisplay() {
    Stop(manager_);
    Stop(server_);
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // Empty when no server came up.
  const std::string& Name() const { return name_; }
  bool ManagerUp() const { return managerUp_; }

 private:
  pid_t server_ = 0, manager_ = 0;
  std::string name_;
  bool managerUp_ = false;
};

// A window of another program, on a connection of its own; `before` sets
// what else it says of itself before it is mapped.
struct TestWindowPlan {
  const char* program;  // nullptr: no WM_CLASS
  const char* className;
  int x, y, width, height;
  bool overrideRedirect = false;
  std::function<void(Display*, Window)> before = nullptr;
};

void SetText(Display* display, Window window, const char* property, const std::string& text) {
  XChangeProperty(display, window, XInternAtom(display, property, False), XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}
void SetNumber(Display* display, Window window, const char* property, Atom type, long value) {
  XChangeProperty(display, window, XInternAtom(display, property, False), type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
}
// _NET_WM_WINDOW_TYPE, the types named in order.
void SetTypes(Display* display, Window window, const std::vector<const char*>& types) {
  std::vector<Atom> atoms;
  for (const char* type : types) atoms.push_back(XInternAtom(display, type, False));
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}
// The process and machine a window says it comes from.
void SetProcess(Display* display, Window window, long pid, const std::string& machine) {
  SetNumber(display, window, "_NET_WM_PID", XA_CARDINAL, pid);
  SetText(display, window, "WM_CLIENT_MACHINE", machine);
}
std::string HostName() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

// A process running `file` (this test's own file: another copy of the
// same program) or sleep, until the object goes.
class OtherProcess {
 public:
  explicit OtherProcess(bool sameProgram) {
    pid_ = fork();
    if (pid_ != 0) return;
    if (sameProgram) {
      pause();
      _exit(0);
    }
    execlp("sleep", "sleep", "60", nullptr);
    _exit(127);
  }
  ~OtherProcess() { Stop(pid_); }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
};

class TestWindow {
 public:
  TestWindow(Display* display, const TestWindowPlan& plan) : display_(display) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = plan.overrideRedirect ? True : False;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    window_ = XCreateWindow(display, DefaultRootWindow(display), plan.x, plan.y, static_cast<unsigned>(plan.width),
                            static_cast<unsigned>(plan.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attributes);
    if (plan.program != nullptr) {
      std::string program = plan.program, className = plan.className;
      XClassHint hint{program.data(), className.data()};
      XSetClassHint(display, window_, &hint);
    }
    XSizeHints hints{};
    hints.flags = PPosition | USPosition;
    hints.x = plan.x;
    hints.y = plan.y;
    XSetWMNormalHints(display, window_, &hints);
    if (plan.before) plan.before(display, window_);
    Map();
  }
  void Map() {
    XMapWindow(display_, window_);
    XSync(display_, False);
    // Under a manager the client is viewable once its frame is mapped.
    WaitFor([&] {
      XWindowAttributes a{};
      return XGetWindowAttributes(display_, window_, &a) != 0 && a.map_state == IsViewable;
    });
  }
  ~TestWindow() { Destroy(); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  void Destroy() {
    if (window_ == 0) return;
    XDestroyWindow(display_, window_);
    XSync(display_, False);
    window_ = 0;
  }
  Window Id() const { return window_; }
  // The client area's top-left corner on the screen, as the server tells.
  std::pair<int, int> Corner() const {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
  }

 private:
  Display* display_;
  Window window_ = 0;
};

enum class Manager { Bare, Openbox };
[[maybe_unused]] void PrintTo(Manager manager, std::ostream* os) { *os << (manager == Manager::Bare ? "bare" : "openbox"); }

class X11WindowsTest : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    server = std::make_unique<PrivateDisplay>(GetParam() == Manager::Openbox);
    if (server->Name().empty()) GTEST_SKIP() << "no Xvfb here";
    if (GetParam() == Manager::Openbox && !server->ManagerUp()) GTEST_SKIP() << "no openbox here";
    display = XOpenDisplay(server->Name().c_str());
    ASSERT_NE(display, nullptr);
    windows = std::make_unique<X11DesktopWindows>(server->Name().c_str());
  }
  void TearDown() override {
    windows.reset();
    made.clear();
    if (display != nullptr) XCloseDisplay(display);
    server.reset();
  }

  TestWindow& Make(const TestWindowPlan& plan) {
    made.push_back(std::make_unique<TestWindow>(display, plan));
    return *made.back();
  }
  std::vector<std::string> VisibleNames() {
    std::vector<std::string> names;
    for (const TDesktopWindow& w : windows->VisibleWindows()) names.push_back(w.program);
    return names;
  }
  std::optional<TDesktopWindow> Visible(Window id) {
    for (const TDesktopWindow& w : windows->VisibleWindows())
      if (w.handle == id) return w;
    return std::nullopt;
  }

  std::unique_ptr<PrivateDisplay> server;
  Display* display = nullptr;
  std::unique_ptr<X11DesktopWindows> windows;
  std::vector<std::unique_ptr<TestWindow>> made;
};

// A press goes to the client under it: its WM_CLASS, corner and size are
// the window's. Over a menu or a tooltip (a window no manager handles) it
// goes to that popup, named as its program names it, or as the window it is
// transient for where it names nothing; over the bare desktop, to no window.
TEST_P(X11WindowsTest, WindowAtNamesTheWindowUnderThePoint) {
  const TestWindow& editor = Make({"editor", "Editor", 100, 100, 300, 200});
  const Window editorId = editor.Id();
  const TestWindow& tooltip = Make({nullptr, nullptr, 600, 100, 100, 100, true});
  const TestWindow& menu = Make({"editor", "Editor", 600, 400, 120, 150, true});
  // A menu that names no program, opened from the editor.
  const TestWindow& submenu = Make({nullptr, nullptr, 800, 400, 110, 140, true, [editorId](Display* d, Window w) {
                                      XSetTransientForHint(d, w, editorId);
                                    }});
  const struct {
    const char* what;
    const TestWindow* window;  // nullptr: none
    bool popup;
    const char *program, *className;
    int width, height;
  } cases[] = {
      {"the editor", &editor, false, "editor", "Editor", 300, 200},
      {"a tooltip", &tooltip, true, "", "", 100, 100},
      {"the editor's menu", &menu, true, "editor", "Editor", 120, 150},
      {"a menu opened from the editor", &submenu, true, "editor", "Editor", 110, 140},
      {"the bare desktop", nullptr, false, "", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [x, y] = c.window != nullptr ? c.window->Corner() : std::make_pair(1200, 1000);
    const std::optional<TDesktopWindow> at = windows->WindowAt(x + 20, y + 30);
    if (c.window == nullptr) {
      EXPECT_FALSE(at.has_value()) << at->program;
      continue;
    }
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->handle, c.window->Id());
    EXPECT_EQ(at->popup, c.popup);
    EXPECT_EQ(at->program, c.program);
    EXPECT_EQ(at->className, c.className);
    EXPECT_EQ(std::make_pair(at->x, at->y), std::make_pair(x, y));
    EXPECT_EQ(std::make_pair(at->width, at->height), std::make_pair(c.width, c.height));
  }
  // Popups are no windows of their own to follow.
  EXPECT_EQ(VisibleNames(), std::vector<std::string>{"editor"});
}

// What a window says of itself, the same from every question: its role,
// whether it is a dialog (transient for another window, or the first window
// type it names that is a known one is a dialog's), and whether it is this
// program's (this process, or another running the same program file, on
// this machine).
TEST_P(X11WindowsTest, WindowsSayWhatTheyAre) {
  const OtherProcess sameProgram(true), otherProgram(false);
  const long self = getpid();
  const std::string host = HostName();
  Window first = 0;
  const struct {
    const char* what;
    std::function<void(Display*, Window)> before;
    const char* role;
    bool dialog, own;
  } cases[] = {
      {"a main window", nullptr, "", false, false},
      {"one with a role", [](Display* d, Window w) { SetText(d, w, "WM_WINDOW_ROLE", "find"); }, "find", false, false},
      {"a transient one", [&](Display* d, Window w) { XSetTransientForHint(d, w, first); }, "", true, false},
      {"a dialog's type", [](Display* d, Window w) { SetTypes(d, w, {"_NET_WM_WINDOW_TYPE_DIALOG"}); }, "", true, false},
      {"an unknown type, then a normal one before the dialog's",
       [](Display* d, Window w) {
         SetTypes(d, w, {"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG"});
       },
       "", false, false},
      {"this process's", [&](Display* d, Window w) { SetProcess(d, w, self, host); }, "", false, true},
      {"this process's number on another machine", [&](Display* d, Window w) { SetProcess(d, w, self, host + "-not"); },
       "", false, false},
      {"another copy of this program's", [&](Display* d, Window w) { SetProcess(d, w, sameProgram.Pid(), host); }, "",
       false, true},
      {"another program's", [&](Display* d, Window w) { SetProcess(d, w, otherProgram.Pid(), host); }, "", false,
       false},
  };
  std::vector<const TestWindow*> made;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int column = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
    const std::string name = "kind" + std::to_string(i);
    made.push_back(&Make({name.c_str(), "Kind", 20 + 420 * column, 20 + 320 * row, 200 + 10 * static_cast<int>(i),
                          100 + 5 * static_cast<int>(i), false, cases[i].before}));
    if (i == 0) first = made.back()->Id();
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::optional<TDesktopWindow> listed = Visible(made[i]->Id());
    ASSERT_TRUE(listed.has_value());
    ASSERT_TRUE(windows->Activate(*listed));
    const auto [x, y] = made[i]->Corner();
    const std::optional<TDesktopWindow> at = windows->WindowAt(x + 5, y + 5), focused = windows->FocusedWindow();
    ASSERT_TRUE(at.has_value());
    ASSERT_TRUE(focused.has_value());
    for (const TDesktopWindow& w : {*listed, *at, *focused}) {
      EXPECT_EQ(w.handle, made[i]->Id());
      EXPECT_EQ(w.program, "kind" + std::to_string(i));
      EXPECT_EQ(w.role, cases[i].role);
      EXPECT_EQ(w.dialog, cases[i].dialog);
      EXPECT_EQ(w.own, cases[i].own);
      EXPECT_FALSE(w.popup);
      EXPECT_FALSE(w.minimised);
      EXPECT_EQ(std::make_pair(w.x, w.y), std::make_pair(x, y));
      EXPECT_EQ(std::make_pair(w.width, w.height),
                std::make_pair(200 + 10 * static_cast<int>(i), 100 + 5 * static_cast<int>(i)));
    }
  }
}

// This program's menus are its own too, also one that names nothing but the
// window it was opened from.
TEST_P(X11WindowsTest, ThisProgramsMenusAreItsOwn) {
  const long self = getpid();
  const std::string host = HostName();
  const TestWindow& main =
      Make({"kestrow", "kestrow", 100, 100, 300, 200, false, [&](Display* d, Window w) { SetProcess(d, w, self, host); }});
  const Window mainId = main.Id();
  const TestWindow& menu =
      Make({"kestrow", "kestrow", 500, 100, 120, 150, true, [&](Display* d, Window w) { SetProcess(d, w, self, host); }});
  const TestWindow& bare = Make({nullptr, nullptr, 700, 100, 120, 150, true, [&](Display* d, Window w) {
                                   XSetTransientForHint(d, w, mainId);
                                 }});
  const TestWindow& other = Make({"other", "Other", 900, 100, 120, 150, true});
  for (const auto& [window, own] : {std::pair{&main, true}, {&menu, true}, {&bare, true}, {&other, false}}) {
    const auto [x, y] = window->Corner();
    const std::optional<TDesktopWindow> at = windows->WindowAt(x + 5, y + 5);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->handle, window->Id());
    EXPECT_EQ(at->own, own) << at->program;
  }
}

// Topmost first, only what is on the screen, and each where the server
// has its client area after it moved.
TEST_P(X11WindowsTest, VisibleWindowsAreTheMappedOnesTopmostFirstWhereTheyAre) {
  TestWindow& lower = Make({"lower", "Lower", 100, 100, 300, 200});
  Make({"upper", "Upper", 200, 150, 300, 200});
  TestWindow& hidden = Make({"hidden", "Hidden", 500, 500, 100, 100});
  Make({"upper", "Upper", 220, 170, 80, 120, true});  // upper's menu, open above it: not a window of its own
  XUnmapWindow(display, hidden.Id());
  XSync(display, False);
  EXPECT_TRUE(WaitFor([&] { return VisibleNames() == std::vector<std::string>{"upper", "lower"}; }))
      << ::testing::PrintToString(VisibleNames());

  XRaiseWindow(display, lower.Id());
  XSync(display, False);
  EXPECT_TRUE(WaitFor([&] { return VisibleNames() == std::vector<std::string>{"lower", "upper"}; }))
      << ::testing::PrintToString(VisibleNames());

  const auto [x, y] = lower.Corner();
  ASSERT_TRUE(Visible(lower.Id()).has_value());
  EXPECT_EQ(std::make_pair(Visible(lower.Id())->x, Visible(lower.Id())->y), std::make_pair(x, y));
  // A manager places the frame at the position asked for; the client moves
  // by as much.
  XMoveWindow(display, lower.Id(), 400, 300);
  XSync(display, False);
  EXPECT_TRUE(WaitFor([&] { return lower.Corner() != std::make_pair(x, y); }));
  const std::optional<TDesktopWindow> moved = Visible(lower.Id());
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(std::make_pair(moved->x, moved->y), lower.Corner());
  EXPECT_EQ(std::make_pair(moved->x - x, moved->y - y), std::make_pair(300, 200));
}

// A minimised window is listed, after every shown one, where its frame
// stays; a press at its place does not go to it. Activating it shows it
// again, there, with the focus. Under a manager it is minimised as a person
// does (the manager unmaps it and says IconicState); without one, as a
// manager that went away left it (unmapped, WM_STATE still iconic), and
// activating maps it.
TEST_P(X11WindowsTest, MinimisedWindowsAreListedLastAndActivateShowsThemAgain) {
  const TestWindow& below = Make({"below", "Below", 100, 100, 400, 300});
  TestWindow& minimised = Make({"minimised", "Minimised", 200, 150, 300, 200});
  const auto corner = minimised.Corner();
  if (GetParam() == Manager::Openbox) {
    XIconifyWindow(display, minimised.Id(), DefaultScreen(display));
  } else {
    XUnmapWindow(display, minimised.Id());
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long state[2] = {IconicState, 0};
    XChangeProperty(display, minimised.Id(), wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
  }
  XSync(display, False);
  ASSERT_TRUE(WaitFor([&] {
    const std::optional<TDesktopWindow> w = Visible(minimised.Id());
    return w && w->minimised;
  }));
  const std::vector<TDesktopWindow> listed = windows->VisibleWindows();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].handle, below.Id());
  EXPECT_FALSE(listed[0].minimised);
  EXPECT_EQ(listed[1].handle, minimised.Id());
  EXPECT_EQ(std::make_pair(listed[1].x, listed[1].y), corner);
  EXPECT_EQ(std::make_pair(listed[1].width, listed[1].height), std::make_pair(300, 200));
  const std::optional<TDesktopWindow> at = windows->WindowAt(corner.first + 250, corner.second + 180);
  EXPECT_TRUE(!at || at->handle != minimised.Id());

  EXPECT_TRUE(windows->Activate(listed[1]));
  const std::optional<TDesktopWindow> shown = Visible(minimised.Id());
  ASSERT_TRUE(shown.has_value());
  EXPECT_FALSE(shown->minimised);
  EXPECT_TRUE(shown->active);
  EXPECT_EQ(std::make_pair(shown->x, shown->y), corner);
  EXPECT_EQ(windows->VisibleWindows().front().handle, minimised.Id());
  const std::optional<TDesktopWindow> now = windows->WindowAt(corner.first + 250, corner.second + 180);
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->handle, minimised.Id());

  // Shown again by someone else (a manager may animate it meanwhile): the
  // first look that finds it shown finds it where it is.
  if (GetParam() == Manager::Openbox) {
    XIconifyWindow(display, minimised.Id(), DefaultScreen(display));
    XSync(display, False);
    ASSERT_TRUE(WaitFor([&] {
      const std::optional<TDesktopWindow> w = Visible(minimised.Id());
      return w && w->minimised;
    }));
    XMapWindow(display, minimised.Id());
    XSync(display, False);
    std::optional<TDesktopWindow> back;
    ASSERT_TRUE(WaitFor([&] {
      back = Visible(minimised.Id());
      return back && !back->minimised;
    }, 3000));
    EXPECT_EQ(std::make_pair(back->x, back->y), corner);
  }
}

// The screens as the server tells them: the root window's, or where
// monitors leave part of it uncovered, only theirs.
TEST_P(X11WindowsTest, OnScreenIsOnTheServersScreens) {
  const struct {
    int x, y;
    bool on, onMonitors;
  } cases[] = {
      {0, 0, true, true},        {1279, 1023, true, true}, {1280, 10, false, false}, {10, 1024, false, false},
      {-1, 10, false, false},    {639, 511, true, true},   {100, 600, true, false},  {700, 900, true, true},
  };
  for (const auto& c : cases) EXPECT_EQ(windows->OnScreen(c.x, c.y), c.on) << c.x << "," << c.y;
  // Two monitors side by side, the left one half as high.
  const std::string xrandr = "DISPLAY=" + server->Name() + " xrandr";
  if (std::system((xrandr + " --setmonitor A 640/170x512/135+0+0 screen >/dev/null 2>&1").c_str()) != 0 ||
      std::system((xrandr + " --setmonitor B 640/170x1024/271+640+0 none >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no xrandr here";
  for (const auto& c : cases) EXPECT_EQ(windows->OnScreen(c.x, c.y), c.onMonitors) << c.x << "," << c.y;
}

// Activating a window gives it the keys: it is the focused one, and the
// only active one in the list; then the other.
TEST_P(X11WindowsTest, ActivateGivesTheWindowTheFocus) {
  const TestWindow& first = Make({"first", "First", 100, 100, 300, 200});
  const TestWindow& second = Make({"second", "Second", 500, 100, 300, 200});
  for (const TestWindow* target : {&first, &second, &first}) {
    const std::optional<TDesktopWindow> window = Visible(target->Id());
    ASSERT_TRUE(window.has_value());
    SCOPED_TRACE(window->program);
    EXPECT_TRUE(windows->Activate(*window));
    const std::optional<TDesktopWindow> focused = windows->FocusedWindow();
    ASSERT_TRUE(focused.has_value());
    EXPECT_EQ(focused->handle, target->Id());
    EXPECT_TRUE(focused->active);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    EXPECT_EQ(focus, target->Id()) << "the server's focus is on the client";
    std::vector<std::string> active;
    for (const TDesktopWindow& w : windows->VisibleWindows())
      if (w.active) active.push_back(w.program);
    EXPECT_EQ(active, std::vector<std::string>{window->program});
    EXPECT_EQ(windows->VisibleWindows().front().handle, target->Id()) << "and it is on top";
  }
}

// A window that is gone is no window, and activating it fails; windows
// made and destroyed all the while someone asks about them break nothing
// (the X library's own handler would end the program at the first error).
TEST_P(X11WindowsTest, WindowsThatVanishAreNoErrors) {
  TestWindow& gone = Make({"gone", "Gone", 100, 100, 300, 200});
  const std::optional<TDesktopWindow> before = Visible(gone.Id());
  ASSERT_TRUE(before.has_value());
  gone.Destroy();
  EXPECT_FALSE(windows->Activate(*before));
  EXPECT_FALSE(Visible(before->handle).has_value());
  EXPECT_FALSE(windows->WindowAt(before->x + 10, before->y + 10).has_value());

  std::atomic<bool> done{false}, churning{false};
  std::thread churn([&] {
    Display* other = XOpenDisplay(server->Name().c_str());
    while (!done) {
      TestWindow a(other, {"churn", "Churn", 300, 300, 200, 200});
      TestWindow b(other, {"churn", "Churn", 350, 350, 200, 200, true});
      churning = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    XCloseDisplay(other);
  });
  WaitFor([&] { return churning.load(); });
  int seen = 0;
  const auto end = Clock::now() + std::chrono::milliseconds(1500);
  while (Clock::now() < end) {
    for (const TDesktopWindow& w : windows->VisibleWindows()) seen += w.program == "churn";
    if (windows->WindowAt(400, 400)) ++seen;
    windows->FocusedWindow();
  }
  done = true;
  churn.join();
  EXPECT_GT(seen, 0) << "the windows were seen while they lived";
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11WindowsTest, ::testing::Values(Manager::Bare, Manager::Openbox),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                           return info.param == Manager::Bare ? std::string("Bare") : std::string("Openbox");
                         });

}  // namespace
}  // namespace kestrow::x11
