// Standard output and error for a program without a console of its own:
// the handles it was given (redirected to a file or pipe), else its parent's
// console, when there is one.
#pragma once

#include <string>
#include <vector>

namespace kestrow::win32 {

void WriteOut(const std::string& text);
void WriteErr(const std::string& text);

// The program's arguments (without the program itself) in UTF-8, taken from
// the wide command line: file names that the ANSI code page cannot spell
// arrive whole.
std::vector<std::string> Utf8Arguments();

}  // namespace kestrow::win32
