/*
 * Pins down how typed text becomes numbers and times, and how small text helpers behave at their
 * edges. The two parsing tests walk tables in which an empty optional means the text must be
 * refused. An accepted row also compares the parsed result, and the trace names the text that
 * failed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ui/text_conv.h"

namespace kestrow {
namespace {

TEST(IntegerText, ReadsTheAcceptedFormsAndRejectsTheRest) {
  const struct {
    const char* text;
    // Hex stops at the signed maximum too: 0x7FFFFFFF is read, 0x80000000 is refused rather than
    // wrapping to a negative number.
    std::optional<std::int32_t> value;
  } cases[] = {
      {"7", 7},          {"  007", 7},         {"+5", 5},          {"-3", -3},
      {"$1F", 31},       {"x1f", 31},          {"X10", 16},        {"0x7FFFFFFF", 2147483647},
      {"0X10", 16},      {"2147483647", 2147483647},               {"-2147483648", INT32_MIN},
      {"2147483648", {}}, {"0x80000000", {}}, {"99999999999", {}}, {"", {}},
      {"   ", {}},       {"abc", {}},          {"7 ", {}},         {"1.5", {}},
      {"+", {}},         {"$", {}},            {"0x", {}},         {"-$1F", {}},
      {"\t7", {}},       {"1e3", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t value = 12345;
    const bool ok = TryStrToInt(c.text, value);
    EXPECT_EQ(ok, c.value.has_value());
    // A refused text leaves the output unchecked, so nothing here fixes what it holds then.
    if (c.value) {
      EXPECT_EQ(value, *c.value);
    }
  }
}

TEST(TimeText, ReadsTheAcceptedFormsAndRejectsTheRest) {
  const struct {
    const char* text;
    // Twelve is the odd hour: 12 AM gives 0 and 12 pm stays 12, while 2 pm gives 14.
    std::optional<TTime> time;
  } cases[] = {
      {"9:5", TTime{9, 5, 0, 0}},
      {"7", TTime{7, 0, 0, 0}},
      {"14:30:15", TTime{14, 30, 15, 0}},
      {"14:30:15.250", TTime{14, 30, 15, 250}},
      {" 9: 5 ", TTime{9, 5, 0, 0}},
      {"2 pm", TTime{14, 0, 0, 0}},
      {"2PM", TTime{14, 0, 0, 0}},
      {"pm 2:30", TTime{14, 30, 0, 0}},
      {"12 AM", TTime{0, 0, 0, 0}},
      {"12 pm", TTime{12, 0, 0, 0}},
      {"11:59 Am", TTime{11, 59, 0, 0}},
      {"23:59:59", TTime{23, 59, 59, 0}},
      {"0 am", {}},
      {"13 pm", {}},
      {"24", {}},
      {"25:00", {}},
      {"9:60", {}},
      {"9:5:60", {}},
      {"9:5:1.1000", {}},
      {"abc", {}},
      {"", {}},
      {"9:", {}},
      {"9:5 x", {}},
      {"am 2 pm", {}},
      {"9.5", {}},  // the decimal separator only follows seconds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TTime time;
    EXPECT_EQ(TryStrToTime(c.text, time), c.time.has_value());
    if (c.time) {
      EXPECT_EQ(time, *c.time);
    }
  }
  // Seconds are dropped, not rounded: 59 of them still give 09:05.
  EXPECT_EQ(FormatHhNn(TTime{9, 5, 59, 0}), "09:05");
}

TEST(TextHelpers, TrimAndReplaceAll) {
  EXPECT_EQ(TrimControl(std::string("\x01 \t a b\r\n ", 10)), "a b");
  // The explicit length keeps both zero bytes; a plain literal would arrive empty.
  EXPECT_EQ(TrimControl(std::string("\0\0", 2)), "");
  EXPECT_EQ(ReplaceAll("a.b.c", ".", ":"), "a:b:c");
  // Matches are taken from the left without overlap: the first two letters become b, the third
  // stays.
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("a.b", ".", ".."), "a..b");  // replaced text is not scanned again
}

}  // namespace
}  // namespace kestrow
