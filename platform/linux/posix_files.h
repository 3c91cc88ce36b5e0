// Macro files on a POSIX file system: open, read and write system calls,
// errors with errno and strerror's text.
#pragma once

#include "platform/file_system.h"

namespace kestrow::posix {

class PosixFileSystem : public IFileSystem {
 public:
  bool FileExists(const std::string& name) override;
  bool FolderExists(const std::string& name) override;
  void WriteWholeFile(const std::string& name, const void* data, std::size_t bytes) override;
  bool CreateFolder(const std::string& path) override;
  std::unique_ptr<IReadableFile> OpenForReading(const std::string& name) override;
};

}  // namespace kestrow::posix
