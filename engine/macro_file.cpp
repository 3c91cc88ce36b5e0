#include "engine/macro_file.h"

#include <cstdint>
#include <new>

#include "base/errors.h"
#include "platform/platform.h"

namespace kestrow {

std::string MacroFileName(std::string_view name, PathStyle style) {
  const std::string_view separators = DirectoryDelimiters(style);
  const auto dot = name.rfind('.');
  std::string result(name);
  if (dot != std::string_view::npos && name.find_first_of(separators, dot) == std::string_view::npos)
    result.resize(dot);
  return result + ".mcr";
}

std::unique_ptr<TEventMsg[]> AllocateEvents(std::size_t count) {
  try {
    return std::make_unique_for_overwrite<TEventMsg[]>(count);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
}

bool MacroFileExists(const std::string& fileName) { return platform::Files().FileExists(fileName); }

std::string MacroNotFoundText(const std::string& givenName, const std::string& fileName) {
  for (const std::string& name : {givenName, fileName})
    if (!name.empty() && platform::Files().FolderExists(name)) return name + " is a folder, not a macro file";
  return "File not found: " + fileName;
}

void WriteMacroFile(const std::string& fileName, const TEventMsg* events, std::size_t count) {
  platform::Files().WriteWholeFile(fileName, events, count * kEventSize);
}

MacroBlock ReadMacroFile(const std::string& fileName) {
  const std::unique_ptr<IReadableFile> file = platform::Files().OpenForReading(fileName);
  const std::uint64_t records = file->Size() / kEventSize;
  if (records > static_cast<std::uint64_t>(INT32_MAX)) throw EOutOfMemory();

  MacroBlock block;
  block.count = static_cast<std::int32_t>(records);
  if (block.count > 0) {
    block.events = AllocateEvents(static_cast<std::size_t>(block.count));
    file->Read(block.events.get(), static_cast<std::size_t>(block.count) * kEventSize);
  }
  return block;
}

}  // namespace kestrow
