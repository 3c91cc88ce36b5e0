// The rest of the machine on Windows: registry, directory lookup, settings
// file, process environment and desktop.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/directory_lookup.h"
#include "platform/private_profile.h"
#include "platform/registry.h"

namespace kestrow::win32 {

// HKEY_CLASSES_ROOT through the advapi32 A functions, one key open at a time.
class Win32Registry : public IRegistry {
 public:
  ~Win32Registry() override { CloseKey(); }
  bool OpenKeyCreate(const std::string& path) override;
  bool OpenKeyExisting(const std::string& path) override;
  void CloseKey() override;
  std::string ReadString(const std::string& valueName) override;
  void WriteString(const std::string& valueName, const std::string& data) override;
  bool DeleteKeyTree(const std::string& path) override;

 private:
  HKEY key_ = nullptr;
  std::string path_;
};

// FindFirstFileA / FindClose.
class Win32DirectoryLookup : public IDirectoryLookup {
 public:
  std::optional<TFindData> FindFirst(const std::string& path) override;
};

// GetPrivateProfileStringA / WritePrivateProfileStringA.
class Win32PrivateProfile : public IPrivateProfile {
 public:
  std::optional<std::string> ReadString(const std::string& fileName, const std::string& section,
                                        const std::string& key) override;
  void WriteString(const std::string& fileName, const std::string& section, const std::string& key,
                   const std::string& value) override;
};

class Win32Environment : public IEnvironment {
 public:
  std::string CurrentDirectory() override;
  std::vector<std::string> CommandLineArguments() override;
  std::string ProgramFileName() override;
};

// The desktop; the main window's handle comes from the view.
class Win32Desktop : public IDesktop {
 public:
  TPoint VirtualScreenSize() override;
  void SetCursorPos(TPoint position) override { ::SetCursorPos(position.x, position.y); }
  void SetMainWindowVisible(bool visible) override;
  void CloseMainWindow() override;
  HWND mainWindow = nullptr;
};

}  // namespace kestrow::win32
