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
#include <vector>

namespace kestrow {

// What a name leads to, links followed.
struct TFileStatus {
  enum class Kind {
    Missing,  // nothing of that name (or a link to nothing)
    File,     // a plain file
    Folder,
    Other,    // a FIFO, a device, a socket: `what` says which
    Unknown,  // the system cannot tell (a loop of links, a name too long, a
              // folder on the way that may not be searched): `what` is its
              // error's text, `errorCode` its code
  };
  Kind kind = Kind::Missing;
  std::string what;
  int errorCode = 0;
  std::uint64_t size = 0;  // File: its size in bytes
};

// An open file being read; closed when it goes.
class IReadableFile {
 public:
  virtual ~IReadableFile() = default;
  // True for a pipe, whose size is unknown until its end (it reads 0).
  virtual bool IsPipe() = 0;
  virtual std::uint64_t Size() = 0;
  // Reads exactly `bytes` bytes from the start, in as few transfers as the
  // system allows; fewer (the file shrank meanwhile) fail with the
  // end-of-file error.
  virtual void Read(void* into, std::size_t bytes) = 0;
  // Reads what comes, at most `bytes`, waiting for it on a pipe; 0 at the
  // end.
  virtual std::size_t ReadSome(void* into, std::size_t bytes) = 0;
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

// A hold on a name that other holders of the same name (in this program
// or another copy of it) are refused while it lasts; let go when it goes,
// or when the process ends however it ends.
class INameHold {
 public:
  virtual ~INameHold() = default;
};

// What OpenForReading takes.
enum class TOpenFor {
  PlainFile,        // a plain file only; anything else is refused, with its name
  PlainFileOrPipe,  // a pipe too (standard input as /dev/stdin, <(...), a FIFO)
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  // True when a file (not a folder) of that name exists.
  virtual bool FileExists(const std::string& name) = 0;
  // True when a folder of that name exists.
  virtual bool FolderExists(const std::string& name) = 0;
  // What the name leads to, and where the system cannot tell, why.
  virtual TFileStatus StatusOf(const std::string& name) = 0;
  // Creates the folder and every folder above it that is missing; true when
  // it exists afterwards.
  virtual bool CreateFolder(const std::string& path) = 0;
  // Opens an existing file for reading only, shared with other readers and
  // writers: a file that may not be written can still be read. The open
  // never waits (a FIFO without a writer, a device): what is not a plain
  // file, or a pipe where `kind` allows one, is refused with its name.
  virtual std::unique_ptr<IReadableFile> OpenForReading(const std::string& name,
                                                        TOpenFor kind = TOpenFor::PlainFile) = 0;

  // Creates the file `temporary`, which must not exist yet (never someone
  // else's file, nor a link), to become `target` by PutInPlace. When
  // `target` exists, the new file gets its permissions where the system has
  // them; otherwise its owner alone may read and write it, where the system
  // has such permissions (a macro holds whatever was typed, passwords
  // included). While it is being written, RemoveAbandonedTemporary leaves
  // it alone. Errors name `target`: the temporary is no name the person
  // gave.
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

  // The names of the entries of a folder, without "." and ".."; none when
  // it cannot be read.
  virtual std::vector<std::string> FolderEntries(const std::string& folder) = 0;
  // Removes the temporary file `name` of a write that ended without putting
  // it in place (its process was killed, the machine went down): only when
  // no write holds it open any more, and it was last written
  // `olderThanSeconds` ago or longer. True when it was removed.
  virtual bool RemoveAbandonedTemporary(const std::string& name, std::uint32_t olderThanSeconds) = 0;

  // Holds the name of a file about to be written over some time (a
  // recording into it), against every other copy of the program on this
  // machine that asks for the same file; null when another holds it now.
  // Throws EInOutError when the system cannot hold names at all.
  virtual std::unique_ptr<INameHold> HoldName(const std::string& name) = 0;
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
