// The program keeps text in UTF-8; the system's W functions take and give
// 16-bit text. These convert at that edge, for every name the system
// accepts (see base/wide_text.h).
#pragma once

#include <string>
#include <string_view>

#include "base/wide_text.h"

namespace kestrow::win32 {

// UTF-8 text as the W functions take it.
inline std::wstring Widen(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

// Text from the W functions in UTF-8.
inline std::string Narrow(std::wstring_view text) {
  return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

}  // namespace kestrow::win32
