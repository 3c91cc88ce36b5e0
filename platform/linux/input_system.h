// The input systems the Linux program can work with, and the one choice of
// them at start. Each is an input port (platform/input_port.h); the
// program's loop watches its file descriptors.
//
// A new input system joins by adding a case to ChooseInputSystem().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/macro_event.h"
#include "platform/desktop.h"
#include "platform/desktop_windows.h"
#include "platform/hotkeys.h"
#include "platform/input_port.h"

namespace kestrow::posix {

class IInputSystem {
 public:
  virtual ~IInputSystem() = default;

  // The desktop's input, for the engine.
  virtual IInputPort& Port() = 0;

  // For the event loop: watch these for reading and call Process() when any
  // is readable.
  virtual std::vector<int> FileDescriptors() const = 0;
  virtual void Process() = 0;
  // Ctrl+Break reached one of the program's own windows (the toolkit saw
  // it): a recording ends on it as on the person's Ctrl+Break, also where
  // the input system does not report that key itself (a window of the
  // program's own on Wayland, the input through XWayland). Nothing else
  // does: a playback's own Ctrl+Break may land there.
  virtual void CtrlBreakOnOwnWindow() = 0;

  // The screen as the input system addresses it, and the pointer on it.
  virtual TPoint VirtualScreenSize() = 0;
  virtual void SetCursorPos(TPoint position) = 0;
  // The desktop as the toolkit knows it (the screens' joint geometry, the
  // primary screen's centre and each output, in logical pixels), for a
  // system that cannot ask the display itself.
  virtual void SetDesktop(TPoint extent, TPoint primaryCentre, const std::vector<TScreenArea>& outputs) {
    (void)extent;
    (void)primaryCentre;
    (void)outputs;
  }

  // True when it reaches only X clients (under Wayland: XWayland's).
  virtual bool ThroughX() const = 0;

  // Called when the system goes away under the program, with what happened
  // and the input events it had reported and the recording had not been
  // handed yet; it must not return.
  using LostHandler = void (*)(const char* why, const std::vector<TEventMsg>& unread);
  virtual void OnLost(LostHandler handler) = 0;

  // The chords that reach the program anywhere on the desktop; nullptr
  // where this system cannot take them.
  virtual IGlobalHotkeys* GlobalHotkeys() { return nullptr; }

  // The desktop's top-level windows; nullptr where this system sees no
  // windows (the kernel's devices).
  virtual IDesktopWindows* DesktopWindows() { return nullptr; }

  // What stands in the way of playing `macro` or of recording here (the
  // access to a device, with the fix); empty when nothing does.
  virtual std::string CannotPlay(const std::vector<TEventMsg>& macro) {
    (void)macro;
    return {};
  }
  virtual std::string CannotRecord() { return {}; }

  // Errors raised inside the engine's sessions and their notifications go
  // here.
  std::function<void(const std::string&)> onError;
};

// The person's choice: an input system by name ("x11", "evdev"; empty:
// by the session), and the desktop's size where no display tells it.
struct InputOptions {
  std::string backend;
  TPoint screen{0, 0};
};

struct InputChoice {
  std::unique_ptr<IInputSystem> system;
  std::string failure;  // why there is none, for the person
};

// The input system for this session: X11 in an X11 session; the kernel's
// input devices in a Wayland session or without a display; the one named
// in `options` when it names one. Where the kernel's devices are not built
// in, the X11 one works through XWayland under Wayland.
InputChoice ChooseInputSystem(const InputOptions& options = {});

// The name of the input system ChooseInputSystem() takes for `options`.
std::string InputSystemNameFor(const InputOptions& options);

// The names ChooseInputSystem() takes, as built.
std::vector<std::string> InputSystemNames();

}  // namespace kestrow::posix
