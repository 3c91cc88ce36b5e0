// Reading and writing the texts a person types into the playlist and the
// loop counter: integers, times of day, trimming.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrow {

// Removes leading and trailing characters of codes 0 to 32.
std::string TrimControl(std::string_view s);

// Integer text: optional leading blanks, then either an optional "+" or "-"
// and decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or
// "0X"; nothing may follow, and the value must fit a signed 32-bit integer.
bool TryStrToInt(std::string_view s, std::int32_t& value);

struct TTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int msec = 0;
  friend bool operator==(const TTime&, const TTime&) = default;
};

// Time text: hours, optionally ":" minutes, again ":" seconds, and after the
// decimal separator milliseconds, then optional blanks; blanks may stand
// before each number. An "AM" or "PM" marker in any letter case may stand
// before or after; the hours must then lie between 1 and 12. Hours below 24,
// minutes and seconds below 60, milliseconds below 1000.
bool TryStrToTime(std::string_view s, TTime& time, char timeSeparator = ':', char decimalSeparator = '.');

// "hh:nn": two-digit hours and minutes, seconds dropped.
std::string FormatHhNn(const TTime& time, char timeSeparator = ':');
// "hh:nn", or "hh:nn:ss" when the time has seconds; milliseconds dropped.
std::string FormatTimeOfDay(const TTime& time, char timeSeparator = ':');

// Replaces every occurrence of Find, scanning left to right without
// overlaps; replaced text is not scanned again. An empty Find is never found.
std::string ReplaceAll(std::string_view S, std::string_view Find, std::string_view Replacement);

}  // namespace kestrow
