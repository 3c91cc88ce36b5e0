// Macro files: the name rule, and the program's one reader and one writer
// of the files it keeps (macros, their backups, their texts).
//
// A macro file is nothing but event records, record k at byte 20*k; the
// number of events is the file size div 20 (trailing bytes are ignored). A
// macro holds at most kMaxMacroEvents: every reader looks at the size
// first, and refuses a larger file before it reads a byte of it.
//
// Every write is whole or nothing: the bytes go to a temporary file beside
// the target, named "TARGET.kestrow-XXXXXXXX.tmp" (the target's name cut
// short where the whole would pass the longest name a folder takes), which
// is put on the disk and then takes the target's name in one step. A
// failure (a full disk, a missing folder) removes the temporary and leaves
// an old file as it was; a crash or a power cut during the write leaves the
// old file whole too, and at worst a temporary beside it. Such a leftover
// is never taken for a macro: its name does not end in ".mcr", so no macro
// name leads to it and no list of macros shows it. The next write of the
// same target removes the leftovers of writes that no longer run.
//
// A new file is its owner's alone where the system has such permissions (a
// macro holds whatever was typed, passwords included); a file replaced
// keeps its own.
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
// appended when there is none. Where letter case tells names apart (POSIX),
// ".mcr" in any case is kept as it is: "LOGIN.MCR" is that very file.
std::string MacroFileName(std::string_view name, PathStyle style = kNativePathStyle);

// The most events a macro holds: what a recording keeps, and what every
// reader takes.
inline constexpr std::size_t kMaxMacroEvents = 100000;
// The largest macro file: its events and the bytes of a part record after
// them.
inline constexpr std::uint64_t kLargestMacroFile = kMaxMacroEvents * kEventSize + kEventSize - 1;
// Said after a larger file's quoted name.
inline constexpr const char* kTooManyEventsText = "has more than 100,000 events, the most a macro holds";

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
// name; where the name as given or the macro file's name is a folder, that
// it is a folder; where the system cannot tell what lies there (a loop of
// links, a name too long), the system's own words for why.
std::string MacroNotFoundText(const std::string& givenName, const std::string& fileName);
// Why the macro file `fileName` (named `givenName` by the person) cannot be
// read, before anything is read: as MacroNotFoundText, or that it is no
// plain file (a FIFO, a device), or that it holds more than a macro does.
// Empty when it can.
std::string MacroFileProblem(IFileSystem& files, const std::string& givenName, const std::string& fileName);

// Writes `count` records as the whole file, replacing any file of the name
// whole or not at all. Throws EInOutError with the system's error code.
void WriteMacroFile(const std::string& fileName, const TEventMsg* events, std::size_t count);

// Opens an existing file for reading only (a read-only file plays) and reads
// all its whole records in one block. Throws EInOutError or EOutOfMemory,
// or Exception for a file of more than kMaxMacroEvents events (refused
// before it is read); nothing is kept on failure.
MacroBlock ReadMacroFile(const std::string& fileName);

// The same two over a given file system.
void WriteMacroFile(IFileSystem& files, const std::string& fileName, const TEventMsg* events, std::size_t count);
MacroBlock ReadMacroFile(IFileSystem& files, const std::string& fileName);

// Writes the bytes as the whole file `fileName`, as above: through a
// temporary beside it that then replaces it.
void WriteFileWhole(IFileSystem& files, const std::string& fileName, std::string_view bytes);

// The longest name a folder takes, in bytes of UTF-8 (Linux counts bytes,
// Windows 16-bit units, of which no UTF-8 byte makes more than one).
inline constexpr std::size_t kLongestFileName = 255;

// The temporary a write of `target` goes to first, for a given number: its
// name within kLongestFileName, the target's own cut short where needed.
std::string TemporaryFileName(const std::string& target, std::uint32_t number);
// Whether `name` (a name in a folder, without the folder) is the name of a
// temporary of a write of `target`.
bool IsTemporaryOf(const std::string& name, const std::string& target);
// How long a temporary that no write holds is left before the next write of
// its target removes it.
inline constexpr std::uint32_t kAbandonedAfterSeconds = 60;

// `name` cut at a character's start so that it has at most `bytes` bytes.
std::string CutName(const std::string& name, std::size_t bytes);

// A whole file of at most `limit` bytes: "File not found: NAME" when there
// is none, that it is a folder when it is one, and `tooBig` after the
// quoted name when it is larger (a plain file is refused by its size,
// before it is read). A pipe is read to its end where `kind` allows one.
// Throws Exception or EInOutError.
std::string ReadFileWhole(IFileSystem& files, const std::string& fileName, std::uint64_t limit,
                          const std::string& tooBig, TOpenFor kind = TOpenFor::PlainFile);
// A macro file's bytes, by the same rule as ReadMacroFile.
std::string ReadMacroBytes(IFileSystem& files, const std::string& fileName);

}  // namespace kestrow
