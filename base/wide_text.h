// Text between the program's UTF-8 and Windows' 16-bit (UTF-16) names.
//
// Windows accepts in a file name any sequence of 16-bit units, also a
// surrogate without its partner, which no UTF-8 can spell. Such a unit is
// kept as the three bytes UTF-8 would give its code point (the "WTF-8"
// convention), so that every name the system hands out comes back to it
// unchanged. Plain computation, no operating-system header.
#pragma once

#include <string>
#include <string_view>

namespace kestrow {

// 16-bit units to UTF-8; a lone surrogate becomes its three-byte form.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-8 to 16-bit units; the three-byte form of a surrogate becomes that
// unit again. A byte that begins no valid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace kestrow
