#include "platform/linux/xdg_file_types.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "platform/displaced_classes.h"
#include "platform/ini_text.h"

extern char** environ;

namespace kestrow::posix {
namespace {

constexpr const char* kDefaults = "Default Applications";

std::string Home(const char* variable, const char* fallback) {
  if (const char* v = std::getenv(variable); v != nullptr && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + fallback;
}

std::optional<std::string> ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Written beside and renamed over, so a failure leaves the old file whole.
void WriteFile(const std::string& file, const std::string& content) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  const std::string temporary = file + ".kestrow-new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    out.flush();
    if (!out) throw Exception("Unable to write to " + file);
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    throw Exception("Unable to write to " + file);
  }
}

std::string XmlEscaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A desktop entry's string value: backslash and control characters escaped.
std::string ValueEscaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Refreshes a cache the desktop reads, if its tool is installed; runs it
// directly, never through a shell.
void RunTool(const char* tool, const std::string& argument) {
  pid_t pid;
  std::string arg = argument;
  char* argv[] = {const_cast<char*>(tool), arg.data(), nullptr};
  if (posix_spawnp(&pid, tool, nullptr, nullptr, argv, environ) == 0) {
    int status;
    waitpid(pid, &status, 0);
  }
}

}  // namespace

XdgFileTypes::XdgFileTypes(std::string programPath, std::string dataHome, std::string configHome)
    : program_(std::move(programPath)),
      dataHome_(dataHome.empty() ? Home("XDG_DATA_HOME", "/.local/share") : std::move(dataHome)),
      configHome_(configHome.empty() ? Home("XDG_CONFIG_HOME", "/.config") : std::move(configHome)) {}

std::string XdgFileTypes::MimeTypeOf(const std::string& className) {
  std::string name;
  for (char c : className.substr(0, className.find('.'))) name += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "application/x-" + name;
}

std::string XdgFileTypes::IconNameOf(const std::string& mimeType) {
  std::string name = mimeType;
  for (char& c : name)
    if (c == '/') c = '-';
  return name;
}

std::string XdgFileTypes::DesktopIdOf(const std::string& className) { return "kestrow-" + className + ".desktop"; }

std::string XdgFileTypes::DesktopFile(const std::string& className) const {
  return dataHome_ + "/applications/" + DesktopIdOf(className);
}
std::string XdgFileTypes::MimePackageFile(const std::string& className) const {
  return dataHome_ + "/mime/packages/kestrow-" + className.substr(0, className.find('.')) + ".xml";
}
std::string XdgFileTypes::UndoFile(const std::string& extension, const std::string& desktopId) const {
  return dataHome_ + "/kestrow/" + extension + (desktopId.empty() ? "" : "." + desktopId) + ".UndoClass_Quor";
}

namespace {

// The defaults the copies displaced, a file each.
class UndoFiles : public IDisplacedClasses {
 public:
  UndoFiles(const XdgFileTypes& types, std::string extension, std::string typeId)
      : types_(types), extension_(std::move(extension)), typeId_(std::move(typeId)) {}
  std::vector<std::string> Copies() override {
    std::vector<std::string> copies;
    std::error_code ec;
    const std::string prefix = extension_ + ".", suffix = ".UndoClass_Quor";
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(types_.UndoFile(extension_)).parent_path(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name == extension_ + suffix) {
        copies.push_back(typeId_);
      } else if (name.size() > prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
                 name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        copies.push_back(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
      }
    }
    return copies;
  }
  std::string Displaced(const std::string& copy) override {
    std::string id = ReadFile(File(copy)).value_or("");
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    return id;
  }
  void Remember(const std::string& copy, const std::string& displaced) override {
    std::error_code ec;
    if (displaced.empty())
      std::filesystem::remove(File(copy), ec);
    else
      WriteFile(File(copy), displaced + "\n");
  }

 private:
  std::string File(const std::string& copy) const {
    return types_.UndoFile(extension_, copy == typeId_ ? std::string() : copy);
  }
  const XdgFileTypes& types_;
  std::string extension_, typeId_;
};

}  // namespace

std::string XdgFileTypes::ExecLine(const std::string& programPath) {
  const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string exec;
  if (programPath.find_first_of(reserved) == std::string::npos) {
    exec = programPath;
  } else {
    exec = "\"";
    for (char c : programPath) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
      exec += c;
    }
    exec += "\"";
  }
  std::string withPercent;  // a literal percent sign is doubled
  for (char c : exec) withPercent += c == '%' ? std::string("%%") : std::string(1, c);
  return ValueEscaped(withPercent) + " %f";
}

void XdgFileTypes::RegisterFileType(bool Register, bool RemoveClass, const std::string& Extension,
                                    const std::string& ClassName, const std::string& ContentType,
                                    const std::string& Description, std::int32_t) {
  const std::string mime = MimeTypeOf(ClassName), desktopId = DesktopIdOf(ClassName);
  const std::string mimeApps = ReadFile(MimeAppsFile()).value_or("");
  UndoFiles chain(*this, Extension, DesktopIdOf(ClassName.substr(0, ClassName.find('.'))));

  if (Register) {
    NoteBinding(chain, desktopId, IniReadValue(mimeApps, kDefaults, mime).value_or(""));
    if (!std::filesystem::exists(MimePackageFile(ClassName))) {
      WriteFile(MimePackageFile(ClassName),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                "  <mime-type type=\"" + mime + "\">\n"
                "    <comment>" + XmlEscaped(ContentType) + "</comment>\n"
                "    <icon name=\"" + IconNameOf(mime) + "\"/>\n"
                "    <glob pattern=\"*." + XmlEscaped(Extension) + "\"/>\n"
                "  </mime-type>\n"
                "</mime-info>\n");
      RunTool("update-mime-database", dataHome_ + "/mime");
    }
    WriteFile(MimeAppsFile(), IniWriteValue(mimeApps, kDefaults, mime, desktopId));
    WriteFile(DesktopFile(ClassName), "[Desktop Entry]\n"
                                      "Type=Application\n"
                                      "Name=Kestrow\n"
                                      "Comment=" + ValueEscaped(Description) + "\n"
                                      "Exec=" + ExecLine(program_) + "\n"
                                      "Icon=kestrow\n"
                                      "MimeType=" + mime + ";\n"
                                      "NoDisplay=true\n"
                                      "Terminal=false\n");
    RunTool("update-desktop-database", dataHome_ + "/applications");
    return;
  }

  // Only a default that still names this copy is taken back: the person's
  // own choice, and another copy's binding, stay. Without a previous
  // default to give back, the entry goes (it would name a desktop file that
  // is deleted below).
  const std::string restore = NoteTakingBack(chain, desktopId);
  if (IniReadValue(mimeApps, kDefaults, mime) == desktopId)
    WriteFile(MimeAppsFile(), restore.empty() ? IniDeleteValue(mimeApps, kDefaults, mime)
                                              : IniWriteValue(mimeApps, kDefaults, mime, restore));
  std::error_code ec;
  if (RemoveClass) std::filesystem::remove(DesktopFile(ClassName), ec);
}

}  // namespace kestrow::posix
