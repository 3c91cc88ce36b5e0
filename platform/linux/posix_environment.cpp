/*
 * Answers questions about the process and its surroundings by asking the kernel and the
 * environment variables afresh at each call. A system call that fails comes back as nullopt, an
 * empty string or false, so callers must check for these. The settings folder and the two Wayland
 * checks share one reader of variables, to which an unset variable and an empty one are the same.
 */
#include "platform/linux/posix_environment.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kestrow::posix {

std::optional<TFindData> PosixDirectoryLookup::FindFirst(const std::string& path) {
  if (path.empty() || path.back() == '/') return std::nullopt;
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  // lstat() does not follow links, so a plain name finds a link even when its target is gone.
  if (pattern.find_first_of("*?") == std::string::npos) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return std::nullopt;
    return TFindData{pattern, ""};
  }
  // Only * and ? are wildcards; a bracket stands for itself.
  std::string glob;
  // "a[1]*" becomes "a[[]1]*". FNM_NOESCAPE below likewise keeps a backslash literal, and
  // FNM_PERIOD keeps "*" from matching ".profile".
  for (char c : pattern) glob += c == '[' ? std::string("[[]") : std::string(1, c);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::vector<std::string> matches;
  while (dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && fnmatch(glob.c_str(), name.c_str(), FNM_NOESCAPE | FNM_PERIOD) == 0)
      matches.push_back(name);
  }
  closedir(d);
  if (matches.empty()) return std::nullopt;
  // readdir() gives names in no set order; taking the smallest makes the answer repeatable.
  return TFindData{*std::min_element(matches.begin(), matches.end()), ""};
}

bool InSystemFolder(const std::string& programFile) {
  // The closing slash matters: without it "/optional/x" would pass as "/opt". An empty name
  // matches no folder.
  for (const char* folder : {"/usr/", "/bin/", "/sbin/", "/opt/", "/snap/", "/app/", "/nix/store/", "/gnu/store/"})
    if (programFile.rfind(folder, 0) == 0) return true;
  return false;
}

std::string PosixEnvironment::CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

std::string PosixEnvironment::ProgramFileName() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink() writes no terminating zero, so the length must come from its result.
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

namespace {
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}
}  // namespace

std::string PosixEnvironment::UserSettingsFolder() {
  const std::string config = Variable("XDG_CONFIG_HOME");
  // A relative value is passed over in favour of HOME.
  if (!config.empty() && config[0] == '/') return config + "/kestrow";
  const std::string home = Variable("HOME");
  return home.empty() ? std::string() : home + "/.config/kestrow";
}

bool PosixEnvironment::WaylandSession() {
  return inputThroughX && (Variable("XDG_SESSION_TYPE") == "wayland" || !Variable("WAYLAND_DISPLAY").empty());
}

bool WaylandCompositorAnswers() {
  const std::string display = Variable("WAYLAND_DISPLAY");
  if (display.empty()) return false;
  std::string path = display;
  if (display[0] != '/') {
    const std::string runtime = Variable("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = runtime + "/" + display;
  }
  sockaddr_un address{};
  // The terminating zero must fit too, hence >= and not >.
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Only connecting tells a live compositor from a socket file left behind, which refuses.
  const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

}  // namespace kestrow::posix
