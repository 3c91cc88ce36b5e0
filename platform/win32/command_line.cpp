/*
 * Makes one pass over the line, toggling a quote state at each double quote, so quotes may open or
 * close inside an argument: a"b c"d gives the single argument ab cd.
 */
#include "platform/win32/command_line.h"

namespace kestrow::win32 {

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (true) {
    while (i < commandLine.size() && blank(commandLine[i])) ++i;
    if (i >= commandLine.size()) break;
    std::string argument;
    bool quoted = false;
    for (; i < commandLine.size() && (quoted || !blank(commandLine[i])); ++i) {
      if (commandLine[i] == '"')
        quoted = !quoted;
      else
        argument += commandLine[i];
    }
    // Pushed even when empty: a bare "" counts as an argument.
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace kestrow::win32
