// Throughput and cost of the Windows backend's own input port (low-level
// hooks and SendInput on the input thread) and of its questions about the
// desktop's windows, printed as a table; run under Wine or on Windows.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/journal.h"
#include "platform/platform.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_input_thread.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_windows.h"

namespace {

using namespace kestrow;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Adds kernel and user time over all threads of the process. FILETIME counts 100-nanosecond units
// in two 32-bit halves, so dividing by 1e7 gives seconds: 25,000,000 units are 2.5 s.
double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto value = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7; };
  return value(kernel) + value(user);
}

// The program's thread: the engine's notifications reach it here.
void Pump(const std::function<bool()>& done, double maxSeconds) {
  // A time limit ends the wait just as `done` does and the caller isn't told which it was, so the
  // rows that could fall short print the count they reached.
  const auto start = Clock::now();
  while (!done() && Seconds(start) < maxSeconds) win32::PumpOnce(20);
}

// Writes the events' memory as it stands, so the layout of TEventMsg is the file's format.
std::string WriteMacro(const std::string& name, const std::vector<TEventMsg>& events) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string file = std::string(dir) + name;
  // The unnamed stream closes at the end of this statement, so the file is complete before a
  // playback opens it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(events.data()), static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
  return file;
}

}  // namespace

// usage: win32_costs.exe [windows]   (windows: only the questions about the
// desktop's windows)
int main(int argc, char** argv) {
  const bool inputPath = !(argc > 1 && std::string(argv[1]) == "windows");
  win32::Win32InputThread input(win32::InputPath::LowLevel);
  win32::Win32FileSystem files;
  // The services hold plain addresses of `input` and `files`, which must outlive their
  // installation.
  platform::Services services;
  services.input = &input.Port();
  services.inputThread = &input;
  services.files = &files;
  platform::Install(services);
  std::printf("| what | figure |\n|---|---|\n");

  // Each measurement has a block of its own, so its recording or playback is gone before the next
  // one starts.
  if (inputPath) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    auto recording = StartRecording(std::string(dir) + "kestrow-burst", nullptr, nullptr);
    const auto start = Clock::now();
    // The moves come from a second thread because this one has to pump messages meanwhile.
    std::thread sender([] {
      for (int i = 0; i < 50000; ++i) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        // Relative steps of +1 for even and -1 for odd `i`: the pointer swings in place instead of
        // travelling to the desktop's edge, where further moves would change nothing.
        in.mi.dx = 1 - 2 * (i % 2);
        in.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &in, sizeof in);
      }
    });
    Pump([&] { return recording->EventsRecorded() >= 50000; }, 60);
    sender.join();
    const double seconds = Seconds(start);
    const int recorded = recording->EventsRecorded();
    StopRecording(*recording);
    std::printf("| burst of 50,000 injected moves recorded | %d of 50,000 in %.2f s |\n", recorded, seconds);
  }
  if (inputPath) {
    std::vector<TEventMsg> events(100000);
    // Walks rows of 800 positions, so each event differs in place from the one before: i = 799
    // gives (819, 20), i = 800 gives (20, 21). Every time is 0, which makes them all due at once.
    for (std::size_t i = 0; i < events.size(); ++i)
      events[i] = {WM_MOUSEMOVE, static_cast<std::uint32_t>(20 + i % 800), static_cast<std::uint32_t>(20 + (i / 800) % 500), 0, 0};
    const std::string file = WriteMacro("kestrow-due-at-once.mcr", events);
    // Either callback ends the wait. Both write to `ended` by reference, so it is declared before
    // `playback` and outlives it.
    bool ended = false;
    const auto start = Clock::now();
    auto playback = StartPlayback(file, [&] { ended = true; }, [&] { ended = true; });
    Pump([&] { return ended; }, 300);
    const double seconds = Seconds(start);
    std::printf("| 100,000 events due at once replayed | %.2f s (%.0f events/s) |\n", seconds, 100000 / seconds);
  }
  if (inputPath) {
    // The second event is due 10,000 ms after the first; the 20 s limit below leaves room for that
    // wait.
    const std::string file = WriteMacro("kestrow-wait.mcr", {{WM_MOUSEMOVE, 30, 30, 0, 0}, {WM_MOUSEMOVE, 31, 30, 10000, 0}});
    bool ended = false;
    // Taken before the playback starts, so the figure also holds the loading of the file and this
    // thread's own pumping.
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    auto playback = StartPlayback(file, [&] { ended = true; }, [&] { ended = true; });
    Pump([&] { return ended; }, 20);
    std::printf("| CPU time while a playback waits 10 s | %.1f ms over %.2f s |\n", (CpuSeconds() - cpu) * 1000, Seconds(start));
  }
  {
    // What a recording asks of the desktop's windows at every key and
    // button (the focused window, the window under a press) and a playback
    // that follows windows at every look, timed on the input thread, where
    // the hooks run; twenty windows shown.
    win32::Win32DesktopWindows windows;
    std::vector<HWND> shown;
    // These windows belong to this thread: it must pump their messages, and only it can destroy
    // them.
    for (int i = 0; i < 20; ++i)
      shown.push_back(CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40 + 20 * i, 40 + 15 * i,
                                      300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
    SetForegroundWindow(shown.back());
    // Pumps for half a second so that the windows are drawn and the change of foreground has
    // settled before anything is timed.
    const auto settle = Clock::now();
    Pump([&] { return Seconds(settle) > 0.5; }, 1);
    RECT r{};
    GetWindowRect(shown.back(), &r);
    // The centre of the last window, a point inside it for the position queries: placed at (420,
    // 325) with size 300 x 200, it gives (570, 425).
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    // Runs the query 1000 times within a single Call, with the clock read inside, so the hand-over
    // between threads isn't counted. A total of 0.05 s gives 50 us per query. `us` is written
    // through a reference, which relies on Call returning only after the function has run.
    const auto perCall = [&](const std::function<void()>& query) {
      double us = 0;
      input.Call([&] {
        const auto start = Clock::now();
        for (int i = 0; i < 1000; ++i) query();
        us = Seconds(start) * 1e6 / 1000;
      });
      return us;
    };
    std::printf("| FocusedWindow on the input thread | %.0f us |\n", perCall([&] { windows.FocusedWindow(); }));
    std::printf("| WindowAt on the input thread | %.0f us |\n", perCall([&] { windows.WindowAt(x, y); }));
    const std::size_t listed = windows.VisibleWindows().size();
    std::printf("| VisibleWindows on the input thread, %zu windows | %.0f us |\n", listed,
                perCall([&] { windows.VisibleWindows(); }));
    std::printf("| OnScreen on the input thread | %.1f us |\n", perCall([&] { windows.OnScreen(x, y); }));

    // A burst of injected keys into the focused window, another program's
    // (a recording leaves out what goes to its own: the test calculator
    // beside this program), recorded with and without the desktop's
    // windows: the queries' share of each key.
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    char self[MAX_PATH];
    std::string calc(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
    // Keeps the directory with its separator. With no separator found, npos + 1 wraps to 0 and the
    // bare file name is left.
    calc = calc.substr(0, calc.find_last_of("\\/") + 1) + "calc_window.exe";
    // The quotes keep paths with spaces together as one argument each.
    std::string command = "\"" + calc + "\" \"" + std::string(dir) + "kestrow-bench-calc.txt\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Stays null if the program can't be started or shows no window within 20 s; the key
    // measurements are then left out.
    HWND target = nullptr;
    if (CreateProcessA(calc.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      CloseHandle(process.hThread);
      Pump([&] { return (target = FindWindowA("KestrowCalc", nullptr)) != nullptr; }, 20);
    }
    if (target != nullptr) {
      SetForegroundWindow(target);
      const auto focus = Clock::now();
      Pump([&] { return Seconds(focus) > 0.5; }, 1);
    }
    for (const bool seen : {false, true}) {
      if (target == nullptr) break;
      // A copy, so that `services` itself stays without `windows` and can be put back after the
      // loop.
      platform::Services recording = services;
      if (seen) recording.windows = &windows;
      platform::Install(recording);
      auto keys = StartRecording(std::string(dir) + "kestrow-keys", nullptr, nullptr);
      const auto start = Clock::now();
      std::thread sender([] {
        for (int i = 0; i < 5000; ++i) {
          // Key down and key up go in one SendInput call, which keeps other input from coming
          // between them; 5,000 pairs make the 10,000 events waited for.
          INPUT in[2]{};
          for (INPUT& key : in) {
            key.type = INPUT_KEYBOARD;
            key.ki.wVk = 'K';
          }
          in[1].ki.dwFlags = KEYEVENTF_KEYUP;
          SendInput(2, in, sizeof(INPUT));
        }
      });
      Pump([&] { return keys->EventsRecorded() >= 10000; }, 60);
      sender.join();
      const double seconds = Seconds(start);
      const int recorded = keys->EventsRecorded();
      StopRecording(*keys);
      // The last figure is per press, down and up together: 1.5 s in all would be 300 us.
      std::printf("| 5,000 injected key presses into another program's window recorded, %s | %d of 10,000 events "
                  "in %.2f s (%.0f us a press) |\n",
                  seen ? "the focused window asked at each" : "no windows seen", recorded, seconds, seconds * 1e6 / 5000);
    }
    // `windows` ends with this block, so the installed services must stop pointing to it first.
    platform::Install(services);
    // The structure was zeroed, so the handle is null when no process was started.
    if (process.hProcess != nullptr) {
      TerminateProcess(process.hProcess, 0);
      CloseHandle(process.hProcess);
    }
    for (HWND hwnd : shown) DestroyWindow(hwnd);
  }
  // Clears the services while the input thread and file system they point to still exist.
  platform::Install({});
  return 0;
}
