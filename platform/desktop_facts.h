// What the machine tells of itself, for `kestrow --doctor`: each backend
// fills in what it can find out, and the logic above (ui/doctor.h) says
// what it means and what to do about it. Plain facts, no advice.
//
// No operating-system header may be included here.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop.h"

namespace kestrow {

struct TDesktopFacts {
  enum class System { Linux, Windows };
  System system = System::Linux;

  // ---- Linux: the session and the input system chosen for it
  std::string sessionType;     // $XDG_SESSION_TYPE ("x11", "wayland", "tty"); may be empty
  std::string display;         // $DISPLAY
  std::string waylandDisplay;  // $WAYLAND_DISPLAY
  enum class BackendFrom { Session, Settings, CommandLine };
  BackendFrom backendFrom = BackendFrom::Session;
  std::string backend;          // the input system chosen: "x11", "evdev"
  std::vector<std::string> backendsBuilt;
  std::string backendFailure;   // the program's own message when it cannot start; empty: it starts

  // X11, where a display could be opened.
  bool x11Opened = false;
  bool record = false, xtest = false, xinput2 = false;

  // The kernel's devices. The problems are the program's own messages with
  // their fix (empty: none).
  bool kernelProbed = false;
  std::string playProblem;    // /dev/uinput
  std::string recordProblem;  // the input devices (and /dev/uinput)
  int inputDevices = 0, readableInputDevices = 0;
  std::string udevRule;  // where Kestrow's udev rule is installed; empty: nowhere
  bool inputGroupExists = false;
  bool inInputGroup = false;          // this login has the group
  bool inputGroupAfterLogin = false;  // the group lists the person, this login does not have it yet
  std::string userName;

  // The screen the input system addresses, {0, 0} where it cannot tell.
  TPoint screen{0, 0};
  enum class ScreenFrom { Unknown, Display, Settings, CommandLine };
  ScreenFrom screenFrom = ScreenFrom::Unknown;
  TPoint settingsScreen{0, 0};  // [Input] Screen, where the settings file gives it
  // A Wayland session's compositor: its outputs' joint size (from 0,0) and
  // how many there are, as the window's toolkit has them; {0, 0}: it was
  // not asked, or did not answer.
  TPoint compositorScreen{0, 0};
  int compositorOutputs = 0;

  // ---- Windows: the hooks the system grants this program
  bool onWine = false;
  bool journalRecord = false, journalPlayback = false;
  bool lowLevelKeyboard = false, lowLevelMouse = false;

  // ---- Both: the global hotkeys
  enum class Hotkeys {
    None,     // no way to take them here
    Grabbed,  // the system gives a chord to one program: another may hold it
    Read,     // read from the devices: nothing can hold a chord, and it also reaches the focused window
  };
  Hotkeys hotkeys = Hotkeys::None;

  // The notification area: whether this machine can tell, and whether there is one.
  bool trayKnown = false, tray = false;
};

}  // namespace kestrow
