// Files on Windows, by any name and of any length (names in UTF-8, the W
// functions): CreateFileW, ReadFile, WriteFile, FlushFileBuffers and
// MoveFileExW, errors with the system's own code and text. Only a file on a
// disk is read (no device, nor a pipe unless asked); a temporary being
// written is open without sharing its deletion; a name held for a
// recording is a named mutex of the session.
#pragma once

#include "platform/file_system.h"

namespace kestrow::win32 {

class Win32FileSystem : public IFileSystem {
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

// The system's text for an error code, without its line end.
std::string SystemErrorText(unsigned long code);

}  // namespace kestrow::win32
