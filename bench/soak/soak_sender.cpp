// Sends COUNT pointer moves through XTEST as fast as the server takes them,
// every one to a position other than the one before, then waits until the
// server has them all.
// usage: soak_sender COUNT
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 100001;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "soak_sender: cannot open the X display\n");
    return 1;
  }
  for (long i = 0; i < count; ++i) {
    // 1000 x 500 positions, walked row by row.
    XTestFakeMotionEvent(display, -1, 10 + static_cast<int>(i % 1000), 400 + static_cast<int>((i / 1000) % 500),
                         CurrentTime);
    if (i % 500 == 0) XFlush(display);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
