// A window for end-to-end tests on X11: it takes keyboard input at a known
// place and appends every character typed into it to the file named on its
// command line, and a '|' where the Pause (Break) key went down. Given a
// second file, it also appends there a line for each key pressed in it
// other than a modifier: the modifiers held and the key, as
// "ctrl+alt+shift+p", "F9" or "a".
//
// usage: kestrow_x11_target [--at X,Y] [--size W,H] [--above] TYPED [KEYS]
//   --at, --size  where it opens and how large (600,600 and 300x150)
//   --above       always on top of the other windows (_NET_WM_STATE_ABOVE)
//
// WM_CLASS is ("kestrow-target", "KestrowTarget"), the title "Kestrow target".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* logFile = "typed.txt";
  const char* keysFile = nullptr;
  int x = 600, y = 600, width = 300, height = 150, files = 0;
  bool above = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc && std::sscanf(argv[i + 1], "%d,%d", &x, &y) == 2) {
      ++i;
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
               std::sscanf(argv[i + 1], "%d,%d", &width, &height) == 2) {
      ++i;
    } else if (std::strcmp(argv[i], "--above") == 0) {
      above = true;
    } else if (argv[i][0] != '-' && files < 2) {
      (files++ == 0 ? logFile : keysFile) = argv[i];
    } else {
      std::fprintf(stderr, "usage: %s [--at X,Y] [--size W,H] [--above] TYPED [KEYS]\n", argv[0]);
      return 2;
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 1, BlackPixel(display, screen),
                                      WhitePixel(display, screen));
  XStoreName(display, window, "Kestrow target");
  char name[] = "kestrow-target", className[] = "KestrowTarget";
  XClassHint hint{name, className};
  XSetClassHint(display, window, &hint);
  XSizeHints hints{};
  hints.flags = PPosition | USPosition;
  hints.x = x;
  hints.y = y;
  XSetWMNormalHints(display, window, &hints);
  if (above) {
    // Read by the manager when it takes the window on.
    const Atom state = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&state), 1);
  }
  XSelectInput(display, window, KeyPressMask | ButtonPressMask);
  XMapWindow(display, window);
  XMoveWindow(display, window, x, y);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ButtonPress) XSetInputFocus(display, window, RevertToParent, CurrentTime);
    if (event.type != KeyPress) continue;
    char text[8];
    KeySym keysym = 0;
    int n = XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
    if (keysym == XK_Pause || keysym == XK_Break) n = 1, text[0] = '|';
    if (FILE* f = std::fopen(logFile, "ab")) {
      std::fwrite(text, 1, static_cast<std::size_t>(n), f);
      std::fclose(f);
    }
    const KeySym key = XLookupKeysym(&event.xkey, 0);
    const char* name = XKeysymToString(key);
    if (keysFile == nullptr || IsModifierKey(key) || name == nullptr) continue;
    if (FILE* f = std::fopen(keysFile, "ab")) {
      const unsigned state = event.xkey.state;
      std::fprintf(f, "%s%s%s%s\n", (state & ControlMask) != 0 ? "ctrl+" : "", (state & Mod1Mask) != 0 ? "alt+" : "",
                   (state & ShiftMask) != 0 ? "shift+" : "", name);
      std::fclose(f);
    }
  }
}
