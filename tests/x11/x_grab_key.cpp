// Another client that holds a key chord: grabs Ctrl+Alt+Shift+<key> (P by
// default) on the root window, with and without the lock modifiers, prints
// "grabbed" and keeps it until killed. For the end-to-end tests of a hotkey
// another program holds.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const KeySym sym = XStringToKeysym(argc > 1 ? argv[1] : "p");
  const KeyCode code = XKeysymToKeycode(display, sym);
  const unsigned chord = ControlMask | Mod1Mask | ShiftMask;
  for (unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
    XGrabKey(display, code, chord | locks, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  std::puts("grabbed");
  std::fflush(stdout);
  for (;;) pause();
}
