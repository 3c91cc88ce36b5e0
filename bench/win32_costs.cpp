// Throughput and cost of the Windows backend's own input path (low-level
// hooks and SendInput on the input thread), printed as a table; run under
// Wine or on Windows.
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

namespace {

using namespace kestrow;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto value = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7; };
  return value(kernel) + value(user);
}

// The program's thread: the engine's notifications reach it here.
void Pump(const std::function<bool()>& done, double maxSeconds) {
  const auto start = Clock::now();
  while (!done() && Seconds(start) < maxSeconds) win32::PumpOnce(20);
}

std::string WriteMacro(const std::string& name, const std::vector<TEventMsg>& events) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string file = std::string(dir) + name;
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(events.data()), static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
  return file;
}

}  // namespace

int main() {
  win32::Win32InputThread input(win32::InputPath::LowLevel);
  win32::Win32FileSystem files;
  platform::Services services;
  services.hooks = &input.Hooks();
  services.inputThread = &input;
  services.files = &files;
  platform::Install(services);
  std::printf("| what | figure |\n|---|---|\n");

  {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    StartRecording(std::string(dir) + "kestrow-burst", nullptr, nullptr);
    const auto start = Clock::now();
    std::thread sender([] {
      for (int i = 0; i < 50000; ++i) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dx = 1 - 2 * (i % 2);
        in.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &in, sizeof in);
      }
    });
    Pump([] { return EventsRecorded() >= 50000; }, 60);
    sender.join();
    const double seconds = Seconds(start);
    const int recorded = EventsRecorded();
    StopRecording();
    std::printf("| burst of 50,000 injected moves recorded | %d of 50,000 in %.2f s |\n", recorded, seconds);
  }
  {
    std::vector<TEventMsg> events(100000);
    for (std::size_t i = 0; i < events.size(); ++i)
      events[i] = {WM_MOUSEMOVE, static_cast<std::uint32_t>(20 + i % 800), static_cast<std::uint32_t>(20 + (i / 800) % 500), 0, 0};
    const std::string file = WriteMacro("kestrow-due-at-once.mcr", events);
    bool ended = false;
    const auto start = Clock::now();
    StartPlayback(file, [&] { ended = true; }, [&] { ended = true; });
    Pump([&] { return ended; }, 300);
    const double seconds = Seconds(start);
    std::printf("| 100,000 events due at once replayed | %.2f s (%.0f events/s) |\n", seconds, 100000 / seconds);
  }
  {
    const std::string file = WriteMacro("kestrow-wait.mcr", {{WM_MOUSEMOVE, 30, 30, 0, 0}, {WM_MOUSEMOVE, 31, 30, 10000, 0}});
    bool ended = false;
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    StartPlayback(file, [&] { ended = true; }, [&] { ended = true; });
    Pump([&] { return ended; }, 20);
    std::printf("| CPU time while a playback waits 10 s | %.1f ms over %.2f s |\n", (CpuSeconds() - cpu) * 1000, Seconds(start));
  }
  platform::Install({});
  return 0;
}
