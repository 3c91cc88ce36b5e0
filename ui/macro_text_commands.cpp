/*
 * Runs the dump, compile and edit modes from an argument list and turns the outcome into an exit
 * code. RunMacroTextCommand picks the mode and hands over to Dump, Compile or Edit, which check
 * the names, read the whole input into memory, convert it and write last. Macros pass through
 * ReadMacroFrom and WriteMacro, which choose between a file and the caller's streams when the name
 * is "-"; both expect names that MacroName has already completed. Errors travel as exceptions,
 * Failure for messages made here and std::exception for the rest, and end on err with exit code 1.
 */
#include "ui/macro_text_commands.h"

#include <cstdio>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "base/errors.h"
#include "base/shown_text.h"
#include "base/wide_text.h"
#include "engine/macro_edit.h"
#include "engine/macro_file.h"
#include "engine/macro_text.h"
#include "platform/platform.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& name) {
#ifdef _WIN32
  // UTF-8 to the system's wide names; a narrow path would go through the
  // ANSI code page and lose what it cannot spell (and the library's own
  // UTF-8 reading refuses a lone surrogate, which a name may hold).
  const std::u16string wide = Utf8ToUtf16(name);
  // wchar_t is 16 bits wide on Windows, so each UTF-16 unit becomes one wide character and a
  // surrogate pair stays two.
  return fs::path(std::wstring(wide.begin(), wide.end()));
#else
  return fs::path(name);
#endif
}

}  // namespace

std::filesystem::path SystemPath(const std::string& name) { return PathOf(name); }

namespace {

// Standard input or output, where a file would be.
constexpr const char* kStandardStream = "-";

// True when both names lead to one existing file.
bool SameFile(const std::string& a, const std::string& b) {
  // A stream has no file to compare, so an edit from "-" to "-" passes this test.
  if (a == kStandardStream || b == kStandardStream) return false;
  std::error_code ec;
  // An output that does not exist yet gives false or sets ec, and both count as different files,
  // so new files can be written. Two spellings or links that lead to one file count as the same.
  return fs::equivalent(PathOf(a), PathOf(b), ec) && !ec;
}

// Leaves "-" alone: with an extension added, the later comparisons with kStandardStream would fail
// and a file would be opened instead.
std::string MacroName(const std::string& name) {
  return name == kStandardStream ? name : MacroFileName(name, kNativePathStyle);
}

// A std::string, so that a literal can be joined on its left. The text continues a sentence whose
// subject the caller supplies, such as "The result " or "Standard input ".
const std::string kTooManyEvents = kTooManyEventsText;

std::vector<TEventMsg> ReadMacro(const std::string& name, std::size_t* trailingBytes = nullptr) {
  return MacroRecords(ReadMacroBytes(platform::FilesOrMachine(), name), trailingBytes);
}

}  // namespace

std::vector<TEventMsg> ReadMacroRecords(const std::string& name) { return ReadMacro(name); }

namespace {

// Not derived from std::exception, so it needs its own handler, as in RunMacroTextCommand; a
// caller catching std::exception alone would let it through.
struct Failure {
  std::string message;
};

// Standard input, whole: at most `limit` bytes, `tooBig` said otherwise.
std::string ReadInput(const TStandardStreams& streams, std::uint64_t limit, const std::string& tooBig) {
  // Calling an empty std::function would throw std::bad_function_call, whose text would not tell
  // the person what was refused.
  if (!streams.readInput) throw Failure{"Standard input (-) cannot be read here"};
  std::string bytes = streams.readInput(limit);
  // The reader returns more than `limit` bytes when there is more, so a longer string is the sign
  // of too much input. Exactly `limit` bytes are accepted.
  if (bytes.size() > limit) throw Failure{"Standard input " + tooBig};
  return bytes;
}

// A macro file, or standard input for "-".
std::vector<TEventMsg> ReadMacroFrom(const TStandardStreams& streams, const std::string& name,
                                     std::size_t* trailingBytes = nullptr) {
  if (name != kStandardStream) return ReadMacro(name, trailingBytes);
  return MacroRecords(ReadInput(streams, kLargestMacroFile, kTooManyEvents), trailingBytes);
}

void WriteMacro(const TStandardStreams& streams, const std::string& name, const std::vector<TEventMsg>& events) {
  // Checked before either way of writing, so a result over the limit leaves an existing output
  // file untouched.
  if (events.size() > kMaxMacroEvents) throw Exception("The result " + kTooManyEvents);
  if (name != kStandardStream) return WriteFileWhole(platform::FilesOrMachine(), name, MacroBytes(events));
  if (!streams.outBytes) throw Failure{"Standard output (-) cannot be written here"};
  streams.outBytes(MacroBytes(events));
}

// ---- The modes

bool ReadWhole(std::string_view text, std::uint32_t& value) {
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, value);
  // from_chars takes no sign or leading blank for an unsigned type, and sets ec on overflow, as
  // for "4294967296". The comparison with end refuses leftovers: "15x" stops at the x.
  return !text.empty() && ec == std::errc() && p == end;
}

