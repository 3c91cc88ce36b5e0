#include "platform/win32/win32_system.h"

#include <shlobj.h>

#include <cstring>
#include <utility>

#include "base/errors.h"
#include "platform/win32/command_line.h"

namespace kestrow::win32 {

// ---- Registry

namespace {

constexpr const char* kUserClasses = "Software\\Classes\\";

// The hive and path of a key under a root.
std::pair<HKEY, std::string> Locate(const std::string& path, RegistryRoot root) {
  if (root == RegistryRoot::UserClasses) return {HKEY_CURRENT_USER, kUserClasses + path};
  return {HKEY_CLASSES_ROOT, path};
}

bool KeyExists(HKEY hive, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool DeleteTree(HKEY hive, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0, maxLength = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, &maxLength, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  std::vector<std::string> names;
  for (DWORD i = 0; i < subkeys; ++i) {
    std::string name(maxLength + 1, '\0');
    DWORD length = maxLength + 1;
    if (RegEnumKeyExA(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      names.push_back(name.substr(0, length));
  }
  RegCloseKey(key);
  for (const std::string& name : names) DeleteTree(hive, path + "\\" + name);
  return RegDeleteKeyA(hive, path.c_str()) == ERROR_SUCCESS;
}

}  // namespace

bool Win32Registry::UserMayWrite(const std::string& path) const {
  if (KeyExists(HKEY_CURRENT_USER, kUserClasses + path)) return true;
  const auto parent = path.rfind('\\');
  return parent != std::string::npos && KeyExists(HKEY_CURRENT_USER, kUserClasses + path.substr(0, parent)) &&
         !KeyExists(HKEY_CLASSES_ROOT, path);
}

bool Win32Registry::Refused(const std::string& path, RegistryRoot root) const {
  return access_ == Access::StandardUser && root == RegistryRoot::Classes && !UserMayWrite(path);
}

// As a standard user, HKEY_CLASSES_ROOT writes where the user's own classes
// hold the key (or its parent) and is refused everywhere else.
std::pair<HKEY, std::string> Win32Registry::Where(const std::string& path, RegistryRoot root) const {
  if (access_ == Access::StandardUser && root == RegistryRoot::Classes && UserMayWrite(path))
    return Locate(path, RegistryRoot::UserClasses);
  return Locate(path, root);
}

bool Win32Registry::OpenKeyCreate(const std::string& path, RegistryRoot root) {
  CloseKey();
  if (Refused(path, root)) return false;
  const auto [hive, full] = Where(path, root);
  HKEY key = nullptr;
  if (RegCreateKeyExA(hive, full.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  key_ = key;
  path_ = path;
  return true;
}

bool Win32Registry::OpenKeyExisting(const std::string& path, RegistryRoot root) {
  CloseKey();
  const auto [hive, full] = Where(path, root);
  HKEY key = nullptr;
  if ((Refused(path, root) || RegOpenKeyExA(hive, full.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) &&
      RegOpenKeyExA(hive, full.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  key_ = key;
  path_ = path;
  return true;
}

void Win32Registry::CloseKey() {
  if (key_ != nullptr) RegCloseKey(key_);
  key_ = nullptr;
}

std::string Win32Registry::ReadString(const std::string& valueName) {
  DWORD type = 0, size = 0;
  if (key_ == nullptr || RegQueryValueExA(key_, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      size == 0)
    return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    throw Exception("Invalid data type for " + DescribeRegistryValue(path_, valueName));
  std::string data(size + 1, '\0');
  if (RegQueryValueExA(key_, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    return {};
  return data.substr(0, data.find('\0'));
}

void Win32Registry::WriteString(const std::string& valueName, const std::string& data) {
  if (key_ == nullptr ||
      RegSetValueExA(key_, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(data.size() + 1)) != ERROR_SUCCESS)
    throw Exception("Failed to set data for " + DescribeRegistryValue(path_, valueName));
}

bool Win32Registry::DeleteKeyTree(const std::string& path, RegistryRoot root) {
  CloseKey();
  if (access_ == Access::StandardUser && root == RegistryRoot::Classes && !KeyExists(HKEY_CURRENT_USER, kUserClasses + path))
    return false;
  const auto [hive, full] = Where(path, root);
  return DeleteTree(hive, full);
}

void Win32Registry::NotifyShell() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

// ---- Directory lookup

std::optional<TFindData> Win32DirectoryLookup::FindFirst(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(find);
  return TFindData{data.cFileName, data.cAlternateFileName};
}

// ---- Settings file

std::optional<std::string> Win32PrivateProfile::ReadString(const std::string& fileName, const std::string& section,
                                                           const std::string& key) {
  static const char* const kMissing = "\x01\x02missing";
  char buffer[4096];
  GetPrivateProfileStringA(section.c_str(), key.c_str(), kMissing, buffer, sizeof buffer, fileName.c_str());
  if (std::string(buffer) == kMissing) return std::nullopt;
  return std::string(buffer);
}

void Win32PrivateProfile::WriteString(const std::string& fileName, const std::string& section, const std::string& key,
                                      const std::string& value) {
  if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), fileName.c_str()))
    throw Exception("Unable to write to " + fileName);
}

// ---- Environment and desktop

std::string Win32Environment::CurrentDirectory() {
  char buffer[MAX_PATH + 1];
  const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  return std::string(buffer, n < sizeof buffer ? n : 0);
}

std::vector<std::string> Win32Environment::ProcessArguments() {
  std::vector<std::string> all = SplitCommandLine(GetCommandLineA());
  if (!all.empty()) all.erase(all.begin());
  return all;
}

std::string Win32Environment::ProgramFileName() {
  char buffer[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  return std::string(buffer, n);
}

std::string Win32Environment::UserSettingsFolder() {
  char buffer[32768];
  const DWORD n = GetEnvironmentVariableA("APPDATA", buffer, sizeof buffer);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) + "\\Kestrow" : std::string();
}

TPoint Win32Desktop::VirtualScreenSize() {
  return TPoint{GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void Win32Desktop::SetMainWindowVisible(bool visible) {
  if (mainWindow == nullptr) return;
  ShowWindow(mainWindow, visible ? SW_SHOW : SW_HIDE);
  if (visible) SetForegroundWindow(mainWindow);  // back after a run: the window the person works in
}

void Win32Desktop::CloseMainWindow() {
  if (mainWindow != nullptr) PostMessageA(mainWindow, WM_CLOSE, 0, 0);
}

}  // namespace kestrow::win32
