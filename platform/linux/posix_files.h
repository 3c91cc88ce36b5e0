// Files on a POSIX file system: open, read, write, fsync and rename system
// calls, errors with errno and strerror's text. A link in a macro's place
// is replaced by the file written, as rename() does. A new file is its
// owner's alone (mode 0600); a file replaced keeps its mode. A temporary
// being written is held with flock(), and so are the names held for a
// recording (a lock file in the user's runtime folder).
#pragma once

#include "platform/file_system.h"

namespace kestrow::posix {

class PosixFileSystem : public IFileSystem {
 public:
  bool FileExists(const std::string& name) override;
  bool FolderExists(const std::string& name) override;
  TFileStatus StatusOf(const std::string& name) override;
  bool CreateFolder(const std::string& path) override;
  std::unique_ptr<IReadableFile> OpenForReading(const std::string& name, TOpenFor kind = TOpenFor::PlainFile) override;
  std::unique_ptr<IWritableFile> CreateTemporary(const std::string& temporary, const std::string& target) override;
  void PutInPlace(const std::string& temporary, const std::string& target) override;
  bool RemoveFile(const std::string& name) override;
  std::vector<std::string> FolderEntries(const std::string& folder) override;
  bool RemoveAbandonedTemporary(const std::string& name, std::uint32_t olderThanSeconds) override;
  std::unique_ptr<INameHold> HoldName(const std::string& name) override;
};

}  // namespace kestrow::posix
