#include "platform/linux/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/errors.h"
#include "platform/platform.h"

namespace kestrow::posix {
namespace {

[[noreturn]] void Fail(int code, const char* what, const std::string& name) {
  throw EInOutError(code, std::string(what) + " \"" + name + "\": " + std::strerror(code) + " (error " +
                              std::to_string(code) + ")");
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
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

 private:
  int fd_;
};

class ReadableFile : public IReadableFile {
 public:
  ReadableFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  std::uint64_t Size() override {
    struct stat st {};
    if (fstat(fd_.get(), &st) != 0) Fail(errno, "Cannot read the macro file", name_);
    return static_cast<std::uint64_t>(st.st_size);
  }
  void Read(void* into, std::size_t bytes) override {
    if (bytes == 0) return;
    const ssize_t got = ::read(fd_.get(), into, bytes);
    if (got < 0) Fail(errno, "Cannot read the macro file", name_);
    if (static_cast<std::size_t>(got) != bytes)
      throw EInOutError(EInOutError::kEndOfFile, "Cannot read the macro file \"" + name_ + "\": Reached end of file");
  }

 private:
  Descriptor fd_;
  std::string name_;
};

class WritableFile : public IWritableFile {
 public:
  WritableFile(int fd, std::string target) : fd_(fd), target_(std::move(target)) {}
  void Write(const void* data, std::size_t bytes) override {
    // write() may put fewer bytes than asked (a signal, a pipe's room); what
    // it never does is put none without a reason, so none is a full disk.
    const char* at = static_cast<const char*>(data);
    while (bytes > 0) {
      const ssize_t put = ::write(fd_.get(), at, bytes);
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

// The offer of the machine's file system to what runs before the program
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

std::unique_ptr<IWritableFile> PosixFileSystem::CreateTemporary(const std::string& temporary,
                                                                const std::string& target) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) Fail(errno, "Cannot create the macro file", target);
  auto file = std::make_unique<WritableFile>(fd, target);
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

std::unique_ptr<IReadableFile> PosixFileSystem::OpenForReading(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(errno, "Cannot open the macro file", name);
  return std::make_unique<ReadableFile>(fd, name);
}

}  // namespace kestrow::posix
