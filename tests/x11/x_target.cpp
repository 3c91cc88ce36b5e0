// A window for end-to-end tests on X11: it takes keyboard input at a known
// place and appends every character typed into it to the file named on its
// command line, and a '|' where the Pause (Break) key went down. Given a
// second file, it also appends there a line for each key pressed in it
// other than a modifier: the modifiers held and the key, as
// "ctrl+alt+shift+p", "F9" or "a".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>

int main(int argc, char** argv) {
  const char* logFile = argc > 1 ? argv[1] : "typed.txt";
  const char* keysFile = argc > 2 ? argv[2] : nullptr;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 600, 600, 300, 150, 1,
                                      BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, "Kestrow target");
  XSizeHints hints{};
  hints.flags = PPosition | USPosition;
  hints.x = 600;
  hints.y = 600;
  XSetWMNormalHints(display, window, &hints);
  XSelectInput(display, window, KeyPressMask | ButtonPressMask);
  XMapWindow(display, window);
  XMoveWindow(display, window, 600, 600);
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
