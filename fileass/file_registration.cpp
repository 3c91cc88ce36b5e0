#include "fileass/file_registration.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/displaced_classes.h"
#include "platform/platform.h"

namespace kestrow {
namespace {

// Closes whatever key is still open when the operation ends, also by an error.
struct KeyCloser {
  IRegistry& reg;
  ~KeyCloser() { reg.CloseKey(); }
};

// Windows compares file names without regard to letter case.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The class that names the file type itself: a copy's class is it, or it
// and a dot and the copy's own part.
std::string TypeClassOf(const std::string& className) { return className.substr(0, className.find('.')); }

// The undo key of one root: for each copy's class, a value naming the
// class its binding displaced. The type's own class keeps its place in the
// default value, where every earlier version kept it.
class RegistryChain : public IDisplacedClasses {
 public:
  RegistryChain(IRegistry& reg, RegistryRoot root, std::string undoKey, std::string typeClass)
      : reg_(reg), root_(root), undoKey_(std::move(undoKey)), typeClass_(std::move(typeClass)) {}
  std::vector<std::string> Copies() override {
    std::vector<std::string> copies;
    if (!reg_.OpenKeyExisting(undoKey_, root_)) return copies;
    for (const std::string& name : reg_.ValueNames()) copies.push_back(name.empty() ? typeClass_ : name);
    return copies;
  }
  std::string Displaced(const std::string& copy) override {
    return reg_.OpenKeyExisting(undoKey_, root_) ? reg_.ReadString(ValueOf(copy)) : std::string();
  }
  void Remember(const std::string& copy, const std::string& displaced) override {
    if (displaced.empty()) {
      if (reg_.OpenKeyExisting(undoKey_, root_)) reg_.DeleteValue(ValueOf(copy));
    } else if (reg_.OpenKeyCreate(undoKey_, root_)) {
      reg_.WriteString(ValueOf(copy), displaced);
    }
  }

