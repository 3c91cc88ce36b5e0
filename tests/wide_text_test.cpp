// Names between the program's UTF-8 and Windows' 16-bit text, and the
// Windows command line split in UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/wide_text.h"
#include "platform/win32/command_line.h"

namespace kestrow {
namespace {

// Each row is checked in both directions, so the encoding must lose nothing. A proper surrogate
// pair becomes one four-byte sequence (D83D DE00 gives F0 9F 98 80), while a lone surrogate, which
// strict UTF-8 forbids, gets three bytes of its own (D800 gives ED A0 80).
TEST(WideText, EveryNameWindowsAcceptsComesBackUnchanged) {
  const struct {
    const char* what;
    std::u16string wide;
    std::string utf8;
  } cases[] = {
      {"ASCII", u"C:\\Macros\\login.mcr", "C:\\Macros\\login.mcr"},
      {"in the code page and beyond it", u"d\u00E9mo \u00FC \u65E5\u672C.mcr", "d\xC3\xA9mo \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC.mcr"},
      {"the euro sign", u"\u20AC", "\xE2\x82\xAC"},
      {"two bytes at the edges", u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
      {"a character beyond 16 bits (a surrogate pair)", u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"},
      {"the last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"a lone high surrogate", std::u16string{u'x', char16_t(0xD800), u'y'}, "x\xED\xA0\x80y"},
      {"a lone low surrogate", std::u16string{char16_t(0xDFFF)}, "\xED\xBF\xBF"},
      {"a pair the wrong way round", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xED\xB0\x80\xED\xA0\x80"},
      {"a high surrogate at the end", std::u16string{u'a', char16_t(0xDBFF)}, "a\xED\xAF\xBF"},
      {"an embedded zero", std::u16string{u'a', u'\0', u'b'}, std::string("a\0b", 3)},
      {"nothing", u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf16ToUtf8(c.wide), c.utf8);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.wide);
  }
}

// Only decoding is checked, because the replacement loses the original bytes. A valid start cut
// short counts as one error: E6 97 before a gives a single U+FFFD. Where the second byte cannot
// follow the first, each byte counts alone, so E0 80 AF gives three.
TEST(WideText, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  const struct {
    const char* what;
    // Literals are split after some escapes because a hex escape would take a following b or a as
    // another digit.
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      {"a stray continuation byte", "a\x80" "b", u"a\uFFFDb"},
      {"an overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"an overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"a sequence cut short, then ASCII", "\xE6\x97" "a", u"\uFFFDa"},
      {"a sequence cut short at the end", "a\xF0\x9F\x98", u"a\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a byte no sequence starts with", "\xFF", u"\uFFFD"},
      {"code page 1252 text", "d\xE9mo", u"d\uFFFDmo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.wide);
  }
}

TEST(WideText, TheWideCommandLineSplitsIntoWholeNames) {
  // As the program takes it: the wide command line in UTF-8, then split.
  const std::u16string line =
      u"\"C:\\Program Files\\Kestrow\\kestrow.exe\" --play \"C:\\My Macros\\d\u00E9mo \u00FC \u65E5\u672C.mcr\" "
      u"\u65E5\u672C.mcr \U0001F600\"a b\"";
  // The last argument shows that a quote may open in mid-word: the emoji and the quoted a b join
  // into one, with the blank kept.
  const std::vector<std::string> expected = {
      "C:\\Program Files\\Kestrow\\kestrow.exe", "--play",
      "C:\\My Macros\\d\xC3\xA9mo \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC.mcr", "\xE6\x97\xA5\xE6\x9C\xAC.mcr",
      "\xF0\x9F\x98\x80" "a b"};
  EXPECT_EQ(win32::SplitCommandLine(Utf16ToUtf8(line)), expected);
  // A name with a lone surrogate is one argument and comes back whole.
  const std::u16string odd{u'"', u'a', char16_t(0xD83D), u' ', u'b', u'"', u' ', u'c'};
  const std::vector<std::string> arguments = win32::SplitCommandLine(Utf16ToUtf8(odd));
  // Stops the test here on a wrong count, since the next line indexes the first argument.
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_EQ(Utf8ToUtf16(arguments[0]), (std::u16string{u'a', char16_t(0xD83D), u' ', u'b'}));
}

}  // namespace
}  // namespace kestrow