// "1920x1080"
bool ReadSize(std::string_view text, TScreenSize& size) {
  // In "1920x1080" the x is at 4, so the width is read from "1920" and the height from "1080". A
  // second x stays in the height part and makes it fail. A false result may leave size half
  // filled.
  const std::size_t x = text.find_first_of("xX");
  return x != std::string_view::npos && ReadWhole(text.substr(0, x), size.width) &&
         ReadWhole(text.substr(x + 1), size.height) && size.width >= 1 && size.height >= 1 && size.width <= 1000000 &&
         size.height <= 1000000;
}

// The edits and the two files of --edit.
TMacroEdits ReadEdits(const std::vector<std::string>& arguments, std::vector<std::string>& files) {
  // Index 0 holds the mode word, so reading starts at 1. The edits may stand in any order on the
  // command line; they are gathered here and applied later by ApplyEdits.
  TMacroEdits edits;
  bool options = true;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" does not begin with "--", so it counts as a file name here. After "--" everything
    // does, even a name that looks like an option.
    if (!options || argument.rfind("--", 0) != 0) {
      files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options = false;
      continue;
    }
    if (!files.empty()) throw Failure{"Options stand before the files: " + argument};
    if (argument == "--trim") {
      if (edits.trim) throw Failure{"--trim is given twice"};
      edits.trim = true;
      continue;
    }
    // "--cut=1500-4000" as "--cut 1500-4000".
    const std::size_t equals = argument.find('=');
    // Without an equals sign the position is npos, and substr then yields the whole argument.
    const std::string option = argument.substr(0, equals);
    // Plain "--trim" was handled above, so it can reach this test only with a value, as in
    // "--trim=5", and gets its own message.
    if (option != "--max-pause" && option != "--thin-moves" && option != "--fit" && option != "--cut")
      throw Failure{(option == "--trim" ? "--trim takes no value: " : "Unknown edit: ") + argument +
                    (option == "--trim" ? "" : " (kestrow --edit --help lists them)")};
    // Must come before the next line, which steps i forward to the value; an option at the very
    // end would otherwise read past the arguments.
    if (equals == std::string::npos && i + 1 >= arguments.size()) throw Failure{argument + " needs a value"};
    const std::string value = equals != std::string::npos ? argument.substr(equals + 1) : arguments[++i];
    const std::string bad = option + " takes ";
    const std::string given = ", not \"" + value + "\"";
    if (option == "--max-pause" || option == "--thin-moves") {
      // A reference to the chosen field, so both options share the check for repeats and the
      // parsing. Zero is accepted for either.
      std::optional<std::uint32_t>& ms = option == "--max-pause" ? edits.maxPause : edits.thinMoves;
      if (ms) throw Failure{option + " is given twice"};
      std::uint32_t n = 0;
      if (!ReadWhole(value, n)) throw Failure{bad + "a whole number of milliseconds" + given};
      ms = n;
    } else if (option == "--fit") {
      if (edits.fit) throw Failure{"--fit is given twice"};
      const std::size_t colon = value.find(':');
      TScreenSize from, to;
      // The missing colon is tested first because npos + 1 would wrap to 0 and read the whole
      // value as the second size.
      if (colon == std::string::npos || !ReadSize(std::string_view(value).substr(0, colon), from) ||
          !ReadSize(std::string_view(value).substr(colon + 1), to))
        throw Failure{bad + "two screen sizes, recorded:wanted, such as 1920x1080:1280x720" + given};
      edits.fit = std::pair(from, to);
    } else {
      if (edits.cut) throw Failure{"--cut is given twice"};
      const std::size_t dash = value.find('-');
      TMacroEdits::Span span;
      // "1500-4000" splits at index 4 into from 1500 and to 4000. "4000-1500" and "1500-1500" are
      // refused, so a stored span is never empty or reversed.
      if (dash == std::string::npos || !ReadWhole(std::string_view(value).substr(0, dash), span.from) ||
          !ReadWhole(std::string_view(value).substr(dash + 1), span.to) || span.from >= span.to)
        throw Failure{bad + "two times in ms, FROM-TO with FROM before TO, such as 1500-4000" + given};
      edits.cut = span;
    }
  }
  // Edit indexes files[0] and files[1] without a check of its own and relies on this one.
  if (files.size() != 2) throw Failure{"--edit needs the macro file to edit and the file to write: IN.mcr OUT.mcr"};
  return edits;
}

