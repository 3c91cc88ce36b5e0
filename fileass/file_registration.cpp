#include "fileass/file_registration.h"

#include <algorithm>
#include <cctype>

#include "platform/platform.h"

namespace kestrow {
namespace {

// Closes whatever key is still open when the operation ends, also by an error.
struct KeyCloser {
  IRegistry& reg;
  ~KeyCloser() { reg.CloseKey(); }
};

// Opens a key for writing under HKEY_CLASSES_ROOT or, where Windows refuses
// it there (a standard user may not create machine-wide classes), under the
// user's own classes, which Windows shows in HKEY_CLASSES_ROOT.
bool OpenForWriting(IRegistry& reg, const std::string& key) {
  return reg.OpenKeyCreate(key, RegistryRoot::Classes) || reg.OpenKeyCreate(key, RegistryRoot::UserClasses);
}

void WriteDefault(IRegistry& reg, const std::string& key, const std::string& value, const std::string& data) {
  if (OpenForWriting(reg, key)) reg.WriteString(value, data);
}

// Deletes a key tree from the user's classes and from HKEY_CLASSES_ROOT:
// a binding is taken back wherever it was made.
void DeleteEverywhere(IRegistry& reg, const std::string& key) {
  reg.DeleteKeyTree(key, RegistryRoot::UserClasses);
  reg.DeleteKeyTree(key, RegistryRoot::Classes);
}

// Windows compares file names without regard to letter case.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void RegisterFileType(bool Register, bool RemoveClass, const std::string& Extension, const std::string& ClassName,
                      const std::string& ContentType, const std::string& Description, std::int32_t IconIndex) {
  IRegistry& reg = platform::Registry();
  KeyCloser closer{reg};
  const std::string extKey = "." + Extension;
  const std::string undoKey = extKey + "\\" + kUndoClassKey;

  // The decisions rest on the state before the call, as HKEY_CLASSES_ROOT
  // shows it (also the machine's class where the binding goes to the user's).
  std::string previousClass, previousContentType;
  if (Register && reg.OpenKeyExisting(extKey)) {
    previousClass = reg.ReadString("");
    previousContentType = reg.ReadString("Content Type");
  }
  if (!OpenForWriting(reg, extKey)) return;

  const std::string program = platform::Environment().ProgramFileName();
  const std::string command = "\"" + program + "\" \"%1\"";
  if (Register) {
    if (!previousClass.empty() && previousClass != ClassName) WriteDefault(reg, undoKey, "", previousClass);
    if (previousContentType.empty()) WriteDefault(reg, extKey, "Content Type", ContentType);
    WriteDefault(reg, extKey, "", ClassName);
    WriteDefault(reg, ClassName + "\\shell", "", "Open");
    WriteDefault(reg, ClassName + "\\shell\\Open\\Command", "", command);
    WriteDefault(reg, ClassName, "", Description);
    WriteDefault(reg, ClassName + "\\DefaultIcon", "",
                 IconIndex >= 0 ? program + "," + std::to_string(IconIndex) : std::string("%1"));
    reg.NotifyShell();
    return;
  }

  // Only a binding to this very program is taken back: another copy (the
  // installed one, a portable one) keeps its own.
  const std::string commandKey = ClassName + "\\shell\\Open\\Command";
  if (reg.OpenKeyExisting(commandKey)) {
    const std::string bound = reg.ReadString("");
    if (!bound.empty() && !SameText(bound, command)) {
      reg.CloseKey();
      return;
    }
  }
  std::string savedClass;
  if (reg.OpenKeyExisting(undoKey)) savedClass = reg.ReadString("");
  if (!savedClass.empty()) {
    WriteDefault(reg, extKey, "", savedClass);
  } else if (reg.OpenKeyExisting(extKey) && reg.ReadString("") == ClassName && OpenForWriting(reg, extKey)) {
    // Nothing was bound before: the extension names no class any more, and
    // loses the content type only where it is the one the binding wrote.
    reg.DeleteValue("");
    if (reg.ReadString("Content Type") == ContentType) reg.DeleteValue("Content Type");
  }
  if (RemoveClass) DeleteEverywhere(reg, ClassName);
  DeleteEverywhere(reg, undoKey);
  reg.NotifyShell();
}

void RegisterMacroFileType(bool Register) {
  platform::FileTypes().RegisterFileType(Register, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
}

}  // namespace kestrow
