// Macro files: the name rule, and the program's one reader and one writer
// of the files it keeps (macros, their backups, their texts).
//
// A macro file is nothing but event records, record k at byte 20*k; the
// number of events is the file size div 20 (trailing bytes are ignored).
//
// Every write is whole or nothing: the bytes go to a temporary file beside
// the target, named "TARGET.kestrow-XXXXXXXX.tmp", which is put on the disk
// and then takes the target's name in one step. A failure (a full disk, a
// missing folder) removes the temporary and leaves an old file as it was; a
// crash or a power cut during the write leaves the old file whole too, and
// at worst a temporary beside it. Such a leftover is never taken for a
// macro: its name does not end in ".mcr", so no macro name leads to it and
// no list of macros shows it; it is left for the person to delete, since
// another copy of the program may be writing it at that very moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/macro_event.h"
#include "platform/file_system.h"
#include "platform/path_style.h"

namespace kestrow {

// The macro file name for a given name: the extension (from the last dot
// that no directory separator follows) is replaced by ".mcr", or ".mcr" is
// appended when there is none.
std::string MacroFileName(std::string_view name, PathStyle style = kNativePathStyle);

// A block of event records. Never zero-filled on allocation.
struct MacroBlock {
  std::unique_ptr<TEventMsg[]> events;
  std::int32_t count = 0;
};

// Allocates room for `count` records; throws EOutOfMemory.
std::unique_ptr<TEventMsg[]> AllocateEvents(std::size_t count);

// True when a file (not a directory) of that name exists.
bool MacroFileExists(const std::string& fileName);

// Why a macro file to be played cannot be: "File not found: " and its
// name, or, where the name as given or the macro file's name is a folder,
// that it is a folder.
std::string MacroNotFoundText(const std::string& givenName, const std::string& fileName);

// Writes `count` records as the whole file, replacing any file of the name
// whole or not at all. Throws EInOutError with the system's error code.
void WriteMacroFile(const std::string& fileName, const TEventMsg* events, std::size_t count);

// Opens an existing file for reading only (a read-only file plays) and reads
// all its whole records in one block. Throws EInOutError or EOutOfMemory;
// nothing is kept on failure.
MacroBlock ReadMacroFile(const std::string& fileName);

// The same two over a given file system.
void WriteMacroFile(IFileSystem& files, const std::string& fileName, const TEventMsg* events, std::size_t count);
MacroBlock ReadMacroFile(IFileSystem& files, const std::string& fileName);

// Writes the bytes as the whole file `fileName`, as above: through a
// temporary beside it that then replaces it.
void WriteFileWhole(IFileSystem& files, const std::string& fileName, std::string_view bytes);

// The temporary a write of `target` goes to first, for a given number.
std::string TemporaryFileName(const std::string& target, std::uint32_t number);

// A whole file of at most `limit` bytes: "File not found: NAME" when there
// is none, that it is a folder when it is one, and `tooBig` after the
// quoted name when it is larger. Throws Exception or EInOutError.
std::string ReadFileWhole(IFileSystem& files, const std::string& fileName, std::uint64_t limit,
                          const std::string& tooBig);

}  // namespace kestrow
