// The Windows program's composition root: the services of each mode wired
// once, for the program's entry and the backend tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_input_thread.h"
#include "platform/win32/win32_session_window.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_windows.h"

namespace kestrow::win32 {

class Win32App {
 public:
  enum class Mode {
    NoWindow,  // --help, --version, --unregister, wrong arguments
    Input,     // no window, the machine's input: --play, --record
    // The input work runs on a thread of its own in both modes with input.
    Window,    // the main window, and the backend tests
  };

  struct Options {
    // The binding of file types (the registry's, from the logic above).
    IFileTypeBinding* fileTypes = nullptr;
    // The files the program was asked to open (the window's playlist).
    std::vector<std::string> files;
    InputPath inputPath = InputPath::Auto;
    // The window's: the session's window it claimed. Other modes with input
    // meet the session's window through one of their own.
    ISessionWindow* sessionWindow = nullptr;
  };

  // Builds and installs the services the mode needs.
  Win32App(Mode mode, Options options);
  explicit Win32App(Mode mode) : Win32App(mode, Options{}) {}
  ~Win32App();  // removes the services
  Win32App(const Win32App&) = delete;
  Win32App& operator=(const Win32App&) = delete;

  Win32InputThread& InputThread() { return *inputThread_; }
  Win32Desktop& Desktop() { return *desktop_; }
  Win32Environment& Environment() { return environment_; }
  const platform::Services& Services() const { return services_; }

 private:
  // Last to go: the services it serves end before it.
  std::optional<Win32InputThread> inputThread_;
  Win32Environment environment_;
  std::optional<Win32Registry> registry_;
  std::optional<Win32FileSystem> files_;
  std::optional<Win32PrivateProfile> profile_;
  std::optional<Win32DirectoryLookup> lookup_;
  std::optional<Win32Desktop> desktop_;
  Win32DesktopWindows windows_;
  std::optional<Win32SessionWindow> sessionWindow_;
  platform::Services services_;
};

}  // namespace kestrow::win32
