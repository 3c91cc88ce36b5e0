#include "platform/linux/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/errors.h"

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

}  // namespace

bool PosixFileSystem::FileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PosixFileSystem::FolderExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void PosixFileSystem::WriteWholeFile(const std::string& name, const void* data, std::size_t bytes) {
  Descriptor fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) Fail(errno, "Cannot create the macro file", name);
  if (bytes > 0) {
    const ssize_t put = ::write(fd.get(), data, bytes);
    if (put < 0) Fail(errno, "Cannot write the macro file", name);
    if (static_cast<std::size_t>(put) != bytes) Fail(ENOSPC, "Cannot write the macro file", name);
  }
  if (fd.Close() != 0) Fail(errno, "Cannot write the macro file", name);
}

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
