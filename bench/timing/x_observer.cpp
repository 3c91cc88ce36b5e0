// An independent observer for the timing harness: prints every pointer
// motion the X server processes, "x y server-milliseconds" (the server's
// own time stamp: RECORD hands its data over in batches, so the time of
// arrival here would say more about RECORD than about the player), until it
// has seen `count` distinct positions, `seconds` have passed or it is told
// to stop (SIGTERM, SIGINT), and then prints what it has.
// usage: x_observer COUNT SECONDS
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace {
std::set<std::pair<int, int>> seen;
volatile sig_atomic_t stop = 0;

void OnStop(int) { stop = 1; }

long long NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

void Callback(XPointer, XRecordInterceptData* d) {
  if (d->category == XRecordFromServer && (d->data[0] & 0x7F) == MotionNotify) {
    short x, y;
    unsigned time;
    std::memcpy(&time, d->data + 4, 4);
    std::memcpy(&x, d->data + 20, 2);
    std::memcpy(&y, d->data + 22, 2);
    if (seen.insert({x, y}).second) std::printf("%d %d %u\n", x, y, time);
  }
  XRecordFreeData(d);
}
}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
  const long long seconds = argc > 2 ? std::atoll(argv[2]) : 180;
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  Display* control = XOpenDisplay(nullptr);
  Display* data = XOpenDisplay(nullptr);
  if (control == nullptr || data == nullptr) return 1;
  XRecordRange* range = XRecordAllocRange();
  range->device_events.first = MotionNotify;
  range->device_events.last = MotionNotify;
  XRecordClientSpec clients = XRecordAllClients;
  XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
  XSync(control, False);
  XRecordEnableContextAsync(data, context, Callback, nullptr);
  XFlush(data);
  std::fprintf(stderr, "observing\n");
  const long long end = NowMicros() + seconds * 1000000LL;
  pollfd fd{ConnectionNumber(data), POLLIN, 0};
  while (seen.size() < count && NowMicros() < end && !stop) {
    poll(&fd, 1, 100);
    XRecordProcessReplies(data);
  }
  std::fflush(stdout);
  return 0;
}
