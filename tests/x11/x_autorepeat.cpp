// The keyboard's auto-repeat as a person sets it (what xset r does), for
// the end-to-end tests:
//   kestrow_x11_autorepeat on | off      the server's auto-repeat on or off
//   kestrow_x11_autorepeat rate DELAY N  after DELAY ms, N repeats a second
//   kestrow_x11_autorepeat query KEYCODE "on" or "off": whether that key
//                                        repeats (both settings on)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const char* what = argv[1];
  if (std::strcmp(what, "on") == 0) {
    XAutoRepeatOn(display);
  } else if (std::strcmp(what, "off") == 0) {
    XAutoRepeatOff(display);
  } else if (std::strcmp(what, "rate") == 0 && argc == 4) {
    const int delay = std::atoi(argv[2]), rate = std::atoi(argv[3]);
    if (delay <= 0 || rate <= 0) return 2;
    XkbSetAutoRepeatRate(display, XkbUseCoreKbd, static_cast<unsigned>(delay), static_cast<unsigned>(1000 / rate));
  } else if (std::strcmp(what, "query") == 0 && argc == 3) {
    const int keycode = std::atoi(argv[2]);
    if (keycode < 8 || keycode > 255) return 2;
    XKeyboardState state{};
    XGetKeyboardControl(display, &state);
    const bool repeats = state.global_auto_repeat == AutoRepeatModeOn &&
                         (state.auto_repeats[keycode / 8] & (1 << (keycode % 8))) != 0;
    std::puts(repeats ? "on" : "off");
  } else {
    return 2;
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
