// Files on a POSIX file system: open, read, write, fsync and rename system
// calls, errors with errno and strerror's text. A link in a macro's place
// is replaced by the file written, as rename() does.
#pragma once

#include "platform/file_system.h"

namespace kestrow::posix {

class PosixFileSystem : public IFileSystem {
 public:
  bool FileExists(const std::string& name) override;
  bool FolderExists(const std::string& name) override;
  bool CreateFolder(const std::string& path) override;
  std::unique_ptr<IReadableFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<IWritableFile> CreateTemporary(const std::string& temporary, const std::string& target) override;
  void PutInPlace(const std::string& temporary, const std::string& target) override;
  bool RemoveFile(const std::string& name) override;
};

}  // namespace kestrow::posix
