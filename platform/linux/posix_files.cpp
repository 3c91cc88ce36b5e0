#include "platform/linux/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "base/errors.h"
#include "base/shown_text.h"
#include "platform/platform.h"

namespace kestrow::posix {
namespace {

[[noreturn]] void Fail(int code, const char* what, const std::string& name) {
  throw EInOutError(code, std::string(what) + " \"" + ShownName(name) + "\": " + std::strerror(code) + " (error " +
                              std::to_string(code) + ")");
}

// What a file that is not a plain file or a folder is, in words.
const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO (a named pipe)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

// A descriptor closed when it goes; Close() reports a failure.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Close() { return ::close(Release()); }
  // Hands the descriptor on, to be closed by its new owner.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// One read() moves at most about 2 GiB, and a signal may cut it short.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

class ReadableFile : public IReadableFile {
 public:
  ReadableFile(int fd, std::string name, bool pipe) : fd_(fd), name_(std::move(name)), pipe_(pipe) {}
  bool IsPipe() override { return pipe_; }
  std::uint64_t Size() override {
    if (pipe_) return 0;
    struct stat st {};
    if (fstat(fd_.get(), &st) != 0) Fail(errno, "Cannot read the macro file", name_);
    return static_cast<std::uint64_t>(st.st_size);
  }
  void Read(void* into, std::size_t bytes) override {
    char* at = static_cast<char*>(into);
    while (bytes > 0) {
      const std::size_t got = ReadSome(at, bytes);
      if (got == 0)
        throw EInOutError(EInOutError::kEndOfFile,
                          "Cannot read the macro file \"" + ShownName(name_) + "\": Reached end of file");
      at += got;
      bytes -= got;
    }
  }
  std::size_t ReadSome(void* into, std::size_t bytes) override {
    if (bytes == 0) return 0;
    for (;;) {
      const ssize_t got = ::read(fd_.get(), into, bytes < kLargestTransfer ? bytes : kLargestTransfer);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) Fail(errno, "Cannot read the macro file", name_);
    }
  }

 private:
  Descriptor fd_;
  std::string name_;
  bool pipe_;
};

class WritableFile : public IWritableFile {
 public:
  WritableFile(int fd, std::string target) : fd_(fd), target_(std::move(target)) {}
  void Write(const void* data, std::size_t bytes) override {
    // write() may put fewer bytes than asked (a signal, a pipe's room); what
    // it never does is put none without a reason, so none is a full disk.
    const char* at = static_cast<const char*>(data);
    while (bytes > 0) {
      const ssize_t put = ::write(fd_.get(), at, bytes < kLargestTransfer ? bytes : kLargestTransfer);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) Fail(errno, "Cannot write the macro file", target_);
      if (put == 0) Fail(ENOSPC, "Cannot write the macro file", target_);
      at += put;
      bytes -= static_cast<std::size_t>(put);
    }
  }
  void Commit() override {
    if (::fsync(fd_.get()) != 0) Fail(errno, "Cannot write the macro file", target_);
    if (fd_.Close() != 0) Fail(errno, "Cannot write the macro file", target_);
  }

 private:
  Descriptor fd_;
  std::string target_;
};

std::string FolderOf(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// A hold on a name: a lock on a file of its own in a folder only this user
// may enter. The kernel lets the lock go with the process, however it ends.
class NameHold : public INameHold {
 public:
  NameHold(int fd, std::string lockFile) : fd_(fd), lockFile_(std::move(lockFile)) {}
  ~NameHold() override {
    // Removed while still held: whoever opens the name afterwards makes a
    // new file, and one that opened the old one finds it gone (below).
    ::unlink(lockFile_.c_str());
  }

 private:
  Descriptor fd_;
  std::string lockFile_;
};

// The folder for the holds: the session's runtime folder, else one of this
// user's own in the temporary folder; made only this user may enter, and
// refused when it is anyone else's (or a link).
std::string HoldFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base;
  if (runtime != nullptr && runtime[0] == '/') {
    base = runtime;
  } else {
    const char* tmp = std::getenv("TMPDIR");
    base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
  }
  const std::string folder = base + "/kestrow-" + std::to_string(::getuid()) + "-holds";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) Fail(errno, "Cannot hold the name of", folder);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) Fail(errno, "Cannot hold the name of", folder);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0)
    Fail(EPERM, "Cannot hold names in a folder that is not this user's own:", folder);
  return folder;
}

// The name of a file as one string for every way of spelling it: its
// folder's real path and its own name.
std::string OneSpelling(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path path(name);
  std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  const std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
  if (!ec) folder = real;
  return (folder / path.filename()).string();
}

// The machine's file system, offered to what runs before the program
// installs its services.
PosixFileSystem machineFiles;
const bool offered = (platform::OfferMachineFileSystem(&machineFiles), true);

}  // namespace

