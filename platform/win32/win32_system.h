// The rest of the machine on Windows: registry, directory lookup, settings
// file, process environment and desktop.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "platform/directory_lookup.h"
#include "platform/private_profile.h"
#include "platform/registry.h"

namespace kestrow::win32 {

// The file classes through the advapi32 W functions, one key open at a time.
class Win32Registry : public IRegistry {
 public:
  // A standard user's registry, for tests on a system where the program
  // may write anything: HKEY_CLASSES_ROOT refuses keys the user's own
  // classes do not hold.
  enum class Access { AsGranted, StandardUser };
  explicit Win32Registry(Access access = Access::AsGranted) : access_(access) {}
  ~Win32Registry() override { CloseKey(); }
  bool OpenKeyCreate(const std::string& path, RegistryRoot root = RegistryRoot::Classes) override;
  bool OpenKeyExisting(const std::string& path, RegistryRoot root = RegistryRoot::Classes) override;
  void CloseKey() override;
  std::string ReadString(const std::string& valueName) override;
  void WriteString(const std::string& valueName, const std::string& data) override;
  bool DeleteValue(const std::string& valueName) override;
  bool DeleteKeyTree(const std::string& path, RegistryRoot root = RegistryRoot::Classes) override;
  std::vector<std::string> ValueNames() override;
  bool DeleteEmptyKey(const std::string& path, RegistryRoot root = RegistryRoot::Classes) override;
  void NotifyShell() override;

 private:
  // Whether a standard user could write this key of HKEY_CLASSES_ROOT: it,
  // or for a new key its parent, is among the user's own classes.
  bool UserMayWrite(const std::string& path) const;
  // As a standard user, HKEY_CLASSES_ROOT refuses to write this key.
  bool Refused(const std::string& path, RegistryRoot root) const;
  std::pair<HKEY, std::string> Where(const std::string& path, RegistryRoot root) const;

  Access access_;
  HKEY key_ = nullptr;
  std::string path_;
};

// FindFirstFileW / FindClose.
class Win32DirectoryLookup : public IDirectoryLookup {
 public:
  std::optional<TFindData> FindFirst(const std::string& path) override;
};

// GetPrivateProfileStringW / WritePrivateProfileStringW.
class Win32PrivateProfile : public IPrivateProfile {
 public:
  std::optional<std::string> ReadString(const std::string& fileName, const std::string& section,
                                        const std::string& key) override;
  void WriteString(const std::string& fileName, const std::string& section, const std::string& key,
                   const std::string& value) override;
};

// Every path it hands out is in UTF-8, whatever the system's code page.
class Win32Environment : public IEnvironment {
 public:
  // The file the installer puts beside the program it installs.
  static constexpr const char* kInstalledMarker = "kestrow.installed";

  // The process's arguments after the program itself, taken from the wide
  // command line and split the program's way (quotes removed).
  static std::vector<std::string> ProcessArguments();

  // `files`: what CommandLineArguments() gives (the playlist's files).
  explicit Win32Environment(std::vector<std::string> files = ProcessArguments()) : files_(std::move(files)) {}
  std::string CurrentDirectory() override;
  std::vector<std::string> CommandLineArguments() override { return files_; }
  std::string ProgramFileName() override;
  std::string UserSettingsFolder() override;  // %APPDATA%\Kestrow
  std::string DocumentsFolder() override;     // the person's Documents
  // True when the installer's marker lies beside the program.
  bool InstalledProgram() override;
  bool WaylandSession() override { return false; }

 private:
  std::vector<std::string> files_;
};

// The desktop; the main window's handle comes from the view.
class Win32Desktop : public IDesktop {
 public:
  TPoint VirtualScreenSize() override;
  void SetCursorPos(TPoint position) override { ::SetCursorPos(position.x, position.y); }
  void SetMainWindowVisible(bool visible) override;
  void CloseMainWindow() override;
  void BringMainWindowForward() override;
  HWND mainWindow = nullptr;
};

}  // namespace kestrow::win32
