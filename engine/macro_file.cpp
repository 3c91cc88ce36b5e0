#include "engine/macro_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "base/errors.h"

namespace kestrow {
namespace {

// The code the run-time library reports for a read past the end of a file.
constexpr int kErrorHandleEof = 38;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void ThrowIoError(int code, const std::string& what, const std::string& fileName) {
  std::string reason = code == kErrorHandleEof ? std::string("Reached end of file")
                                              : std::generic_category().message(code);
  throw EInOutError(code, what + " \"" + fileName + "\": " + reason + " (error " + std::to_string(code) + ")");
}

int LastErrno(int fallback) { return errno != 0 ? errno : fallback; }

// Unbuffered, so that each block transfer is one system call and every
// failure shows at the call that caused it.
FilePtr Open(const std::string& fileName, const char* mode, const char* what) {
  errno = 0;
  FilePtr f(std::fopen(fileName.c_str(), mode));
  if (!f) ThrowIoError(LastErrno(EIO), what, fileName);
  std::setvbuf(f.get(), nullptr, _IONBF, 0);
  return f;
}

void Close(FilePtr f, const char* what, const std::string& fileName) {
  errno = 0;
  if (std::fclose(f.release()) != 0) ThrowIoError(LastErrno(EIO), what, fileName);
}

}  // namespace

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

bool MacroFileExists(const std::string& fileName) {
  std::error_code ec;
  const auto st = std::filesystem::status(fileName, ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

void WriteMacroFile(const std::string& fileName, const TEventMsg* events, std::size_t count) {
  FilePtr f = Open(fileName, "w+b", "Cannot create the macro file");
  if (count > 0) {
    errno = 0;
    if (std::fwrite(events, kEventSize, count, f.get()) != count)
      ThrowIoError(LastErrno(ENOSPC), "Cannot write the macro file", fileName);
  }
  Close(std::move(f), "Cannot write the macro file", fileName);
}

MacroBlock ReadMacroFile(const std::string& fileName) {
  FilePtr f = Open(fileName, "r+b", "Cannot open the macro file");
  std::error_code ec;
  const auto size = std::filesystem::file_size(fileName, ec);
  if (ec) ThrowIoError(ec.value(), "Cannot read the macro file", fileName);
  const std::uintmax_t records = size / kEventSize;
  if (records > static_cast<std::uintmax_t>(INT32_MAX)) throw EOutOfMemory();

  MacroBlock block;
  block.count = static_cast<std::int32_t>(records);
  if (block.count > 0) {
    block.events = AllocateEvents(static_cast<std::size_t>(block.count));
    errno = 0;
    const std::size_t got = std::fread(block.events.get(), kEventSize, static_cast<std::size_t>(block.count), f.get());
    if (got != static_cast<std::size_t>(block.count))
      ThrowIoError(std::ferror(f.get()) ? LastErrno(EIO) : kErrorHandleEof, "Cannot read the macro file", fileName);
  }
  Close(std::move(f), "Cannot read the macro file", fileName);
  return block;
}

}  // namespace kestrow
