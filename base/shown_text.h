// Names and texts from outside (file names, the names of a window record,
// what a text file holds) as a message shows them: in a terminal, a message
// box or a log, they must say what they are and nothing else. A name could
// otherwise hold a newline that forges a second "kestrow:" line, an escape
// sequence that retitles the terminal or hides what follows, a character
// that turns the text around it right to left, or bytes that are no UTF-8.
//
// Each such character is written as an escape (\n, \r, \t, \xNN for a byte,
// \uXXXX for a code point); a backslash is left as it is, so that a Windows
// path reads as one. Plain computation, no operating-system header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrow {

// The text with every character a terminal would act on, or could not
// show, escaped: control characters (C0 and C1, DEL), the marks that
// change the direction of text, bytes that begin no UTF-8 sequence, and
// the three-byte form of a lone UTF-16 surrogate (a Windows name may hold
// one) as \uDXXX. Everything else, any language's letters included, stays.
std::string ShownText(std::string_view text);

// A name as a message shows it: ShownText, and a name longer than
// kLongestShownName bytes shortened in its middle, its start and its end
// kept ("/home/me/very…/end.mcr"), so that a message stays readable.
inline constexpr std::size_t kLongestShownName = 400;
std::string ShownName(std::string_view name);

}  // namespace kestrow
