// The process and its files on Linux, whatever draws its windows: the
// environment, and directory lookup with "/" as the separator.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/directory_lookup.h"

namespace kestrow::posix {

// Lookup with "/" as the separator: names compared exactly, wildcards in
// the last component as the shell has them, the first match in name order.
class PosixDirectoryLookup : public IDirectoryLookup {
 public:
  std::optional<TFindData> FindFirst(const std::string& path) override;
};

// Whether a Wayland compositor takes connections on WAYLAND_DISPLAY (a
// name in $XDG_RUNTIME_DIR, or a path).
bool WaylandCompositorAnswers();

// Whether a program file lies in a folder of the system (/usr, /bin, /sbin,
// /opt, or a package store): one a package or an administrator put there,
// which is an installed program. Anywhere else (a build, a copy in the
// person's home) it is a portable copy.
bool InSystemFolder(const std::string& programFile);

class PosixEnvironment : public IEnvironment {
 public:
  explicit PosixEnvironment(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
  std::string CurrentDirectory() override;
  std::vector<std::string> CommandLineArguments() override { return arguments_; }
  void SetArguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }
  std::string ProgramFileName() override;  // from /proc/self/exe
  std::string UserSettingsFolder() override;  // $XDG_CONFIG_HOME/kestrow, ~/.config/kestrow by default
  // The program file is in a folder of the system (InSystemFolder).
  bool InstalledProgram() override { return InSystemFolder(ProgramFileName()); }
  // A Wayland session, when the input system works through XWayland.
  bool WaylandSession() override;
  // Whether the input system chosen reaches only X clients.
  bool inputThroughX = true;

 private:
  std::vector<std::string> arguments_;
};

}  // namespace kestrow::posix
