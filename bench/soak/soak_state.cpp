// What the X server holds down right now: prints one line,
//   SERVER-MS keys=K,K,...|none buttons=B,...|none
// with the server's clock (read through a property change on a window of
// our own), every key code XQueryKeymap reports down and every button of the
// client pointer XIQueryPointer reports down.
// usage: soak_state
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdio>
#include <string>

namespace {

std::string List(const std::string& items) { return items.empty() ? "none" : items; }

void Append(std::string& items, int value) {
  if (!items.empty()) items += ',';
  items += std::to_string(value);
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "soak_state: cannot open the X display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const Window window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  const Atom atom = XInternAtom(display, "SOAK_TIME", False);
  XChangeProperty(display, window, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(display, window, PropertyChangeMask, &event);
  const unsigned long time = event.xproperty.time;

  char keymap[32];
  XQueryKeymap(display, keymap);
  std::string keys;
  for (int code = 0; code < 256; ++code)
    if (keymap[code / 8] & (1 << (code % 8))) Append(keys, code);

  std::string buttons;
  int opcode = 0, firstEvent = 0, firstError = 0, major = 2, minor = 0;
  if (XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) &&
      XIQueryVersion(display, &major, &minor) == Success) {
    int pointer = 0;
    XIGetClientPointer(display, None, &pointer);
    Window rootReturn, child;
    double rootX, rootY, winX, winY;
    XIButtonState state{};
    XIModifierState mods{};
    XIGroupState group{};
    if (XIQueryPointer(display, pointer, root, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &state, &mods,
                       &group)) {
      for (int button = 1; button < state.mask_len * 8; ++button)
        if (state.mask[button / 8] & (1 << (button % 8))) Append(buttons, button);
      XFree(state.mask);
    }
  } else {
    Window rootReturn, child;
    int rootX, rootY, winX, winY;
    unsigned mask = 0;
    XQueryPointer(display, root, &rootReturn, &child, &rootX, &rootY, &winX, &winY, &mask);
    for (int button = 1; button <= 5; ++button)
      if (mask & (Button1Mask << (button - 1))) Append(buttons, button);
  }
  std::printf("%lu keys=%s buttons=%s\n", time, List(keys).c_str(), List(buttons).c_str());
  XCloseDisplay(display);
  return 0;
}
