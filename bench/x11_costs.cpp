// Throughput and cost of the X11 backend on a real X server, printed as a
// table: a burst of XTEST input recorded, events replayed that are all due at
// once, the CPU a playback uses while it waits, a recording's memory, and
// what the questions about the desktop's windows cost (asked at every key
// and button a recording sees, and before every press a playback that
// follows windows sends).
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/keys.h"
#include "engine/journal.h"
#include "platform/platform.h"
#include "platform/linux/linux_app.h"
#include "platform/x11/x11_input.h"
#include "platform/x11/x11_windows.h"

// Last: Xlib's macros (None, ...) clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace kestrow;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

void Pump(posix::IInputSystem& input, const std::function<bool()>& done, double maxSeconds) {
  std::vector<pollfd> fds;
  for (int fd : input.FileDescriptors()) fds.push_back({fd, POLLIN, 0});
  const auto start = Clock::now();
  while (!done() && Seconds(start) < maxSeconds) {
    poll(fds.data(), fds.size(), 50);
    input.Process();
  }
}

std::string WriteMacro(const std::string& name, const std::vector<TEventMsg>& events) {
  const std::string file = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(events.data()), static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
  return file;
}

// The time of one call of `ask`, in microseconds: the median over 20
// batches of `calls` / 20 (the machine may be busy with other work now and
// then).
double MicrosPerCall(int calls, const std::function<void()>& ask) {
  ask();  // what is looked up once is looked up before
  std::vector<double> batches;
  for (int b = 0; b < 20; ++b) {
    const auto start = Clock::now();
    for (int i = 0; i < calls / 20; ++i) ask();
    batches.push_back(Seconds(start) * 1e6 / (calls / 20));
  }
  std::sort(batches.begin(), batches.end());
  return batches[batches.size() / 2];
}

