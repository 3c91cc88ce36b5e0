#include "platform/linux/session_window.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kestrow::posix {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A folder only its owner, the person, may enter: not a link, theirs, and
// closed to the group and to others.
bool Private(const std::string& folder) {
  struct stat st;
  return !folder.empty() && folder[0] == '/' && lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// The session's runtime folder where it is safe, else a folder of the
// person's own in /tmp, made only when something is to be put there.
std::string RuntimeFolder() {
  if (const std::string runtime = Variable("XDG_RUNTIME_DIR"); Private(runtime)) return runtime;
  return "/tmp/kestrow-" + std::to_string(getuid());
}

// A display's name as part of a file's: what is not a letter, digit, dot,
// dash or underscore becomes an underscore.
std::string FileNamePart(const std::string& display) {
  if (display.empty()) return "none";
  std::string part;
  for (char c : display) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    part += plain ? c : '_';
  }
  return part.substr(0, 64);
}

// Opens (or makes) one of the files, the person's own, never through a link.
int OpenOwn(const std::string& file, bool create) {
  const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

// A lock of the open file itself (not of the process), so that no other
// opening of the file in this process lets go of it.
bool TakeLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool FillAddress(const std::string& file, sockaddr_un& address) {
  if (file.size() >= sizeof address.sun_path) return false;
  address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, file.c_str(), file.size() + 1);
  return true;
}

std::string ReadAll(int fd, std::size_t limit) {
  std::string content;
  char buffer[4096];
  ssize_t n;
  while (content.size() <= limit && (n = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, n);
  return content;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A file written whole beside its name, then put in its place.
void WriteFile(const std::string& file, const std::string& content) {
  const std::string temporary = file + "." + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const bool written = WriteAll(fd, content.data(), content.size());
  close(fd);
  if (!written || rename(temporary.c_str(), file.c_str()) != 0) unlink(temporary.c_str());
}

}  // namespace

PosixSessionWindow::PosixSessionWindow(std::string display, std::string runtimeFolder)
    : folder_(runtimeFolder.empty() ? RuntimeFolder() : std::move(runtimeFolder)) {
  if (display.empty()) display = Variable("WAYLAND_DISPLAY");
  if (display.empty()) display = Variable("DISPLAY");
  name_ = "kestrow-" + FileNamePart(display);
  sockaddr_un address;
  if (!FillAddress(Path(".socket"), address)) folder_.clear();  // no room for the socket's name
}

bool PosixSessionWindow::Usable(bool make) {
  if (folder_.empty()) return false;
  // Where it is there already, Private() looks at whose it is.
  if (make) mkdir(folder_.c_str(), 0700);
  if (Private(folder_)) return true;
  struct stat st;
  if (lstat(folder_.c_str(), &st) == 0) folder_.clear();  // there, and not the person's alone: no place to meet
  return false;
}

PosixSessionWindow::~PosixSessionWindow() {
  if (claimed_ && !folder_.empty()) {
    // Gone before the lock is let go: the next window finds none of it.
    if (listening_ >= 0) unlink(Path(".socket").c_str());
    unlink(Path(".status").c_str());
  }
  for (int fd : {listening_, lock_, runs_})
    if (fd >= 0) close(fd);
}

std::string PosixSessionWindow::Path(const char* suffix) const { return folder_ + "/" + name_ + suffix; }

bool PosixSessionWindow::Claim() {
  if (claimed_ || !Usable(true)) return true;
  const int fd = OpenOwn(Path(".lock"), true);
  if (fd < 0) return true;  // no place to meet: a window of its own
  if (!TakeLock(fd, F_WRLCK)) {
    close(fd);
    return false;  // a live window holds it
  }
  lock_ = fd;
  claimed_ = true;
  // A socket left by a copy that crashed goes; this window's takes its name.
  const std::string socketFile = Path(".socket");
  unlink(socketFile.c_str());
  sockaddr_un address;
  const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listening >= 0 && FillAddress(socketFile, address) &&
      bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      chmod(socketFile.c_str(), 0600) == 0 && listen(listening, 16) == 0) {
    listening_ = listening;
  } else if (listening >= 0) {
    close(listening);
  }
  Publish({});
  return true;
}

void PosixSessionWindow::Publish(const std::string& status) {
  if (!claimed_ || lock_ < 0) return;
  WriteFile(Path(".status"), std::to_string(getpid()) + "\n" + status);
}

bool PosixSessionWindow::Locked(const std::string& file, short type) const {
  const int fd = OpenOwn(file, false);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  const bool locked = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return locked;
}

std::optional<ISessionWindow::TOpenWindow> PosixSessionWindow::Find() {
  // The window itself asks of no other.
  if (claimed_ || !Usable(false) || !Locked(Path(".lock"), F_WRLCK)) return std::nullopt;
  TOpenWindow window;
  const int fd = OpenOwn(Path(".status"), false);
  if (fd >= 0) {
    const std::string content = ReadAll(fd, 64 * 1024);
    close(fd);
    const auto newline = content.find('\n');
    const long process = std::atol(content.substr(0, newline).c_str());
    // The status of a window that is still there (not one left by a crash).
    if (newline != std::string::npos && process > 0 && kill(static_cast<pid_t>(process), 0) == 0) {
      window.process = static_cast<std::uint32_t>(process);
      window.status = content.substr(newline + 1);
    }
  }
  return window;
}

bool PosixSessionWindow::Send(const std::string& message) {
  if (claimed_ || message.size() > kMaxMessage || !Usable(false)) return false;
  sockaddr_un address;
  if (!FillAddress(Path(".socket"), address)) return false;
  // A window that has just taken its place may not listen yet: it is given
  // a few seconds, as long as it holds the place.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int fd = -1;
  for (;;) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    close(fd);
    if (!Locked(Path(".lock"), F_WRLCK) || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Only the person's own window takes the files.
  ucred peer{};
  socklen_t length = sizeof peer;
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  const bool sent = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid() &&
                    WriteAll(fd, message.data(), message.size());
  close(fd);
  return sent;
}

void PosixSessionWindow::Accept() {
  if (listening_ < 0) return;
  for (;;) {
    const int fd = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;  // none waiting
    ucred peer{};
    socklen_t length = sizeof peer;
    std::string message;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid()) {
      // The sender writes the whole message at once and closes: what has
      // not come within two seconds does not hold the window up longer.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      char buffer[4096];
      for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
          message.clear();  // cut short
          break;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        message.append(buffer, static_cast<std::size_t>(n));
        if (message.size() > kMaxMessage) {
          message.clear();
          break;
        }
      }
    }
    close(fd);
    if (!message.empty() && OnMessage) OnMessage(message);
  }
}

void PosixSessionWindow::MarkCommandLineRun() {
  if (runs_ >= 0 || !Usable(true)) return;
  const int fd = OpenOwn(Path(".runs"), true);
  if (fd < 0) return;
  if (TakeLock(fd, F_RDLCK))
    runs_ = fd;
  else
    close(fd);
}

bool PosixSessionWindow::CommandLineRunGoesOn() { return Usable(false) && Locked(Path(".runs"), F_WRLCK); }

}  // namespace kestrow::posix
