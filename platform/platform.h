// The machine behind the logic: one set of services per process, installed by
// the program's entry (the real backend) or by a test (the simulated system)
// before any logic runs. The logic runs on the one user-interface thread; the
// input work may run on a thread of its own (input_thread.h).
//
// No operating-system header may be included here.
#pragma once

#include "platform/desktop.h"
#include "platform/desktop_windows.h"
#include "platform/directory_lookup.h"
#include "platform/file_system.h"
#include "platform/file_types.h"
#include "platform/hotkeys.h"
#include "platform/input_port.h"
#include "platform/input_thread.h"
#include "platform/path_style.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/session_window.h"

namespace kestrow::platform {

struct Services {
  // The desktop's input: observed, sent, timed.
  IInputPort* input = nullptr;
  IDesktop* desktop = nullptr;
  IEnvironment* environment = nullptr;
  IFileSystem* files = nullptr;
  IPrivateProfile* profile = nullptr;
  IDirectoryLookup* lookup = nullptr;
  IRegistry* registry = nullptr;
  IFileTypeBinding* fileTypes = nullptr;
  // Chords that reach the program anywhere on the desktop; none where the
  // machine offers no way to take them.
  IGlobalHotkeys* hotkeys = nullptr;
  // The desktop's windows, for following them; none where the input system
  // sees no windows.
  IDesktopWindows* windows = nullptr;
  // Where there are none: what the program's view knows of its own windows;
  // none where it knows nothing (no window, the command line).
  IOwnWindows* ownWindows = nullptr;
  // Where the input work runs; unset, on the program's own thread.
  IInputThread* inputThread = nullptr;
  // The session's one window, as the program's copies meet it; none where
  // the mode has no use for it.
  ISessionWindow* sessionWindow = nullptr;
  // How the paths the platform hands out (current directory, program file,
  // arguments) are spelt.
  PathStyle pathStyle = kNativePathStyle;
};

// Installs the services; pass {} to remove them.
void Install(const Services& services);
const Services& Current();

// Accessors; each throws std::logic_error when the service is not installed.
IInputPort& Input();
IDesktop& Desktop();
IEnvironment& Environment();
IFileSystem& Files();
IPrivateProfile& Profile();
IDirectoryLookup& Lookup();
IRegistry& Registry();
IFileTypeBinding& FileTypes();
// The global hotkeys, or nullptr when there are none.
IGlobalHotkeys* GlobalHotkeys();
// The desktop's windows, or nullptr when the input system sees none.
IDesktopWindows* DesktopWindows();
// What the view knows of the program's own windows, or nullptr.
IOwnWindows* OwnWindows();
// The session's window, or nullptr when there is none to meet.
ISessionWindow* SessionWindow();
// The input thread; the program's own thread where none is installed.
IInputThread& InputThread();

}  // namespace kestrow::platform