// A desktop of `shown` windows of other programs (each with a role and a
// program's process), a dialog, one minimised and some hidden ones, made on
// a connection of their own, the focus on one of them; the window asked
// for is the topmost.
void WindowQuestions(int shown) {
  Display* maker = XOpenDisplay(nullptr);
  const Window root = DefaultRootWindow(maker);
  std::vector<Window> made;
  auto make = [&](int i, bool map) {
    const Window w = XCreateSimpleWindow(maker, root, 20 + 30 * (i % 20), 20 + 25 * (i % 30), 300, 200, 0, 0,
                                         WhitePixel(maker, DefaultScreen(maker)));
    std::string name = "bench" + std::to_string(i), className = "Bench";
    XClassHint hint{name.data(), className.data()};
    XSetClassHint(maker, w, &hint);
    const std::string role = "role" + std::to_string(i);
    XChangeProperty(maker, w, XInternAtom(maker, "WM_WINDOW_ROLE", False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(role.data()), static_cast<int>(role.size()));
    const long pid = 1;
    XChangeProperty(maker, w, XInternAtom(maker, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (map) XMapWindow(maker, w);
    made.push_back(w);
    return w;
  };
  for (int i = 0; i < shown; ++i) make(i, true);
  const Window dialog = make(shown, true);
  XSetTransientForHint(maker, dialog, made.front());
  const Window minimised = make(shown + 1, true);
  for (int i = 0; i < 5; ++i) make(shown + 2 + i, false);  // withdrawn: a program's hidden windows
  XSync(maker, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the manager frames them
  XIconifyWindow(maker, minimised, DefaultScreen(maker));
  XSetInputFocus(maker, made[static_cast<std::size_t>(shown - 1)], RevertToParent, CurrentTime);
  XSync(maker, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  x11::X11DesktopWindows windows;
  const std::vector<TDesktopWindow> all = windows.VisibleWindows();
  const TDesktopWindow& top = all.front();
  const int calls = 2000;
  const double at = MicrosPerCall(calls, [&] { windows.WindowAt(top.x + 10, top.y + 10); });
  const double focused = MicrosPerCall(calls, [&] { windows.FocusedWindow(); });
  const double visible = MicrosPerCall(calls / 4, [&] { windows.VisibleWindows(); });
  const double onScreen = MicrosPerCall(calls, [&] { windows.OnScreen(top.x + 10, top.y + 10); });
  const double roundTrip = MicrosPerCall(calls, [&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(maker, &focus, &revert);
  });
  std::printf("| one round trip to the server, for scale | %.0f µs |\n", roundTrip);
  std::printf("| WindowAt (every button press and wheel recorded) | %.0f µs (%.1f round trips) |\n", at, at / roundTrip);
  std::printf("| FocusedWindow (every key press recorded) | %.0f µs (%.1f round trips) |\n", focused,
              focused / roundTrip);
  std::printf("| VisibleWindows, %zu windows listed of %zu made | %.0f µs (%.1f round trips) |\n", all.size(),
              made.size(), visible, visible / roundTrip);
  std::printf("| OnScreen | %.0f µs (%.1f round trips) |\n", onScreen, onScreen / roundTrip);
  for (Window w : made) XDestroyWindow(maker, w);
  XCloseDisplay(maker);
}

}  // namespace

int main() {
  posix::LinuxApp app(posix::LinuxApp::Mode::Input);
  if (!app.Ready()) {
    std::fprintf(stderr, "x11_costs: %s\n", app.Failure().c_str());
    return 1;
  }
  posix::IInputSystem& input = app.Input();
  std::printf("| what | figure |\n|---|---|\n");

  // A burst of 50,000 XTEST moves, sent from another connection as fast as
  // the server takes them.
  {
    const long before = PeakKilobytes();
    const std::string file = (std::filesystem::temp_directory_path() / "kestrow-burst").string();
    const auto recording = StartRecording(file, nullptr, nullptr);
    const long afterStart = PeakKilobytes();
    Display* sender = XOpenDisplay(nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < 50000; ++i) {
      XTestFakeMotionEvent(sender, -1, 10 + i % 1000, 10 + (i / 1000) % 500, CurrentTime);
      if (i % 500 == 0) XFlush(sender);
    }
    XSync(sender, False);
    Pump(input, [&] { return recording->EventsRecorded() >= 50000; }, 30);
    const double seconds = Seconds(start);
    const int recorded = recording->EventsRecorded();
    StopRecording(*recording);
    XCloseDisplay(sender);
    std::printf("| burst of 50,000 XTEST moves recorded | %d of 50,000 in %.2f s (%.0f events/s) |\n", recorded, seconds,
                recorded / seconds);
    std::printf("| peak memory added by a recording | %ld KiB (the fixed 2,000,020-byte buffer; %ld KiB more after the burst) |\n",
                afterStart - before, PeakKilobytes() - afterStart);
  }

  // 100,000 events all due at once.
  {
    std::vector<TEventMsg> events(100000);
    for (std::size_t i = 0; i < events.size(); ++i)
      events[i] = {wm::MouseMove, static_cast<std::uint32_t>(20 + i % 800), static_cast<std::uint32_t>(20 + (i / 800) % 500), 0, 0};
    const std::string file = WriteMacro("kestrow-due-at-once.mcr", events);
    bool ended = false;
    const auto start = Clock::now();
    const auto playback = StartPlayback(file, [&] { ended = true; }, [&] { ended = true; });
    Pump(input, [&] { return ended; }, 120);
    const double seconds = Seconds(start);
    std::printf("| 100,000 events due at once replayed | %.2f s (%.0f events/s) |\n", seconds, 100000 / seconds);
  }

  // CPU used while a playback waits 10 seconds for its next event.
  {
    const std::string file = WriteMacro("kestrow-wait.mcr", {{wm::MouseMove, 30, 30, 0, 0}, {wm::MouseMove, 31, 30, 10000, 0}});
    bool ended = false;
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    const auto playback = StartPlayback(file, [&] { ended = true; }, [&] { ended = true; });
    Pump(input, [&] { return ended; }, 20);
    std::printf("| CPU time while a playback waits 10 s | %.1f ms over %.2f s |\n", (CpuSeconds() - cpu) * 1000, Seconds(start));
  }

  WindowQuestions(20);
  return 0;
}
