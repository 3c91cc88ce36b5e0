// The rest of the machine on Linux: directory lookup, process environment
// and the desktop.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/directory_lookup.h"

typedef struct _XDisplay Display;

namespace kestrow::x11 {

// Lookup with "/" as the separator: names compared exactly, wildcards in
// the last component as the shell has them, the first match in name order.
class PosixDirectoryLookup : public IDirectoryLookup {
 public:
  std::optional<TFindData> FindFirst(const std::string& path) override;
};

class PosixEnvironment : public IEnvironment {
 public:
  explicit PosixEnvironment(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
  std::string CurrentDirectory() override;
  std::vector<std::string> CommandLineArguments() override { return arguments_; }
  std::string ProgramFileName() override;  // from /proc/self/exe
  std::string UserSettingsFolder() override;  // $XDG_CONFIG_HOME/kestrow, ~/.config/kestrow by default
  bool WaylandSession() override;

 private:
  std::vector<std::string> arguments_;
};

// The X screen; the main window's showing and closing come from the view.
class X11Desktop : public IDesktop {
 public:
  explicit X11Desktop(Display* display) : display_(display) {}
  TPoint VirtualScreenSize() override;
  void SetCursorPos(TPoint position) override;
  void SetMainWindowVisible(bool visible) override {
    if (showMainWindow) showMainWindow(visible);
  }
  void CloseMainWindow() override {
    if (closeMainWindow) closeMainWindow();
  }
  std::function<void(bool)> showMainWindow;
  std::function<void()> closeMainWindow;

 private:
  Display* display_;
};

}  // namespace kestrow::x11
