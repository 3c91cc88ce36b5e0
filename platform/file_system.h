// Files on the machine's file system: whole files, each read in one block
// transfer, each written to a new file that then takes the name of the one
// it replaces. Failures throw EInOutError with the system's own error code
// and text, naming the file.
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

// A new file being written; closed when it goes, whether committed or not.
class IWritableFile {
 public:
  virtual ~IWritableFile() = default;
  // Appends all the bytes, or fails (a full disk fails with its own code).
  virtual void Write(const void* data, std::size_t bytes) = 0;
  // Puts what was written on the disk itself and closes the file; a failure
  // to do either fails.
  virtual void Commit() = 0;
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  // True when a file (not a folder) of that name exists.
  virtual bool FileExists(const std::string& name) = 0;
  // True when a folder of that name exists.
  virtual bool FolderExists(const std::string& name) = 0;
  // Creates the folder and every folder above it that is missing; true when
  // it exists afterwards.
  virtual bool CreateFolder(const std::string& path) = 0;
  // Opens an existing file for reading only, shared with other readers and
  // writers: a file that may not be written can still be read.
  virtual std::unique_ptr<IReadableFile> OpenForReading(const std::string& name) = 0;

  // Creates the file `temporary`, which must not exist yet (never someone
  // else's file, nor a link), to become `target` by PutInPlace. When
  // `target` exists, the new file gets its permissions where the system has
  // them. Errors name `target`: the temporary is no name the person gave.
  virtual std::unique_ptr<IWritableFile> CreateTemporary(const std::string& temporary,
                                                         const std::string& target) = 0;
  // Gives the file `temporary` the name `target` in one step, replacing any
  // file of that name: a reader, or the disk after a crash, sees the old
  // file or the new one, never a part of either. A target that may not be
  // written, or that is not a plain file, is refused and left as it is; so
  // is, on Windows, one that another program holds open. Errors name
  // `target`.
  virtual void PutInPlace(const std::string& temporary, const std::string& target) = 0;
  // Removes a file; false when it could not (it is gone already, say).
  virtual bool RemoveFile(const std::string& name) = 0;
};

namespace platform {

// The machine's own file system, for what a program does before it
// installs its services (kestrow --dump, --compile and --edit): the
// platform's file system backend offers one as the program starts. Null
// where none has been offered.
IFileSystem* MachineFileSystem();
void OfferMachineFileSystem(IFileSystem* files);

// The installed file system, or else the machine's own; throws
// std::logic_error when there is neither.
IFileSystem& FilesOrMachine();

}  // namespace platform

}  // namespace kestrow
