// The command-line modes that read and change macro files without playing
// them:
//
//   kestrow --dump FILE.mcr                 the macro as text, on standard output
//   kestrow --compile TEXT OUT.mcr          the macro file a text describes
//   kestrow --edit [EDITS] IN.mcr OUT.mcr   an edited copy (engine/macro_edit.h)
//
// The mode word comes first. Macro file names get ".mcr" as everywhere in
// the program; "-" is standard input where a file is read and standard
// output where one is written, as the usual tools take it (a macro is not
// written to a terminal). Files are read and written by the program's one
// reader and writer (engine/macro_file.h), over the installed file system
// or, before the program installs one, the machine's own: a file is
// written whole or not at all, so on any error an existing output file is
// left as it was. The text of --compile may be a pipe (/dev/stdin, <(...)),
// read to its end; a macro must be a plain file. The input of an edit is
// never written: an output naming the same file is refused. Names are
// UTF-8 on every platform (the Windows program hands them over so), so any
// name works.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/macro_event.h"
#include "ui/command_line_options.h"

namespace kestrow {

// What RunMacroTextCommand returns for arguments that are not one of its
// modes.
inline constexpr int kNotATextCommand = -1;

// Where the modes read and write besides files: the program's standard
// streams.
struct TStandardStreams {
  TWriteText out, err;  // text
  // The bytes of a macro on standard output; throws when it cannot. Unset:
  // "-" is refused as an output.
  std::function<void(const std::string& bytes)> outBytes;
  // Standard input to its end, or more than `limit` bytes where it holds
  // more; throws when it cannot. Unset: "-" is refused as an input.
  std::function<std::string(std::uint64_t limit)> readInput;
};

// Runs --dump, --compile or --edit when `arguments` (without the program)
// start with one; returns the exit code: 0 done, 1 an error (said on
// `err`). kNotATextCommand for any other command line.
int RunMacroTextCommand(const std::vector<std::string>& arguments, const TStandardStreams& streams);
int RunMacroTextCommand(const std::vector<std::string>& arguments, const TWriteText& out, const TWriteText& err);

// The usage of the three modes, as --help prints it.
std::string MacroTextUsage();

// For the window's own edits too. Names are UTF-8; failures throw
// Exception with a message that names the file.
//
// A UTF-8 name as the system's own path (wide on Windows, so that any name
// works), for what only the standard library asks of a file (its time).
std::filesystem::path SystemPath(const std::string& name);
// The records of a macro file (at most kMaxMacroEvents).
std::vector<TEventMsg> ReadMacroRecords(const std::string& name);

}  // namespace kestrow
