// Macro files: the name rule and the one-block file input and output.
//
// A macro file is nothing but event records, record k at byte 20*k; the
// number of events is the file size div 20 (trailing bytes are ignored).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/macro_event.h"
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

// Creates the file anew (replacing any file of the name) and writes `count`
// records in one block. Throws EInOutError with the system's error code.
void WriteMacroFile(const std::string& fileName, const TEventMsg* events, std::size_t count);

// Opens an existing file for reading only (a read-only file plays) and reads
// all its whole records in one block. Throws EInOutError or EOutOfMemory;
// nothing is kept on failure.
MacroBlock ReadMacroFile(const std::string& fileName);

}  // namespace kestrow
