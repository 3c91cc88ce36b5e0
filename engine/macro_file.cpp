#include "engine/macro_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <random>

#include "base/errors.h"
#include "base/shown_text.h"
#include "platform/platform.h"

namespace kestrow {
namespace {

// Where a folder ends and a name begins, as the file system has it (on
// Windows a slash parts folders too).
constexpr std::string_view kFolderEnds = kNativePathStyle == PathStyle::Windows ? "\\/:" : "/";

std::string FolderPart(const std::string& path) {
  const auto end = path.find_last_of(kFolderEnds);
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string NamePart(const std::string& path) {
  const auto end = path.find_last_of(kFolderEnds);
  return end == std::string::npos ? path : path.substr(end + 1);
}

constexpr std::size_t kTemporarySuffix = sizeof ".kestrow-00000000.tmp" - 1;

std::string Quoted(const std::string& name) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal
  // plus a temporary string.
  std::string quoted = "\"";
  quoted += ShownName(name);
  quoted += '"';
  return quoted;
}

std::string NotAPlainFile(const std::string& name, const std::string& what) {
  return "Cannot open the macro file " + Quoted(name) + ": it is " + what + ", not a plain file";
}

std::string CannotTell(const std::string& name, const TFileStatus& status) {
  return "Cannot open the macro file " + Quoted(name) + ": " + status.what + " (error " +
         std::to_string(status.errorCode) + ")";
}

// Removes what writes of `target` that no longer run have left beside it.
void RemoveLeftovers(IFileSystem& files, const std::string& target) {
  try {
    const std::string folder = FolderPart(target);
    for (const std::string& name : files.FolderEntries(folder.empty() ? std::string(".") : folder))
      if (IsTemporaryOf(name, target)) files.RemoveAbandonedTemporary(folder + name, kAbandonedAfterSeconds);
  } catch (const std::exception&) {
    // Tidying up never fails the write it follows.
  }
}

}  // namespace

std::string MacroFileName(std::string_view name, PathStyle style) {
  const std::string_view separators = DirectoryDelimiters(style);
  const auto dot = name.rfind('.');
  const bool extension = dot != std::string_view::npos && name.find_first_of(separators, dot) == std::string_view::npos;
  // Where letter case tells names apart, "LOGIN.MCR" (a macro from
  // Windows, say) is a macro file as it is: "LOGIN.mcr" would be another.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (extension && style == PathStyle::Posix && name.size() - dot == 4 &&
      std::equal(name.begin() + static_cast<std::ptrdiff_t>(dot), name.end(), ".mcr",
                 [&](char a, char b) { return lower(a) == b; }))
    return std::string(name);
  std::string result(name);
  if (extension) result.resize(dot);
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
  IFileSystem& files = platform::FilesOrMachine();
  for (const std::string& name : {givenName, fileName})
    if (!name.empty() && files.FolderExists(name)) return ShownName(name) + " is a folder, not a macro file";
  const TFileStatus status = files.StatusOf(fileName);
  if (status.kind == TFileStatus::Kind::Unknown) return CannotTell(fileName, status);
  if (status.kind == TFileStatus::Kind::Other) return NotAPlainFile(fileName, status.what);
  return "File not found: " + ShownName(fileName);
}

std::string MacroFileProblem(IFileSystem& files, const std::string& givenName, const std::string& fileName) {
  const TFileStatus status = files.StatusOf(fileName);
  switch (status.kind) {
    case TFileStatus::Kind::File:
      return status.size > kLargestMacroFile ? Quoted(fileName) + " " + kTooManyEventsText : std::string();
    case TFileStatus::Kind::Other: return NotAPlainFile(fileName, status.what);
    default: return MacroNotFoundText(givenName, fileName);
  }
}

std::string CutName(const std::string& name, std::size_t bytes) {
  if (name.size() <= bytes) return name;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

std::string TemporaryFileName(const std::string& target, std::uint32_t number) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".kestrow-%08x.tmp", static_cast<unsigned>(number));
  return FolderPart(target) + CutName(NamePart(target), kLongestFileName - kTemporarySuffix) + suffix;
}

bool IsTemporaryOf(const std::string& name, const std::string& target) {
  const std::string base = CutName(NamePart(target), kLongestFileName - kTemporarySuffix);
  if (name.size() != base.size() + kTemporarySuffix || name.compare(0, base.size(), base) != 0) return false;
  const std::string_view suffix = std::string_view(name).substr(base.size());
  if (suffix.substr(0, 9) != ".kestrow-" || suffix.substr(17) != ".tmp") return false;
  for (const char c : suffix.substr(9, 8))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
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
  RemoveLeftovers(files, fileName);
}

void WriteMacroFile(IFileSystem& files, const std::string& fileName, const TEventMsg* events, std::size_t count) {
  WriteFileWhole(files, fileName, std::string_view(reinterpret_cast<const char*>(events), count * kEventSize));
}

void WriteMacroFile(const std::string& fileName, const TEventMsg* events, std::size_t count) {
  WriteMacroFile(platform::Files(), fileName, events, count);
}

MacroBlock ReadMacroFile(IFileSystem& files, const std::string& fileName) {
  const std::unique_ptr<IReadableFile> file = files.OpenForReading(fileName);
  const std::uint64_t size = file->Size();
  // Before a byte is read: one rule for every reader.
  if (size > kLargestMacroFile) throw Exception(Quoted(fileName) + " " + kTooManyEventsText);
  MacroBlock block;
  block.count = static_cast<std::int32_t>(size / kEventSize);
  if (block.count > 0) {
    block.events = AllocateEvents(static_cast<std::size_t>(block.count));
    file->Read(block.events.get(), static_cast<std::size_t>(block.count) * kEventSize);
  }
  return block;
}

MacroBlock ReadMacroFile(const std::string& fileName) { return ReadMacroFile(platform::Files(), fileName); }

std::string ReadFileWhole(IFileSystem& files, const std::string& fileName, std::uint64_t limit,
                          const std::string& tooBig, TOpenFor kind) {
  const TFileStatus status = files.StatusOf(fileName);
  if (status.kind == TFileStatus::Kind::Folder) throw Exception(Quoted(fileName) + " is a folder, not a file");
  if (status.kind == TFileStatus::Kind::Missing) throw Exception("File not found: " + ShownName(fileName));
  if (status.kind == TFileStatus::Kind::Unknown) throw Exception(CannotTell(fileName, status));
  const std::unique_ptr<IReadableFile> file = files.OpenForReading(fileName, kind);
  std::string bytes;
  try {
    if (file->IsPipe()) {
      // Its size is known at its end: read as it comes.
      std::size_t have = 0;
      for (;;) {
        if (bytes.size() - have < 65536) bytes.resize(have + 65536);
        const std::size_t got = file->ReadSome(bytes.data() + have, bytes.size() - have);
        if (got == 0) break;
        have += got;
        if (have > limit) throw Exception(Quoted(fileName) + " " + tooBig);
      }
      bytes.resize(have);
      return bytes;
    }
    const std::uint64_t size = file->Size();
    if (size > limit) throw Exception(Quoted(fileName) + " " + tooBig);
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory();
  }
  file->Read(bytes.data(), bytes.size());
  return bytes;
}

std::string ReadMacroBytes(IFileSystem& files, const std::string& fileName) {
  return ReadFileWhole(files, fileName, kLargestMacroFile, kTooManyEventsText);
}

}  // namespace kestrow
