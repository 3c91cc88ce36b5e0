/*
 * Gathers every fact once, in the constructor, and Facts() then hands out the stored result. The
 * machine is built first, in Doctor mode, which carries on without an input system, so the code
 * after it must cope with none. The options give the input system's name and the screen, each with
 * where it came from. The X11 probe runs after that because an opened display's screen replaces
 * the one from the options.
 */
#include "platform/linux/doctor_probe.h"

#include <cstdlib>

#ifdef KESTROW_INPUT_X11
#include "platform/x11/x11_probe.h"
#endif
#ifdef KESTROW_INPUT_EVDEV
#include "platform/evdev/evdev_probe.h"
#endif

namespace kestrow::posix {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

DesktopProbe::DesktopProbe(const InputOptions& options, bool backendOnCommandLine, bool screenOnCommandLine)
    : app_(LinuxApp::Mode::Doctor, options) {
  TDesktopFacts& f = facts_;
  f.system = TDesktopFacts::System::Linux;
  f.sessionType = Variable("XDG_SESSION_TYPE");
  f.display = Variable("DISPLAY");
  f.waylandDisplay = Variable("WAYLAND_DISPLAY");
  f.backend = InputSystemNameFor(options);
  // An empty name wins over the flag: the session chose. With "evdev" named and
  // backendOnCommandLine false, the source is Settings.
  f.backendFrom = options.backend.empty() ? TDesktopFacts::BackendFrom::Session
                  : backendOnCommandLine  ? TDesktopFacts::BackendFrom::CommandLine
                                          : TDesktopFacts::BackendFrom::Settings;
  f.backendsBuilt = InputSystemNames();
  f.backendFailure = app_.Failure();
  // A width of 0, the default in InputOptions, means no size was given.
  if (options.screen.x > 0) {
    f.screen = options.screen;
    f.screenFrom = screenOnCommandLine ? TDesktopFacts::ScreenFrom::CommandLine : TDesktopFacts::ScreenFrom::Settings;
    // Kept apart because the display's size may replace f.screen below.
    if (!screenOnCommandLine) f.settingsScreen = options.screen;
  }
  // Input() dereferences a pointer that is null without an input system, so HasInput() must come
  // first.
  if (app_.HasInput() && app_.Input().GlobalHotkeys() != nullptr)
    f.hotkeys = app_.Input().ThroughX() ? TDesktopFacts::Hotkeys::Grabbed : TDesktopFacts::Hotkeys::Read;

#ifdef KESTROW_INPUT_X11
  // With DISPLAY set, WAYLAND_DISPLAY empty and "evdev" chosen, the display is still probed, but
  // only for the tray.
  if (f.backend == "x11" || (f.waylandDisplay.empty() && !f.display.empty())) {
    const x11::DisplayFacts x = x11::ProbeDisplay();
    if (f.backend == "x11") {
      f.x11Opened = x.opened;
      f.record = x.record;
      f.xtest = x.xtest;
      f.xinput2 = x.xinput2;
      // The X11 input system addresses the X server's screen, whatever
      // --screen or the settings say.
      if (x.opened) {
        f.screen = x.screen;
        f.screenFrom = TDesktopFacts::ScreenFrom::Display;
      }
    }
    // The X notification area is the desktop's only in an X11 session.
    if (x.opened && f.waylandDisplay.empty()) {
      f.trayKnown = true;
      f.tray = x.tray;
    }
  }
#endif
#ifdef KESTROW_INPUT_EVDEV
  if (f.backend == "evdev") evdev::ProbeKernelInput(f);
#endif
}

}  // namespace kestrow::posix
