// Any bytes as a macro file: read in full or refused with an error, never a
// crash; records read back equal the bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/errors.h"
#include "engine/macro_file.h"
#include "platform/platform.h"
#include "platform/linux/posix_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kestrow::posix::PosixFileSystem files;
  static const bool installed = [] {
    kestrow::platform::Services services;
    services.files = &files;
    kestrow::platform::Install(services);
    return true;
  }();
  (void)installed;
  // One scratch file, in TMPDIR, removed when the run ends.
  static const std::string file = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/kestrow-fuzz-" +
                       std::to_string(getpid()) + ".mcr";
    static std::string removed = name;
    std::atexit([] { std::remove(removed.c_str()); });
    return name;
  }();
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  try {
    kestrow::MacroBlock block = kestrow::ReadMacroFile(file);
    if (static_cast<std::size_t>(block.count) != size / 20) __builtin_trap();
    if (block.count > 0 && std::memcmp(block.events.get(), data, static_cast<std::size_t>(block.count) * 20) != 0)
      __builtin_trap();
  } catch (const kestrow::Exception&) {
  }
  const std::string name(reinterpret_cast<const char*>(data), size);
  for (auto style : {kestrow::PathStyle::Windows, kestrow::PathStyle::Posix}) {
    // ".mcr" at the end; on POSIX in any letter case ("LOGIN.MCR" stays).
    const std::string macro = kestrow::MacroFileName(name, style);
    if (macro.size() < 4) __builtin_trap();
    std::string extension = macro.substr(macro.size() - 4);
    if (style == kestrow::PathStyle::Posix)
      for (char& c : extension) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (extension != ".mcr") __builtin_trap();
  }
  return 0;
}
