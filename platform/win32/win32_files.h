// Files on Windows, by any name and of any length (names in UTF-8, the W
// functions): CreateFileW, ReadFile, WriteFile, FlushFileBuffers and
// MoveFileExW, errors with the system's own code and text.
#pragma once

#include "platform/file_system.h"

namespace kestrow::win32 {

class Win32FileSystem : public IFileSystem {
 public:
  bool FileExists(const std::string& name) override;
  bool FolderExists(const std::string& name) override;
  bool CreateFolder(const std::string& path) override;
  std::unique_ptr<IReadableFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<IWritableFile> CreateTemporary(const std::string& temporary, const std::string& target) override;
  void PutInPlace(const std::string& temporary, const std::string& target) override;
  bool RemoveFile(const std::string& name) override;
};

// The system's text for an error code, without its line end.
std::string SystemErrorText(unsigned long code);

}  // namespace kestrow::win32
