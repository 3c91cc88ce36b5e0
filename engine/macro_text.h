// Macros as text: one event a line, in words a person reads and writes, and
// back. Compiling the text of a macro gives back the very same records,
// every bit of every field.
//
//   # a comment; blank lines are allowed
//   0      key down Shift
//   +80    key down A              (+N: N ms after the line before)
//   +60    key up A
//   +40    key up Shift
//   500    move 640 400
//   +200   button down left 640 400
//   +90    button up left 640 400
//   2000   wheel -120 640 400      (hwheel for the horizontal wheel)
//   2100   syskey down F10         (syskey: the system's key messages, Alt held)
//   2150   window "xcalc" "XCalc" 120 -40   (a window record and its name
//                                  records, base/window_record.h)
//   2200   message 0x004B          (any other message, by number)
//
// A line is a time in ms from the start of the macro (or +N), a word for
// what happened, its numbers, then fields for what the words do not imply:
//   sc=N      a key's scan code, when not the one its name gives
//   ext, ext=0  a key's extended flag, when not the one its name gives
//   rep=N     a key's repeat count, when not 1
//   l=N h=N   the raw paramL or paramH, for bits nothing else describes
//   hwnd=N    the record's window field, when not 0 (or, for the extra
//             buttons x1 and x2, 1 and 2)
//   id=N      a window's identity, when not the one its names give (or
//             when the line has no names)
// Numbers are decimal or 0x hexadecimal; positions and distances may be
// negative. Key names come from base/key_names.h, or 0xNN for a key without
// a name. Times are taken as written, in any order. A window's names are in
// quotes, with \" \\ \n and \xNN for a byte; a dump writes every byte
// outside printable ASCII as \xNN. Name records that are not the ones the
// recorder would write for their names (a stray byte in the padding, no
// newline, a name record on its own) are dumped by number, like any
// message, so that they come back as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/macro_event.h"
#include "engine/macro_file.h"  // kMaxMacroEvents

namespace kestrow {


// Text that is not a macro. The message starts with "line N: ".
class EMacroText : public Exception {
 public:
  EMacroText(int line, const std::string& what)
      : Exception("line " + std::to_string(line) + ": " + what), Line(line) {}
  // What is wrong with the text as a whole (Line 0).
  explicit EMacroText(const std::string& what) : Exception(what), Line(0) {}
  int Line;
};

// The records of a macro file's bytes: every whole record; `trailingBytes`
// gets the number of bytes after the last one, which are not part of it.
std::vector<TEventMsg> MacroRecords(std::string_view bytes, std::size_t* trailingBytes = nullptr);
// The bytes of a macro file.
std::string MacroBytes(const std::vector<TEventMsg>& events);

// One record as the words of its line, without the time. A window record
// alone, without its names.
std::string EventText(const TEventMsg& event);

// The text of a macro: a heading comment, then one line per event with its
// time from the start (a window record with its name records is one line). Bytes after the last record are told in a comment.
std::string DumpMacro(const std::vector<TEventMsg>& events, std::size_t trailingBytes = 0);

// The records the text describes. Throws EMacroText for the first line that
// is wrong, and for a text of more than kMaxMacroEvents events.
// A text saved as UTF-16 with its byte-order mark (Notepad's "Unicode") is
// read as such; in messages, what a terminal cannot show comes as \xNN, and
// a long word is cut short.
std::vector<TEventMsg> CompileMacro(std::string_view text);
// The same for a macro file to be written: a text without events (empty,
// or only comments) is refused (EMacroText, Line 0), as no such macro plays.
std::vector<TEventMsg> CompileMacroToWrite(std::string_view text);

}  // namespace kestrow