bool PosixFileSystem::FileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PosixFileSystem::FolderExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TFileStatus PosixFileSystem::StatusOf(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    const int code = errno;
    // A name that leads nowhere: nothing, a link to nothing, a file where
    // a folder should be on the way.
    if (code == ENOENT || code == ENOTDIR) return {TFileStatus::Kind::Missing, {}, code};
    return {TFileStatus::Kind::Unknown, std::strerror(code), code};
  }
  if (S_ISREG(st.st_mode)) return {TFileStatus::Kind::File, {}, 0, static_cast<std::uint64_t>(st.st_size)};
  if (S_ISDIR(st.st_mode)) return {TFileStatus::Kind::Folder, {}, 0};
  return {TFileStatus::Kind::Other, KindOf(st.st_mode), 0};
}

std::unique_ptr<IWritableFile> PosixFileSystem::CreateTemporary(const std::string& temporary,
                                                                const std::string& target) {
  // The owner's alone until it takes the old file's permissions below: a
  // recording holds everything typed, passwords included.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) Fail(errno, "Cannot create the macro file", target);
  auto file = std::make_unique<WritableFile>(fd, target);
  // Held while it is written: RemoveAbandonedTemporary of another copy of
  // the program leaves it alone.
  ::flock(fd, LOCK_EX | LOCK_NB);
  // The new file keeps the old one's permissions: a macro shared with the
  // group stays shared.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
  return file;
}

void PosixFileSystem::PutInPlace(const std::string& temporary, const std::string& target) {
  // rename() would replace a file without write permission, a device or a
  // link's target alike; a macro that may not be written stays as it is, as
  // writing into it would, and only a plain file (or a link) is replaced.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(EISDIR, "Cannot write the macro file", target);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) Fail(EPERM, "Cannot write the macro file", target);
    if (S_ISREG(st.st_mode) && ::access(target.c_str(), W_OK) != 0) Fail(errno, "Cannot write the macro file", target);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) Fail(errno, "Cannot write the macro file", target);
  // The new name on the disk too; a failure here loses nothing the rename
  // did not already keep.
  const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

bool PosixFileSystem::RemoveFile(const std::string& name) { return ::unlink(name.c_str()) == 0; }

bool PosixFileSystem::CreateFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

std::unique_ptr<IReadableFile> PosixFileSystem::OpenForReading(const std::string& name, TOpenFor kind) {
  // Without waiting: a FIFO would wait for a writer, a terminal for a key.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail(errno, "Cannot open the macro file", name);
  Descriptor held(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) Fail(errno, "Cannot open the macro file", name);
  const bool pipe = S_ISFIFO(st.st_mode);
  if (S_ISDIR(st.st_mode)) Fail(EISDIR, "Cannot open the macro file", name);
  if (!S_ISREG(st.st_mode) && !(pipe && kind == TOpenFor::PlainFileOrPipe))
    throw EInOutError(EINVAL, "Cannot open the macro file \"" + ShownName(name) + "\": it is " + KindOf(st.st_mode) +
                                  ", not a plain file");
  // From here on a read of a pipe waits for what its writer sends, and
  // ends when no writer is left (at once for a FIFO that has none).
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::make_unique<ReadableFile>(held.Release(), name, pipe);
}

std::vector<std::string> PosixFileSystem::FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool PosixFileSystem::RemoveAbandonedTemporary(const std::string& name, std::uint32_t olderThanSeconds) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  Descriptor held(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if (std::time(nullptr) - st.st_mtime < static_cast<std::time_t>(olderThanSeconds)) return false;
  // A write that is still going holds its lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  // Still the very file that was looked at, not a new one of that name.
  struct stat now {};
  if (::lstat(name.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) return false;
  return ::unlink(name.c_str()) == 0;
}

std::unique_ptr<INameHold> PosixFileSystem::HoldName(const std::string& name) {
  const std::string spelling = OneSpelling(name);
  // FNV-1a: a short name for the lock file, the same in every copy.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : spelling) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char file[40];
  std::snprintf(file, sizeof file, "/%016llx.lock", static_cast<unsigned long long>(hash));
  const std::string lockFile = HoldFolder() + file;
  for (int attempt = 0; attempt < 8; ++attempt) {
    Descriptor fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) Fail(errno, "Cannot hold the name of", name);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) Fail(errno, "Cannot hold the name of", name);
      return nullptr;  // another's
    }
    // The lock file may have been removed by its last holder between the
    // open and the lock: then the hold is taken on the new one.
    struct stat mine {}, there {};
    if (::fstat(fd.get(), &mine) == 0 && ::stat(lockFile.c_str(), &there) == 0 && mine.st_ino == there.st_ino &&
        mine.st_dev == there.st_dev)
      return std::make_unique<NameHold>(fd.Release(), lockFile);
  }
  Fail(EAGAIN, "Cannot hold the name of", name);
}

}  // namespace kestrow::posix
