// The Linux program's composition root: the services of each mode wired
// once, the session's end, and the machine's loop without a window. The
// program's entry and the backend tests build on it; a toolkit's loop
// watches the same descriptors.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_text.h"
#include "platform/linux/input_system.h"
#include "platform/linux/posix_environment.h"
#include "platform/linux/posix_files.h"
#include "platform/linux/session_window.h"
#include "platform/linux/xdg_file_types.h"
#include "platform/platform.h"

namespace kestrow::posix {

// The desktop: the screen from the input system, the main window from the
// view.
class LinuxDesktop : public IDesktop {
 public:
  explicit LinuxDesktop(IInputSystem& input) : input_(input) {}
  TPoint VirtualScreenSize() override { return input_.VirtualScreenSize(); }
  void SetCursorPos(TPoint position) override { input_.SetCursorPos(position); }
  void SetMainWindowVisible(bool visible) override {
    if (showMainWindow) showMainWindow(visible);
  }
  void CloseMainWindow() override {
    if (closeMainWindow) closeMainWindow();
  }
  void BringMainWindowForward() override {
    if (bringMainWindowForward) bringMainWindowForward();
  }
  std::function<void(bool)> showMainWindow;
  std::function<void()> closeMainWindow;
  std::function<void()> bringMainWindowForward;

 private:
  IInputSystem& input_;
};

// The signals that end the session (SIGTERM, SIGHUP, SIGINT), taken from
// the program's first line on, before any device, display or window is
// made: one that comes during start-up waits in SessionEndDescriptor() for
// the run, which ends on it as on one a moment later. For the modes that do
// not watch the session, Release gives the signals back as they were, and
// one taken meanwhile comes again now.
void CatchSessionEndSignals();
void ReleaseSessionEndSignals();

class LinuxApp {
 public:
  enum class Mode {
    NoWindow,  // --help, --version, --unregister, wrong arguments
    Input,     // no window, the machine's input: --play, --record, the backend tests
    Window,    // the main window
    // What --doctor asks of the machine: the input system where it starts
    // (Failure() tells why not), the settings, the hotkeys; installed also
    // when there is no input system.
    Doctor,
  };

  // Builds and installs the services the mode needs. For the modes with
  // input, Ready() is false when no input system works here; Failure()
  // then tells the person why, and no services are installed.
  explicit LinuxApp(Mode mode, const InputOptions& options = {});
  ~LinuxApp();  // removes the services
  LinuxApp(const LinuxApp&) = delete;
  LinuxApp& operator=(const LinuxApp&) = delete;

  bool Ready() const { return failure_.empty(); }
  const std::string& Failure() const { return failure_; }
  IInputSystem& Input() { return *input_; }
  bool HasInput() const { return input_ != nullptr; }
  LinuxDesktop& Desktop() { return *desktop_; }
  const platform::Services& Services() const { return services_; }
  // What the window knows of its own windows, for an input system that
  // sees none; nullptr takes it back.
  void SetOwnWindows(IOwnWindows* own);
  // The files the program was asked to open, once the toolkit has taken
  // its own arguments.
  void SetFilesToOpen(std::vector<std::string> files) { environment_->SetArguments(std::move(files)); }
  // The window's: the session's window it claimed, which lives as long as
  // the program.
  void UseSessionWindow(ISessionWindow& window);

  // The session ends (SIGTERM, SIGHUP, SIGINT) or the machine goes away
  // under the program: `lost` is called when the input system is lost and
  // `atExit` when the program ends while this machine is still there (a
  // toolkit that ends the program when its connection breaks), never once
  // it has gone; the end of the session makes SessionEndDescriptor()
  // readable.
  void WatchSessionEnd(IInputSystem::LostHandler lost, void (*atExit)());
  int SessionEndDescriptor() const;
  // Whether the session's end was signalled since the last call.
  bool TakeSessionEnd();

  // The machine's loop without a window, until `done()`; `onSessionEnd` is
  // called when the session ends.
  void RunUntil(const std::function<bool()>& done, const std::function<void()>& onSessionEnd);

 private:
  std::string failure_;
  bool installed_ = false;
  std::unique_ptr<IInputSystem> input_;
  std::optional<PosixEnvironment> environment_;
  std::optional<PosixDirectoryLookup> lookup_;
  std::optional<PosixFileSystem> files_;
  std::optional<TextIniProfile> profile_;
  std::optional<XdgFileTypes> fileTypes_;
  std::optional<LinuxDesktop> desktop_;
  std::optional<PosixSessionWindow> sessionWindow_;
  platform::Services services_;
};

}  // namespace kestrow::posix
