#include "fileass/file_registration.h"

#include "platform/platform.h"

namespace kestrow {
namespace {

// Closes whatever key is still open when the operation ends, also by an error.
struct KeyCloser {
  IRegistry& reg;
  ~KeyCloser() { reg.CloseKey(); }
};

void WriteDefault(IRegistry& reg, const std::string& key, const std::string& value, const std::string& data) {
  if (reg.OpenKeyCreate(key)) reg.WriteString(value, data);
}

}  // namespace

void RegisterFileType(bool Register, bool RemoveClass, const std::string& Extension, const std::string& ClassName,
                      const std::string& ContentType, const std::string& Description, std::int32_t IconIndex) {
  IRegistry& reg = platform::Registry();
  KeyCloser closer{reg};
  const std::string extKey = "." + Extension;
  const std::string undoKey = extKey + "\\" + kUndoClassKey;
  if (!reg.OpenKeyCreate(extKey)) return;

  if (Register) {
    // Both reads come before any write: the decisions rest on the state
    // before the call.
    const std::string previousClass = reg.ReadString("");
    const std::string previousContentType = reg.ReadString("Content Type");
    const std::string program = platform::Environment().ProgramFileName();

    if (!previousClass.empty() && previousClass != ClassName) WriteDefault(reg, undoKey, "", previousClass);
    if (previousContentType.empty()) WriteDefault(reg, extKey, "Content Type", ContentType);
    WriteDefault(reg, extKey, "", ClassName);
    WriteDefault(reg, ClassName + "\\shell", "", "Open");
    WriteDefault(reg, ClassName + "\\shell\\Open\\Command", "", "\"" + program + "\" \"%1\"");
    WriteDefault(reg, ClassName, "", Description);
    WriteDefault(reg, ClassName + "\\DefaultIcon", "",
                 IconIndex >= 0 ? program + "," + std::to_string(IconIndex) : std::string("%1"));
    return;
  }

  if (reg.OpenKeyExisting(undoKey)) {
    const std::string savedClass = reg.ReadString("");
    if (reg.OpenKeyExisting(extKey)) reg.WriteString("", savedClass);
  }
  if (RemoveClass) reg.DeleteKeyTree(ClassName);
  reg.DeleteKeyTree(undoKey);
}

}  // namespace kestrow
