#include "platform/x11/x11_probe.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

#include <string>

namespace kestrow::x11 {

DisplayFacts ProbeDisplay() {
  DisplayFacts facts;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return facts;
  facts.opened = true;
  int major = 0, minor = 0, event = 0, error = 0, opcode = 0;
  // Asked by name first: the libraries' own queries complain on standard
  // error of an extension the server lacks.
  facts.record = XQueryExtension(display, "RECORD", &opcode, &event, &error) &&
                 XRecordQueryVersion(display, &major, &minor) != 0;
  facts.xtest = XQueryExtension(display, "XTEST", &opcode, &event, &error) &&
                XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
  if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
    major = 2;
    minor = 0;
    facts.xinput2 = XIQueryVersion(display, &major, &minor) == Success;
  }
  const int screen = DefaultScreen(display);
  facts.screen = {DisplayWidth(display, screen), DisplayHeight(display, screen)};
  // The system tray protocol: the notification area owns this selection.
  const std::string tray = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  facts.tray = XGetSelectionOwner(display, XInternAtom(display, tray.c_str(), False)) != None;
  XCloseDisplay(display);
  return facts;
}

}  // namespace kestrow::x11
