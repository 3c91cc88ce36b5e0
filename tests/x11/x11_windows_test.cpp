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

// A window of another program, on a connection of its own.
struct TestWindowPlan {
  const char* program;  // nullptr: no WM_CLASS
  const char* className;
  int x, y, width, height;
  bool overrideRedirect = false;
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
    XMapWindow(display, window_);
    XSync(display, False);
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

// A press goes to the client under it: its WM_CLASS and corner are the
// window's; the bare desktop and the windows that name no program (menus,
// tooltips) are no window.
TEST_P(X11WindowsTest, WindowAtNamesTheClientUnderThePoint) {
  const TestWindow& editor = Make({"editor", "Editor", 100, 100, 300, 200});
  Make({nullptr, nullptr, 600, 100, 100, 100, true});          // a tooltip
  // A program's own menu: it has the program's WM_CLASS, yet it is no window
  // of its own (the click follows the window it was opened from).
  Make({"editor", "Editor", 600, 400, 120, 150, true});
  const struct {
    int x, y;
    Window expected;  // 0: none
  } cases[] = {
      {editor.Corner().first + 20, editor.Corner().second + 30, editor.Id()},
      {650, 150, 0},
      {650, 450, 0},
      {1200, 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const std::optional<TDesktopWindow> at = windows->WindowAt(c.x, c.y);
    if (c.expected == 0) {
      EXPECT_FALSE(at.has_value()) << at->program;
      continue;
    }
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->handle, c.expected);
    EXPECT_EQ(at->program, "editor");
    EXPECT_EQ(at->className, "Editor");
    EXPECT_EQ(std::make_pair(at->x, at->y), editor.Corner());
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
