#include "platform/linux/xdg_file_types.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// mimeapps.list with the default set: a freedesktop key file, whose lines
// end with LF alone, also when it is new (the INI writer begins a new file
// with CR LF, as Windows does).
std::string WithDefault(const std::string& mimeApps, const std::string& mime, const std::string& desktopId) {
  std::string updated = IniWriteValue(mimeApps, kDefaults, mime, desktopId);
  if (mimeApps.find("\r\n") != std::string::npos) return updated;
  std::string lf;
  for (std::size_t i = 0; i < updated.size(); ++i)
    if (!(updated[i] == '\r' && i + 1 < updated.size() && updated[i + 1] == '\n')) lf += updated[i];
  return lf;
}

}  // namespace

XdgFileTypes::XdgFileTypes(std::string programPath, std::string dataHome, std::string configHome, std::string dataDirs)
    : program_(std::move(programPath)),
      dataHome_(dataHome.empty() ? Home("XDG_DATA_HOME", "/.local/share") : std::move(dataHome)),
      configHome_(configHome.empty() ? Home("XDG_CONFIG_HOME", "/.config") : std::move(configHome)),
      dataDirs_(!dataDirs.empty()                                              ? std::move(dataDirs)
                : std::getenv("XDG_DATA_DIRS") && *std::getenv("XDG_DATA_DIRS") ? std::getenv("XDG_DATA_DIRS")
                                                                                : "/usr/local/share:/usr/share") {}

namespace {

// The program a desktop entry's Exec key starts: its first word, found on
// the PATH when it has no folder.
std::string ExecProgram(const std::string& entry) {
  std::istringstream lines(entry);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Exec=", 0) != 0) continue;
    std::string program = line.substr(5, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 5);
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
      const std::string candidate = folder + "/" + program;
      if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
  }
  return {};
}

bool SameProgram(const std::string& a, const std::string& b) {
  std::error_code ec;
  return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::string XdgFileTypes::SystemDesktopId(const std::string& mime) const {
  std::istringstream folders(dataDirs_);
  bool typeKnown = false;
  std::string id;
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty() || folder.front() != '/') continue;
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(folder + "/mime/packages", ec)) {
      const std::optional<std::string> types = ReadFile(file.path().string());
      if (types && types->find("type=\"" + mime + "\"") != std::string::npos) typeKnown = true;
    }
    if (!id.empty()) continue;
    const std::optional<std::string> entry = ReadFile(folder + "/applications/kestrow.desktop");
    if (entry && entry->find("MimeType=") != std::string::npos && entry->find(mime + ";") != std::string::npos &&
        SameProgram(ExecProgram(*entry), program_))
      id = "kestrow.desktop";
  }
  return typeKnown ? id : std::string();
}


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
  // With the package's own entry for this program, that entry is the
  // binding, and the copy the chain knows.
  const std::string systemId = SystemDesktopId(mime);
  const std::string ownId = systemId.empty() ? desktopId : systemId;
  // The user's own copies, where the system has its own for this program.
  auto removeCopies = [&] {
    std::error_code ec;
    const bool desktop = std::filesystem::remove(DesktopFile(ClassName), ec);
    const bool type = std::filesystem::remove(MimePackageFile(ClassName), ec);
    if (type) RunTool("update-mime-database", dataHome_ + "/mime");
    if (desktop) RunTool("update-desktop-database", dataHome_ + "/applications");
  };

  if (Register) {
    std::string before = IniReadValue(mimeApps, kDefaults, mime).value_or("");
    if (!systemId.empty() && before == desktopId) {
      // This program's own binding from before the package came: the
      // package's entry takes its place in the chain.
      before = chain.Displaced(desktopId);
      chain.Remember(desktopId, "");
    }
    NoteBinding(chain, ownId, before);
    if (!systemId.empty()) {
      WriteFile(MimeAppsFile(), WithDefault(mimeApps, mime, systemId));
      removeCopies();
      return;
    }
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
    WriteFile(MimeAppsFile(), WithDefault(mimeApps, mime, desktopId));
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
  const std::string restore = NoteTakingBack(chain, ownId);
  if (IniReadValue(mimeApps, kDefaults, mime) == ownId)
    WriteFile(MimeAppsFile(), restore.empty() ? IniDeleteValue(mimeApps, kDefaults, mime)
                                              : WithDefault(mimeApps, mime, restore));
  if (!systemId.empty()) {
    removeCopies();  // the system's type and entry stay, the package's
    return;
  }
  std::error_code ec;
  if (RemoveClass) std::filesystem::remove(DesktopFile(ClassName), ec);
}

}  // namespace kestrow::posix
