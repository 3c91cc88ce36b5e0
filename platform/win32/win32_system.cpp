/*
 * Reaches the registry, files, environment and desktop through Win32 calls, widening text on the
 * way in and narrowing it on the way out. A registry path first passes Refused and Where, which
 * settle whether it may be written and which hive it lands in. The opened key stays in key_, and
 * the value methods work on it, so an open must come before them. Opening another key or deleting
 * one closes it first. Most failures come back as false or as empty text, while a failed write
 * throws.
 */
#include "platform/win32/win32_system.h"

#include <shlobj.h>
#include <knownfolders.h>

#include <cstring>
#include <iterator>
#include <utility>

#include "base/errors.h"
#include "platform/win32/command_line.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/wide_text.h"

namespace kestrow::win32 {

// ---- Registry

namespace {

constexpr const char* kUserClasses = "Software\\Classes\\";

// The hive and path of a key under a root.
std::pair<HKEY, std::string> Locate(const std::string& path, RegistryRoot root) {
  // With UserClasses, ".abc" becomes "Software\Classes\.abc" under HKEY_CURRENT_USER; with another
  // root the path goes to HKEY_CLASSES_ROOT unchanged.
  if (root == RegistryRoot::UserClasses) return {HKEY_CURRENT_USER, kUserClasses + path};
  return {HKEY_CLASSES_ROOT, path};
}

// Tests by opening for reading, so a key that exists but may not be read counts as absent.
bool KeyExists(HKEY hive, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, Widen(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Works depth first, because RegDeleteKeyW refuses a key that still has subkeys. For the same
// reason a child that could not be removed makes its parent's deletion fail, and so the failure
// reaches the caller although the recursive results are not looked at.
bool DeleteTree(HKEY hive, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, Widen(path).c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0, maxLength = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &maxLength, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  // The names are gathered before anything is deleted: removing a subkey during the enumeration
  // would shift the indexes of the rest.
  std::vector<std::string> names;
  for (DWORD i = 0; i < subkeys; ++i) {
    // maxLength leaves out the terminating null, so a longest name of 5 needs room for 6. The
    // length goes in as that room and comes back as the characters written, without the null.
    std::wstring name(maxLength + 1, L'\0');
    DWORD length = maxLength + 1;
    if (RegEnumKeyExW(key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      names.push_back(Narrow(std::wstring_view(name.data(), length)));
  }
  // Closed before the deletion, since a deleted key lingers until its last handle is closed.
  RegCloseKey(key);
  for (const std::string& name : names) DeleteTree(hive, path + "\\" + name);
  return RegDeleteKeyW(hive, Widen(path).c_str()) == ERROR_SUCCESS;
}

}  // namespace

// HKEY_CLASSES_ROOT shows the machine's and the user's classes merged. So for "a\b" with only "a"
// among the user's classes, a "b" found in the merged view belongs to the machine and is not
// writable. A path without a backslash has no parent and passes only when the user's classes hold
// it.
bool Win32Registry::UserMayWrite(const std::string& path) const {
  if (KeyExists(HKEY_CURRENT_USER, kUserClasses + path)) return true;
  const auto parent = path.rfind('\\');
  return parent != std::string::npos && KeyExists(HKEY_CURRENT_USER, kUserClasses + path.substr(0, parent)) &&
         !KeyExists(HKEY_CLASSES_ROOT, path);
}

// With AsGranted nothing is refused here, and the system's own access rights decide.
bool Win32Registry::Refused(const std::string& path, RegistryRoot root) const {
  return access_ == Access::StandardUser && root == RegistryRoot::Classes && !UserMayWrite(path);
}

// As a standard user, HKEY_CLASSES_ROOT writes where the user's own classes
// hold the key (or its parent) and is refused everywhere else.
std::pair<HKEY, std::string> Win32Registry::Where(const std::string& path, RegistryRoot root) const {
  // A path that is not the user's to write keeps its HKEY_CLASSES_ROOT place, where
  // OpenKeyExisting can still read it.
  if (access_ == Access::StandardUser && root == RegistryRoot::Classes && UserMayWrite(path))
    return Locate(path, RegistryRoot::UserClasses);
  return Locate(path, root);
}

bool Win32Registry::OpenKeyCreate(const std::string& path, RegistryRoot root) {
  // Closing comes before any check, so after a failed open no key is open and a later write throws
  // instead of reaching the former key.
  CloseKey();
  if (Refused(path, root)) return false;
  const auto [hive, full] = Where(path, root);
  HKEY key = nullptr;
  if (RegCreateKeyExW(hive, Widen(full).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  key_ = key;
  // The caller's path is kept, not the full one, for the messages of ReadString and WriteString.
  path_ = path;
  return true;
}

bool Win32Registry::OpenKeyExisting(const std::string& path, RegistryRoot root) {
  CloseKey();
  const auto [hive, full] = Where(path, root);
  HKEY key = nullptr;
  const std::wstring wide = Widen(full);
  // Full access is tried first, then reading alone. A refused path skips the first try, so it can
  // be read while writes through its handle fail.
  if ((Refused(path, root) || RegOpenKeyExW(hive, wide.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) &&
      RegOpenKeyExW(hive, wide.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  key_ = key;
  path_ = path;
  return true;
}

void Win32Registry::CloseKey() {
  if (key_ != nullptr) RegCloseKey(key_);
  // The null makes a second CloseKey harmless; the openers and the destructor call it without
  // checking.
  key_ = nullptr;
}

std::string Win32Registry::ReadString(const std::string& valueName) {
  const std::wstring name = Widen(valueName);
  DWORD type = 0, size = 0;
  // The first query only asks for type and size. No open key, a missing value and one without data
  // all give empty text, so a caller cannot tell them apart.
  if (key_ == nullptr || RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      size == 0)
    return {};
  // An expandable string is returned as stored, with its %names% left in place.
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    throw Exception("Invalid data type for " + DescribeRegistryValue(path_, valueName));
  // The size is in bytes and stored text may lack its terminating null, so one character is added:
  // 6 bytes give room for 4 characters. The last stays null, and the c_str() below ends there at
  // the latest.
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    return {};
  return Narrow(std::wstring_view(data.c_str()));
}

void Win32Registry::WriteString(const std::string& valueName, const std::string& data) {
  const std::wstring wide = Widen(data);
  // The size is in bytes and includes the terminating null: "ab" is written as 6.
  if (key_ == nullptr ||
      RegSetValueExW(key_, Widen(valueName).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                     static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
    throw Exception("Failed to set data for " + DescribeRegistryValue(path_, valueName));
}

bool Win32Registry::DeleteValue(const std::string& valueName) {
  return key_ != nullptr && RegDeleteValueW(key_, Widen(valueName).c_str()) == ERROR_SUCCESS;
}

bool Win32Registry::DeleteKeyTree(const std::string& path, RegistryRoot root) {
  CloseKey();
  // Stricter than Refused: the key itself must be among the user's classes, as a parent there
  // would leave nothing of the user's to delete. Where then leads to the user's hive, so the
  // machine's key of the same name is not touched.
  if (access_ == Access::StandardUser && root == RegistryRoot::Classes && !KeyExists(HKEY_CURRENT_USER, kUserClasses + path))
    return false;
  const auto [hive, full] = Where(path, root);
  return DeleteTree(hive, full);
}

std::vector<std::string> Win32Registry::ValueNames() {
  std::vector<std::string> names;
  DWORD count = 0, maxLength = 0;
  // Without an open key the list is empty, the same as for a key without values.
  if (key_ == nullptr || RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                          &maxLength, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return names;
  for (DWORD i = 0; i < count; ++i) {
    std::wstring name(maxLength + 1, L'\0');
    DWORD length = maxLength + 1;
    if (RegEnumValueW(key_, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
      names.push_back(Narrow(std::wstring_view(name.data(), length)));
  }
  return names;
}

bool Win32Registry::DeleteEmptyKey(const std::string& path, RegistryRoot root) {
  CloseKey();
  if (Refused(path, root)) return false;
  const auto [hive, full] = Where(path, root);
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, Widen(full).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0, values = 0;
  // RegDeleteKeyW would take a key's values along with it, so they are counted too. A failed query
  // counts as not empty, and the key stays.
  const bool empty = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                      nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                     subkeys == 0 && values == 0;
  RegCloseKey(key);
  return empty && RegDeleteKeyW(hive, Widen(full).c_str()) == ERROR_SUCCESS;
}

void Win32Registry::NotifyShell() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

// ---- Directory lookup

std::optional<TFindData> Win32DirectoryLookup::FindFirst(const std::string& path) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Widen(path).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  // Only the first match is wanted, so the search ends at once; its data has already been copied
  // out.
  FindClose(find);
  return TFindData{Narrow(data.cFileName), Narrow(data.cAlternateFileName)};
}

// ---- Settings file

std::optional<std::string> Win32PrivateProfile::ReadString(const std::string& fileName, const std::string& section,
                                                           const std::string& key) {
  // Handed over as the default, this text comes back only when the key is missing, which sets that
  // case apart from a key with an empty value.
  static const wchar_t* const kMissing = L"\x01\x02missing";
  wchar_t buffer[4096];
  GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), kMissing, buffer, std::size(buffer),
                           Widen(fileName).c_str());
  if (std::wstring_view(buffer) == kMissing) return std::nullopt;
  return Narrow(buffer);
}

void Win32PrivateProfile::WriteString(const std::string& fileName, const std::string& section, const std::string& key,
                                      const std::string& value) {
  if (!WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(),
                                  Widen(fileName).c_str()))
    throw Exception("Unable to write to " + fileName);
}

// ---- Environment and desktop

namespace {

// A folder the system names, such as the person's documents; empty when it
// has none.
std::string KnownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path != nullptr) folder = Narrow(path);
  // The memory is to be freed whether or not the call succeeded, and a null pointer is accepted.
  CoTaskMemFree(path);
  return folder;
}

std::string EnvironmentVariable(const wchar_t* name) {
  // Asked without a buffer, the call counts the terminating null; with one it does not: "abc"
  // gives 4, then 3. If the variable grew in between, n is not below size and the result is empty.
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(name, value.data(), size);
  return n > 0 && n < size ? Narrow(std::wstring_view(value.data(), n)) : std::string();
}

}  // namespace

std::string Win32Environment::CurrentDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring buffer(size, L'\0');
  const DWORD n = GetCurrentDirectoryW(size, buffer.data());
  return n > 0 && n < size ? Narrow(std::wstring_view(buffer.data(), n)) : std::string();
}

std::vector<std::string> Win32Environment::ProcessArguments() {
  // UTF-8 keeps every byte of a non-ASCII character above the blanks and
  // quotes the splitting looks for.
  std::vector<std::string> all = SplitCommandLine(Narrow(GetCommandLineW()));
  if (!all.empty()) all.erase(all.begin());
  return all;
}

std::string Win32Environment::ProgramFileName() {
  // A path may be longer than MAX_PATH: the buffer grows until it fits.
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (;;) {
    // A path that is cut short returns the full buffer size, so only a smaller n proves that it
    // fitted. The sizes run 261, 522 and so on up to 33408, after which it gives up.
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return Narrow(std::wstring_view(buffer.data(), n));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string Win32Environment::UserSettingsFolder() {
  std::string appData = KnownFolder(FOLDERID_RoamingAppData);
  if (appData.empty()) appData = EnvironmentVariable(L"APPDATA");
  return appData.empty() ? std::string() : appData + "\\Kestrow";
}

std::string Win32Environment::DocumentsFolder() {
  const std::string documents = KnownFolder(FOLDERID_Documents);
  return documents.empty() ? CurrentDirectory() : documents;
}

bool Win32Environment::InstalledProgram() {
  const std::string program = ProgramFileName();
  const auto dirEnd = program.find_last_of("\\/");
  if (dirEnd == std::string::npos) return false;
  // The cut keeps the separator, so the marker's name can follow directly. A folder of that name
  // does not count.
  const DWORD attributes = GetFileAttributesW(Widen(program.substr(0, dirEnd + 1) + kInstalledMarker).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

TPoint Win32Desktop::VirtualScreenSize() {
  return TPoint{GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void Win32Desktop::SetMainWindowVisible(bool visible) {
  if (mainWindow == nullptr) return;
  ShowWindow(mainWindow, visible ? SW_SHOW : SW_HIDE);
  if (visible) SetForegroundWindow(mainWindow);  // back after a run: the window the person works in
}

void Win32Desktop::BringMainWindowForward() {
  if (mainWindow == nullptr) return;
  // Wine takes the window for the foreground one but leaves the X desktop's
  // focus where it is; a window the window manager maps anew gets it.
  if (RunningOnWine() && !IsIconic(mainWindow)) ShowWindow(mainWindow, SW_MINIMIZE);
  // IsIconic is asked anew, so a window minimised just above for Wine is restored here, like one
  // the person had minimised.
  ShowWindow(mainWindow, IsIconic(mainWindow) ? SW_RESTORE : SW_SHOW);
  // Allowed: the start that asked for it let this process come forward.
  SetForegroundWindow(mainWindow);
}

void Win32Desktop::CloseMainWindow() {
  // Posted rather than sent: the call returns at once and the window closes in its own message
  // loop.
  if (mainWindow != nullptr) PostMessageW(mainWindow, WM_CLOSE, 0, 0);
}

}  // namespace kestrow::win32
