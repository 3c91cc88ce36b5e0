// Settings files of any content: reading never crashes, and a value just
// written reads back.
#include <cstdint>
#include <string>

#include "platform/ini_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  (void)kestrow::IniReadValue(content, "Stat", "Start");
  const std::string written = kestrow::IniWriteValue(content, "Stat", "Start", "42");
  if (kestrow::IniReadValue(written, "Stat", "Start") != std::optional<std::string>("42")) __builtin_trap();
  return 0;
}
