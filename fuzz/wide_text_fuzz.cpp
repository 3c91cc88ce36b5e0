// Names between UTF-8 and 16-bit text: any 16-bit text comes back exactly
// from its UTF-8, and any bytes read as UTF-8 once read the same ever after.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/wide_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string wide(size / 2, u'\0');
  if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * 2);
  if (kestrow::Utf8ToUtf16(kestrow::Utf16ToUtf8(wide)) != wide) __builtin_trap();

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string read = kestrow::Utf8ToUtf16(bytes);
  const std::string written = kestrow::Utf16ToUtf8(read);
  if (kestrow::Utf8ToUtf16(written) != read) __builtin_trap();
  if (read.size() > bytes.size()) __builtin_trap();
  return 0;
}
