// The desktop and the process around the program's window.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrow {

struct TPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// One output of the desktop (a monitor), in the desktop's logical pixels.
struct TScreenArea {
  std::string name;  // the compositor's name of it ("DP-1"); may be empty
  TPoint origin, size;
  friend bool operator==(const TScreenArea&, const TScreenArea&) = default;
};

class IDesktop {
 public:
  virtual ~IDesktop() = default;

  // Width and height of the whole virtual screen (all monitors together).
  virtual TPoint VirtualScreenSize() = 0;
  // Moves the mouse pointer to a screen position.
  virtual void SetCursorPos(TPoint position) = 0;
  // Shows or hides the program's main window (hidden: no window at all, no
  // taskbar button).
  virtual void SetMainWindowVisible(bool visible) = 0;
  // Closes the main window, which ends the program's message loop.
  virtual void CloseMainWindow() = 0;
  // Shows the main window in front of the others, also where it was
  // minimised, and gives it the focus.
  virtual void BringMainWindowForward() { SetMainWindowVisible(true); }
};

class IEnvironment {
 public:
  virtual ~IEnvironment() = default;

  virtual std::string CurrentDirectory() = 0;
  // The command-line arguments after the program itself, split the
  // platform's way (quotes removed).
  virtual std::vector<std::string> CommandLineArguments() = 0;
  // Full path of the program file.
  virtual std::string ProgramFileName() = 0;
  // The folder for the person's own settings of the program, where the
  // folder beside the program cannot be written (an installed program);
  // empty when the system has none. It may not exist yet.
  virtual std::string UserSettingsFolder() = 0;
  // The folder that takes the files the person names without a folder,
  // and where the file dialogs start: the person's documents folder where
  // the system names one, else the current directory.
  virtual std::string DocumentsFolder() { return CurrentDirectory(); }
  // True for a program an installer put in place: it keeps its settings in
  // the person's own settings folder only, never beside itself, also where
  // its own folder can be written.
  virtual bool InstalledProgram() { return false; }
  // True in a Wayland session where the input system works through
  // XWayland: only XWayland's programs are seen and driven. False in a
  // Wayland session whose input system reaches every window.
  virtual bool WaylandSession() = 0;
};

}  // namespace kestrow
