/*
 * Feeds hostile and broken byte strings to the functions that prepare outside text for display and
 * compares the exact result. ShownText escapes, ShownName also shortens, and WindowDescription
 * must apply the same escapes to the names it quotes.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/shown_text.h"
#include "base/window_record.h"

namespace kestrow {
namespace {

// What reaches a terminal or a message box from outside says what it is:
// nothing in it acts on the terminal, and it is UTF-8 however it came.
TEST(ShownTextTest, EscapesWhatATerminalWouldActOnAndKeepsEveryLetter) {
  const struct {
    const char* what;
    std::string text, shown;
  } cases[] = {
      {"plain", "/home/me/login.mcr", "/home/me/login.mcr"},
      {"a Windows path", R"(C:\Macros\login.mcr)", R"(C:\Macros\login.mcr)"},
      {"letters of any language", "d\xC3\xA9j\xC3\xA0 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", "d\xC3\xA9j\xC3\xA0 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
      {"a forged line", "a\nkestrow: done", R"(a\nkestrow: done)"},
      {"a carriage return and a tab", "a\rb\tc", R"(a\rb\tc)"},
      {"the terminal's title", "x\x1B]0;owned\x07y", R"(x\x1B]0;owned\x07y)"},
      {"a C1 control (CSI)", "x\xC2\x9B" "31my", R"(x\u009B31my)"},
      {"DEL and NUL", std::string("a\x7F\0b", 4), R"(a\x7F\x00b)"},
      {"text turned around", "abc\xE2\x80\xAE" "fdp.exe", R"(abc\u202Efdp.exe)"},
      {"bytes that are no UTF-8", "a\xFF\xC3(b", R"(a\xFF\xC3(b)"},
      {"an overlong form", "\xC0\xAF", R"(\xC0\xAF)"},
      {"a lone UTF-16 surrogate of a Windows name", "x\xED\xA0\x80y", R"(x\uD800y)"},
      {"a cut sequence at the end", "ab\xE6\x97", R"(ab\xE6\x97)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.what;
}

TEST(ShownTextTest, AVeryLongNameIsShortenedInItsMiddleAtACharactersStart) {
  // The start has 7 bytes and each letter 2, so every letter begins at an odd offset and a cut at
  // an even one would split it.
  std::string name = "/start/";
  while (name.size() < 4000) name += "\xC3\xA9";  // "é"
  name += "/end.mcr";
  const std::string shown = ShownName(name);
  EXPECT_LT(shown.size(), kLongestShownName + 20);
  EXPECT_EQ(shown.rfind("/start/", 0), 0u);
  EXPECT_EQ(shown.substr(shown.size() - 8), "/end.mcr");
  EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos);
  // Half a letter would be escaped and change the text, so equality proves that the cuts fell
  // between characters.
  EXPECT_EQ(ShownText(shown), shown) << "whole characters only";
  // A name of exactly the limit is left whole.
  EXPECT_EQ(ShownName(std::string(kLongestShownName, 'a')), std::string(kLongestShownName, 'a'));
}

// A window record's names come from whatever program made the window.
TEST(ShownTextTest, AWindowsNamesAreShownSafely) {
  TWindowRecord window;
  window.program = "calc\n\x1B[2J";
  window.className = "Calc\xED\xB0\x80";
  EXPECT_EQ(WindowDescription(window), R"(program "calc\n\x1B[2J", class "Calc\uDC00")");
}

}  // namespace
}  // namespace kestrow
