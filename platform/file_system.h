// Macro files on the machine's file system: whole files, each read or
// written in one block transfer. Failures throw EInOutError with the
// system's own error code and text, naming the file.
//
// No operating-system header may be included here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kestrow {

// An open file being read; closed when it goes.
class IReadableFile {
 public:
  virtual ~IReadableFile() = default;
  virtual std::uint64_t Size() = 0;
  // Reads exactly `bytes` bytes from the start in one transfer; fewer (the
  // file shrank meanwhile) fail with the end-of-file error.
  virtual void Read(void* into, std::size_t bytes) = 0;
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  // True when a file (not a folder) of that name exists.
  virtual bool FileExists(const std::string& name) = 0;
  // True when a folder of that name exists.
  virtual bool FolderExists(const std::string& name) = 0;
  // Creates the file anew, replacing any of that name, and writes the bytes
  // in one transfer.
  virtual void WriteWholeFile(const std::string& name, const void* data, std::size_t bytes) = 0;
  // Creates the folder and every folder above it that is missing; true when
  // it exists afterwards.
  virtual bool CreateFolder(const std::string& path) = 0;
  // Opens an existing file for reading only, shared with other readers and
  // writers: a file that may not be written can still be read.
  virtual std::unique_ptr<IReadableFile> OpenForReading(const std::string& name) = 0;
};

}  // namespace kestrow
