// The soak's independent observer: a RECORD client of its own that prints
// every key, button and pointer event the X server processes, one line each,
//   TYPE DETAIL X Y SERVER-MS
// (TYPE is the core event type: 2 key press, 3 key release, 4 button press,
// 5 button release, 6 motion; DETAIL the key code or button; X Y the
// pointer's position on the root window), until SIGTERM or SIGINT.
// The time is the server's own stamp: RECORD hands its data over in
// batches, so the time of arrival here would say little.
// usage: soak_observer
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <poll.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) { stopRequested = 1; }

void Callback(XPointer, XRecordInterceptData* d) {
  if (d->category == XRecordFromServer && d->data_len >= 8) {
    const int type = d->data[0] & 0x7F;
    if (type >= KeyPress && type <= MotionNotify) {
      const unsigned detail = d->data[1];
      unsigned time;
      short x, y;
      std::memcpy(&time, d->data + 4, 4);
      std::memcpy(&x, d->data + 20, 2);
      std::memcpy(&y, d->data + 22, 2);
      std::printf("%d %u %d %d %u\n", type, detail, x, y, time);
    }
  }
  XRecordFreeData(d);
}

}  // namespace

int main() {
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  Display* control = XOpenDisplay(nullptr);
  Display* data = XOpenDisplay(nullptr);
  if (control == nullptr || data == nullptr) {
    std::fprintf(stderr, "soak_observer: cannot open the X display\n");
    return 1;
  }
  int major = 0, minor = 0;
  if (!XRecordQueryVersion(control, &major, &minor)) {
    std::fprintf(stderr, "soak_observer: no RECORD extension\n");
    return 1;
  }
  XRecordRange* range = XRecordAllocRange();
  range->device_events.first = KeyPress;
  range->device_events.last = MotionNotify;
  XRecordClientSpec clients = XRecordAllClients;
  XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
  XSync(control, False);
  if (!XRecordEnableContextAsync(data, context, Callback, nullptr)) {
    std::fprintf(stderr, "soak_observer: cannot enable the RECORD context\n");
    return 1;
  }
  XFlush(data);
  std::fprintf(stderr, "observing\n");
  pollfd fd{ConnectionNumber(data), POLLIN, 0};
  while (!stopRequested) {
    poll(&fd, 1, 100);
    XRecordProcessReplies(data);
    std::fflush(stdout);
  }
  XRecordDisableContext(control, context);
  XRecordFreeContext(control, context);
  XSync(control, False);
  std::fflush(stdout);
  return 0;
}
