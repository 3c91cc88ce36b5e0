// Splitting a command line into arguments the way the program has always
// taken them: separated by blanks and control characters; a part in double
// quotes may contain blanks and loses its quotes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrow::win32 {

// All arguments, the program itself (argument 0) included.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace kestrow::win32
