// Standard output and error for a program without a console of its own:
// the handles it was given (redirected to a file or pipe), else its parent's
// console, when there is one.
#pragma once

#include <string>

namespace kestrow::win32 {

void WriteOut(const std::string& text);
void WriteErr(const std::string& text);

}  // namespace kestrow::win32
