// A program that sends input as fast as XTEST takes it, for the recording
// tests: COUNT events at once, in threes: a move to the next place of a grid
// W places wide from (X, Y) (the i-th move goes to X + i % W, Y + i / W),
// then a press and a release of the left Shift key. It returns once the
// server has handled them all.
// usage: kestrow_x11_burst COUNT X Y W
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const long count = std::atol(argv[1]);
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), width = std::atoi(argv[4]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || count <= 0 || width <= 0) return 1;
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  for (long sent = 0; sent < count; ++sent) {
    const long i = sent / 3;
    switch (sent % 3) {
      case 0: XTestFakeMotionEvent(display, -1, static_cast<int>(x + i % width), static_cast<int>(y + i / width), 0); break;
      case 1: XTestFakeKeyEvent(display, shift, True, 0); break;
      default: XTestFakeKeyEvent(display, shift, False, 0); break;
    }
  }
  XSync(display, False);
  std::printf("%ld\n", count);
  XCloseDisplay(display);
  return 0;
}
