#include "engine/macro_file.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <random>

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

std::string TemporaryFileName(const std::string& target, std::uint32_t number) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".kestrow-%08x.tmp", static_cast<unsigned>(number));
  return target + suffix;
}

void WriteFileWhole(IFileSystem& files, const std::string& fileName, std::string_view bytes) {
  // A number of its own for each write: two copies of the program writing
  // one macro at once never share a temporary.
  static std::mt19937 numbers{std::random_device{}()};
  std::string temporary;
  std::unique_ptr<IWritableFile> file;
  for (int attempt = 0;; ++attempt) {
    temporary = TemporaryFileName(fileName, static_cast<std::uint32_t>(numbers()));
    try {
      file = files.CreateTemporary(temporary, fileName);
      break;
    } catch (const EInOutError&) {
      // Taken by a leftover of another write: another number. Any other
      // failure (no folder, no right to write there) is the answer.
      if (attempt >= 16 || !files.FileExists(temporary)) throw;
    }
  }
  try {
    file->Write(bytes.data(), bytes.size());
    file->Commit();
    file.reset();
    files.PutInPlace(temporary, fileName);
  } catch (...) {
    file.reset();
    files.RemoveFile(temporary);
    throw;
  }
}

void WriteMacroFile(IFileSystem& files, const std::string& fileName, const TEventMsg* events, std::size_t count) {
  WriteFileWhole(files, fileName, std::string_view(reinterpret_cast<const char*>(events), count * kEventSize));
}

void WriteMacroFile(const std::string& fileName, const TEventMsg* events, std::size_t count) {
  WriteMacroFile(platform::Files(), fileName, events, count);
}

MacroBlock ReadMacroFile(IFileSystem& files, const std::string& fileName) {
  const std::unique_ptr<IReadableFile> file = files.OpenForReading(fileName);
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

MacroBlock ReadMacroFile(const std::string& fileName) { return ReadMacroFile(platform::Files(), fileName); }

std::string ReadFileWhole(IFileSystem& files, const std::string& fileName, std::uint64_t limit,
                          const std::string& tooBig) {
  if (files.FolderExists(fileName)) throw Exception("\"" + fileName + "\" is a folder, not a file");
  if (!files.FileExists(fileName)) throw Exception("File not found: " + fileName);
  const std::unique_ptr<IReadableFile> file = files.OpenForReading(fileName);
  const std::uint64_t size = file->Size();
  if (size > limit) throw Exception("\"" + fileName + "\" " + tooBig);
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  file->Read(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace kestrow
