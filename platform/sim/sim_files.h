// The real file system with faults a test can call up: a disk that fills
// up part way through a write, a replace the system refuses, and a step of
// a write at which a test's own hook runs (to end the process there, say).
// Everything else goes to the file system beneath unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kestrow::sim {

class FaultyFiles : public IFileSystem {
 public:
  explicit FaultyFiles(IFileSystem& real) : real_(real) {}

  // Bytes the disk still takes; a write beyond them puts what fits and then
  // fails as a full disk does (ENOSPC). Unset: room for everything.
  std::optional<std::uint64_t> room;
  // When not 0, PutInPlace fails with this system error code and changes
  // nothing.
  int replaceError = 0;
  // The steps of a write, for the hook.
  enum class Step {
    HalfWritten,     // half the bytes of a Write are in the file
    Committed,       // the file is on the disk and closed, its name not taken yet
  };
  std::function<void(Step, const std::string& temporary)> onStep;

  // Every temporary created, in order.
  std::vector<std::string> temporaries;

  bool FileExists(const std::string& name) override { return real_.FileExists(name); }
  bool FolderExists(const std::string& name) override { return real_.FolderExists(name); }
  TFileStatus StatusOf(const std::string& name) override { return real_.StatusOf(name); }
  bool CreateFolder(const std::string& path) override { return real_.CreateFolder(path); }
  std::unique_ptr<IReadableFile> OpenForReading(const std::string& name, TOpenFor kind = TOpenFor::PlainFile) override {
    return real_.OpenForReading(name, kind);
  }
  std::unique_ptr<IWritableFile> CreateTemporary(const std::string& temporary, const std::string& target) override;
  void PutInPlace(const std::string& temporary, const std::string& target) override;
  bool RemoveFile(const std::string& name) override { return real_.RemoveFile(name); }
  std::vector<std::string> FolderEntries(const std::string& folder) override { return real_.FolderEntries(folder); }
  bool RemoveAbandonedTemporary(const std::string& name, std::uint32_t olderThanSeconds) override {
    return real_.RemoveAbandonedTemporary(name, olderThanSeconds);
  }
  std::unique_ptr<INameHold> HoldName(const std::string& name) override { return real_.HoldName(name); }

 private:
  IFileSystem& real_;
};

}  // namespace kestrow::sim
