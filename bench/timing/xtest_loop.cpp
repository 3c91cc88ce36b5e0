// Plain XTEST players for the timing harness, without the engine.
//
// By default the relative schedule most players use: sleep the recorded gap,
// then send the next event. With --absolute the schedule of a careful
// player: every event is due at the first event's time plus its stored time
// (divided by the speed), and the loop sleeps until then with
// clock_nanosleep(TIMER_ABSTIME), so a late event never delays the next.
// usage: xtest_loop FILE.mcr [--absolute] [--speed X]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Send(Display* display, const std::vector<std::uint32_t>& event) {
  if (event[0] != 0x200) return;
  XTestFakeMotionEvent(display, -1, static_cast<int>(event[1]), static_cast<int>(event[2]), CurrentTime);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  bool absolute = false;
  double speed = 1.0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--absolute") == 0) absolute = true;
    if (std::strcmp(argv[i], "--speed") == 0 && i + 1 < argc) speed = std::atof(argv[++i]);
  }
  if (speed <= 0) return 2;
  FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) return 1;
  std::vector<std::uint32_t> record(5);
  std::vector<std::vector<std::uint32_t>> events;
  while (std::fread(record.data(), 4, 5, f) == 5) events.push_back(record);
  std::fclose(f);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || events.empty()) return 1;
  if (absolute) {
    // The extension's first use asks the server for its codes: before the
    // clock starts.
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return 1;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const long long origin = start.tv_sec * 1000000000LL + start.tv_nsec;
    for (const auto& event : events) {
      const long long due = origin + static_cast<long long>((event[3] - events[0][3]) * 1e6 / speed);
      const timespec at{static_cast<time_t>(due / 1000000000LL), static_cast<long>(due % 1000000000LL)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
      }
      Send(display, event);
    }
  } else {
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (i > 0) usleep(static_cast<useconds_t>((events[i][3] - events[i - 1][3]) * 1000 / speed));
      Send(display, events[i]);
    }
  }
  XCloseDisplay(display);
  return 0;
}