 private:
  std::string ValueOf(const std::string& copy) const { return copy == typeClass_ ? std::string() : copy; }
  IRegistry& reg_;
  RegistryRoot root_;
  std::string undoKey_, typeClass_;
};

struct Binding {
  const std::string& Extension;
  const std::string& ClassName;
  const std::string& ContentType;
  const std::string& Description;
  std::int32_t IconIndex;
  std::string extKey, undoKey, program, command;
};

void WriteDefault(IRegistry& reg, RegistryRoot root, const std::string& key, const std::string& value,
                  const std::string& data) {
  if (reg.OpenKeyCreate(key, root)) reg.WriteString(value, data);
}

// Writes the binding into one root; false when its extension key can be
// neither opened nor made there. `previousClass` and `previousContentType`
// are what the shell showed before the call.
bool BindIn(IRegistry& reg, RegistryRoot root, const Binding& b, const std::string& previousClass,
            const std::string& previousContentType) {
  if (!reg.OpenKeyCreate(b.extKey, root)) return false;
  RegistryChain chain(reg, root, b.undoKey, TypeClassOf(b.ClassName));
  NoteBinding(chain, b.ClassName, previousClass);
  // The content type the shell showed stays: a key of the person's own
  // hides the machine's values, so it gets that one; only where none was
  // shown does the binding's go in.
  if (reg.OpenKeyExisting(b.extKey, root) && reg.ReadString("Content Type").empty())
    WriteDefault(reg, root, b.extKey, "Content Type", previousContentType.empty() ? b.ContentType : previousContentType);
  WriteDefault(reg, root, b.extKey, "", b.ClassName);
  WriteDefault(reg, root, b.ClassName + "\\shell", "", "Open");
  WriteDefault(reg, root, b.ClassName + "\\shell\\Open\\Command", "", b.command);
  WriteDefault(reg, root, b.ClassName, "", b.Description);
  WriteDefault(reg, root, b.ClassName + "\\DefaultIcon", "",
               b.IconIndex >= 0 ? b.program + "," + std::to_string(b.IconIndex) : std::string("%1"));
  return true;
}

// Takes this copy's binding back from one root: the extension gets back
// what the copy displaced where it still names the copy; a copy that
// displaced this one inherits that; the class goes; an undo key or an
// extension key left empty goes too.
void TakeBackIn(IRegistry& reg, RegistryRoot root, const Binding& b, bool RemoveClass) {
  // A class whose command names another program is another copy's (one
  // that bound it under this name before copies had names of their own).
  if (reg.OpenKeyExisting(b.ClassName + "\\shell\\Open\\Command", root)) {
    const std::string bound = reg.ReadString("");
    if (!bound.empty() && !SameText(bound, b.command)) return;
  }
  RegistryChain chain(reg, root, b.undoKey, TypeClassOf(b.ClassName));
  const std::string restore = NoteTakingBack(chain, b.ClassName);
  if (reg.OpenKeyExisting(b.extKey, root) && reg.ReadString("") == b.ClassName) {
    if (!restore.empty()) {
      WriteDefault(reg, root, b.extKey, "", restore);
    } else {
      // Nothing was bound before: the extension names no class any more,
      // and loses the content type only where it is the one the binding wrote.
      reg.DeleteValue("");
      if (reg.ReadString("Content Type") == b.ContentType) reg.DeleteValue("Content Type");
    }
  }
  if (RemoveClass) reg.DeleteKeyTree(b.ClassName, root);
  reg.DeleteEmptyKey(b.undoKey, root);
  reg.DeleteEmptyKey(b.extKey, root);
}

}  // namespace

void RegisterFileType(bool Register, bool RemoveClass, const std::string& Extension, const std::string& ClassName,
                      const std::string& ContentType, const std::string& Description, std::int32_t IconIndex) {
  IRegistry& reg = platform::Registry();
  KeyCloser closer{reg};
  Binding b{Extension, ClassName, ContentType, Description, IconIndex, "." + Extension, {}, {}, {}};
  b.undoKey = b.extKey + "\\" + kUndoClassKey;
  b.program = platform::Environment().ProgramFileName();
  b.command = "\"" + b.program + "\" \"%1\"";

  if (!Register) {
    // Wherever it was made: the user's own classes, and HKEY_CLASSES_ROOT
    // for a binding made there (by an earlier version, or where the system
    // shows no user classes there).
    TakeBackIn(reg, RegistryRoot::UserClasses, b, RemoveClass);
    TakeBackIn(reg, RegistryRoot::Classes, b, RemoveClass);
    reg.NotifyShell();
    return;
  }

  // The decisions rest on the state before the call, as HKEY_CLASSES_ROOT
  // shows it (also the machine's class where the person has none).
  std::string previousClass, previousContentType;
  if (reg.OpenKeyExisting(b.extKey)) {
    previousClass = reg.ReadString("");
    previousContentType = reg.ReadString("Content Type");
  }
  // The person's own: their classes, which Windows shows in
  // HKEY_CLASSES_ROOT over the machine's. Where the system does not (Wine),
  // HKEY_CLASSES_ROOT gets the binding as well.
  const bool own = BindIn(reg, RegistryRoot::UserClasses, b, previousClass, previousContentType);
  const bool shown = reg.OpenKeyExisting(b.extKey) && reg.ReadString("") == ClassName;
  if (!own || !shown) BindIn(reg, RegistryRoot::Classes, b, previousClass, previousContentType);
  reg.NotifyShell();
}

std::string MacroFileClass(bool installed, const std::string& programFile, PathStyle style) {
  if (installed) return kMacroFileClass;
  // FNV-1a of the program's path, as the system compares paths.
  std::uint32_t hash = 2166136261u;
  for (const char c : style == PathStyle::Windows ? Lower(programFile) : programFile) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char copy[16];
  std::snprintf(copy, sizeof copy, "%08X", static_cast<unsigned>(hash));
  return std::string(kMacroFileClass) + ".Portable." + copy;
}

void RegisterMacroFileType(bool Register) {
  IEnvironment& environment = platform::Environment();
  platform::FileTypes().RegisterFileType(
      Register, true, "mcr",
      MacroFileClass(environment.InstalledProgram(), environment.ProgramFileName(), platform::Current().pathStyle),
      "Macros", "Macros", 0);
}

}  // namespace kestrow