int Dump(const std::vector<std::string>& files, const TStandardStreams& streams) {
  if (files.size() != 1) throw Failure{"--dump needs one macro file"};
  std::size_t trailing = 0;
  // Bytes left over after the records are counted in `trailing` and handed to DumpMacro with the
  // events.
  const std::vector<TEventMsg> events = ReadMacroFrom(streams, MacroName(files[0]), &trailing);
  streams.out(DumpMacro(events, trailing));
  return 0;
}

// 1 << 30 is 1,073,741,824 bytes, the limit for a text from a file or from standard input.
constexpr std::uint64_t kLargestText = std::uint64_t{1} << 30;
const std::string kTextTooLarge = "is too large for a macro text";

int Compile(const std::vector<std::string>& files, const TStandardStreams& streams) {
  if (files.size() != 2) throw Failure{"--compile needs the text to read and the macro file to write: TEXT OUT.mcr"};
  const std::string output = MacroName(files[1]);
  // The text's name is compared as typed, since it gets no extension, while the output's name is
  // already completed. The test comes before the text is read.
  if (SameFile(files[0], output)) throw Failure{"The macro file to write is the text itself: name another file"};
  // The text may come through a pipe: standard input as /dev/stdin, <(...).
  const std::string text = files[0] == kStandardStream
                               ? ReadInput(streams, kLargestText, kTextTooLarge)
                               : ReadFileWhole(platform::FilesOrMachine(), files[0], kLargestText, kTextTooLarge,
                                               TOpenFor::PlainFileOrPipe);
  std::vector<TEventMsg> events;
  // The try covers the compiling alone, so that the name of the source can be put before the
  // message of a faulty text. Nothing has been written by then.
  try {
    events = CompileMacroToWrite(text);
  } catch (const EMacroText& e) {
    throw Failure{(files[0] == kStandardStream ? std::string("standard input") : ShownName(files[0])) + ", " + e.what()};
  }
  WriteMacro(streams, output, events);
  return 0;
}

int Edit(const std::vector<std::string>& arguments, const TStandardStreams& streams) {
  std::vector<std::string> files;
  const TMacroEdits edits = ReadEdits(arguments, files);
  const std::string input = MacroName(files[0]), output = MacroName(files[1]);
  if (SameFile(input, output))
    throw Failure{"An edit writes a new file and keeps the original: name another file than " + ShownName(input)};
  // The arguments are evaluated first, so the input is fully read and edited before WriteMacro
  // begins.
  WriteMacro(streams, output, ApplyEdits(ReadMacroFrom(streams, input), edits));
  return 0;
}

}  // namespace

