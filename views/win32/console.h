// Standard output and error for a program without a console of its own:
// the handles it was given (redirected to a file or pipe), else its parent's
// console, when there is one. Text is UTF-8; a console is given it as wide
// text, so that every name shows as it is spelt, and a file or pipe gets
// the UTF-8 bytes.
#pragma once

#include <string>

namespace kestrow::win32 {

void WriteOut(const std::string& text);
void WriteErr(const std::string& text);

}  // namespace kestrow::win32
