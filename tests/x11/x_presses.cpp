// Where every mouse button press on the X server went, for the end-to-end
// tests: whatever window lies there, or none (a press is seen as the server
// processes it, from a person's device or from XTEST alike). Appends a line
// "BUTTON X Y" to FILE for each press, X and Y on the screen, each line
// written whole; the first line is "ready" once it is watching. Ends at
// SIGTERM or SIGINT.
// usage: kestrow_x11_presses FILE
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

namespace {
volatile sig_atomic_t stop = 0;
FILE* out = nullptr;

void OnStop(int) { stop = 1; }

// A device event as RECORD hands it over: the core event's 32 bytes.
void Callback(XPointer, XRecordInterceptData* d) {
  if (d->category == XRecordStartOfData) {
    std::fprintf(out, "ready\n");
    std::fflush(out);
  }
  if (d->category == XRecordFromServer && d->data != nullptr && (d->data[0] & 0x7F) == ButtonPress) {
    short x = 0, y = 0;
    std::memcpy(&x, d->data + 20, 2);
    std::memcpy(&y, d->data + 22, 2);
    std::fprintf(out, "%d %d %d\n", d->data[1], x, y);
    std::fflush(out);
  }
  XRecordFreeData(d);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  out = std::fopen(argv[1], "a");
  if (out == nullptr) return 1;
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  Display* control = XOpenDisplay(nullptr);
  Display* data = XOpenDisplay(nullptr);
  if (control == nullptr || data == nullptr) return 1;
  XRecordRange* range = XRecordAllocRange();
  range->device_events.first = ButtonPress;
  range->device_events.last = ButtonPress;
  XRecordClientSpec clients = XRecordAllClients;
  XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, &range, 1);
  XSync(control, False);
  if (XRecordEnableContextAsync(data, context, Callback, nullptr) == 0) return 1;
  XFlush(data);
  pollfd fd{ConnectionNumber(data), POLLIN, 0};
  while (!stop) {
    poll(&fd, 1, 100);
    XRecordProcessReplies(data);
  }
  return 0;
}