std::string MacroTextUsage() {
  // At most 72 columns: the manual page sets it as it is, indented.
  return "Usage: kestrow --dump FILE.mcr\n"
         "       kestrow --compile TEXT OUT.mcr\n"
         "       kestrow --edit [--cut FROM-TO] [--max-pause MS]\n"
         "                      [--thin-moves MS] [--trim] [--fit WxH:WxH]\n"
         "                      IN.mcr OUT.mcr\n"
         "\n"
         "  --dump      writes the macro as text on standard output, one event\n"
         "              a line\n"
         "  --compile   writes the macro file that a text describes; the dump\n"
         "              of a file compiles back to the same bytes\n"
         "  --edit      writes an edited copy of IN.mcr to OUT.mcr; the edits\n"
         "              are done in this order:\n"
         "    --cut FROM-TO     removes the events from FROM up to TO (ms, as\n"
         "                      the dump shows them); later events move\n"
         "                      earlier. A key or button pressed before and\n"
         "                      released inside is released at the cut\n"
         "    --max-pause MS    shortens every pause longer than MS to MS\n"
         "    --thin-moves MS   drops pointer moves less than MS after the last\n"
         "                      kept one, never the last move before a click\n"
         "                      or wheel turn, nor the last move of the macro\n"
         "    --trim            starts with the first event, and drops the\n"
         "                      pause at the end (the pointer moves after the\n"
         "                      last key, button or wheel event become the\n"
         "                      last of them, at once)\n"
         "    --fit WxH:WxH     scales pointer positions from the screen\n"
         "                      recorded on to another, such as\n"
         "                      1920x1080:1280x720, up to the first window\n"
         "                      record (from there on the pointer follows\n"
         "                      windows)\n"
         "\n"
         "A file is written whole or not at all, and an edit never writes over\n"
         "its input. \"-\" reads standard input, or writes standard output, in\n"
         "place of a file. A macro holds at most 100,000 events. Exit code: 0\n"
         "done, 1 an error (said on standard error, with the line of a text\n"
         "that is wrong).\n";
}

int RunMacroTextCommand(const std::vector<std::string>& arguments, const TWriteText& out, const TWriteText& err) {
  // The two null functions make "-" refused as input and as output for callers that supply text
  // writers alone.
  return RunMacroTextCommand(arguments, TStandardStreams{out, err, nullptr, nullptr});
}

int RunMacroTextCommand(const std::vector<std::string>& arguments, const TStandardStreams& streams) {
  const TWriteText& out = streams.out;
  const TWriteText& err = streams.err;
  if (arguments.empty()) return kNotATextCommand;
  const std::string& mode = arguments[0];
  // Tested before anything is written, so the caller can try the same arguments as another kind of
  // command line.
  if (mode != "--dump" && mode != "--compile" && mode != "--edit") return kNotATextCommand;
  // Help is looked for before the arguments are parsed, so it wins over mistakes elsewhere in the
  // line. The search ends at "--", after which "--help" is a file name.
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      out(MacroTextUsage());
      return 0;
    }
  }
  try {
    // Edit parses its own arguments because its options take values; the loop below serves the two
    // modes that have no options.
    if (mode == "--edit") return Edit(arguments, streams);
    std::vector<std::string> files;
    bool options = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      if (options && arguments[i] == "--") {
        // The first "--" is dropped; a second one is taken as a file name because `options` is
        // false by then.
        options = false;
      } else if (options && arguments[i].rfind("--", 0) == 0) {
        throw Failure{"Unknown option for " + mode + ": " + arguments[i]};
      } else {
        files.push_back(arguments[i]);
      }
    }
    return mode == "--dump" ? Dump(files, streams) : Compile(files, streams);
  } catch (const Failure& f) {
    err(ErrorLine(f.message));
  } catch (const std::exception& e) {
    err(ErrorLine(e.what()));
  }
  // Reached only through the handlers above, since each path in the try block returns or throws.
  return 1;
}

}  // namespace kestrow
