// The command-line modes that read and change macro files without playing
// them:
//
//   kestrow --dump FILE.mcr                 the macro as text, on standard output
//   kestrow --compile TEXT OUT.mcr          the macro file a text describes
//   kestrow --edit [EDITS] IN.mcr OUT.mcr   an edited copy (engine/macro_edit.h)
//
// The mode word comes first. Macro file names get ".mcr" as everywhere in
// the program. A file is written whole or not at all: the bytes go to a
// new file beside it that then takes its name, so on any error an existing
// output file is left as it was. The input of an edit is never written:
// an output naming the same file is refused. Names are UTF-8 on every
// platform (the Windows program hands them over so), so any name works.
#pragma once

#include <string>
#include <vector>

#include "ui/command_line_options.h"

namespace kestrow {

// What RunMacroTextCommand returns for arguments that are not one of its
// modes.
inline constexpr int kNotATextCommand = -1;

// Runs --dump, --compile or --edit when `arguments` (without the program)
// start with one; returns the exit code: 0 done, 1 an error (said on
// `err`). kNotATextCommand for any other command line.
int RunMacroTextCommand(const std::vector<std::string>& arguments, const TWriteText& out, const TWriteText& err);
// The same, writing to the standard output and error of the C library.
int RunMacroTextCommand(const std::vector<std::string>& arguments);

// The usage of the three modes, as --help prints it.
std::string MacroTextUsage();

}  // namespace kestrow
