#include "ui/text_conv.h"

#include <cctype>
#include <cstdio>

namespace kestrow {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  bool AtEnd() const { return pos_ >= s_.size(); }
  void SkipBlanks() {
    while (!AtEnd() && s_[pos_] == ' ') ++pos_;
  }
  bool Take(char c) {
    if (AtEnd() || s_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // Blanks, then at least one digit.
  bool Number(int& value) {
    SkipBlanks();
    const std::size_t start = pos_;
    long long n = 0;
    while (!AtEnd() && IsDigit(s_[pos_])) {
      if (n < 100000) n = n * 10 + (s_[pos_] - '0');
      ++pos_;
    }
    value = static_cast<int>(n);
    return pos_ > start;
  }
  // "AM" or "PM" in any letter case: 0 for AM, 12 for PM, -1 for none.
  int AmPm() {
    if (s_.size() - pos_ < 2 || std::toupper(static_cast<unsigned char>(s_[pos_ + 1])) != 'M') return -1;
    const int c = std::toupper(static_cast<unsigned char>(s_[pos_]));
    if (c != 'A' && c != 'P') return -1;
    pos_ += 2;
    return c == 'A' ? 0 : 12;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string TrimControl(std::string_view s) {
  auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t b = 0, e = s.size();
  while (b < e && isControl(s[b])) ++b;
  while (e > b && isControl(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

bool TryStrToInt(std::string_view s, std::int32_t& value) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  s.remove_prefix(i);
  if (s.empty()) return false;

  bool hex = false;
  if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') {
    hex = true;
    s.remove_prefix(1);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex = true;
    s.remove_prefix(2);
  }
  bool negative = false;
  if (!hex && (s.starts_with('+') || s.starts_with('-'))) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;

  const long long limit = negative ? 2147483648LL : 2147483647LL;
  long long n = 0;
  for (char c : s) {
    const int d = hex ? HexValue(c) : (IsDigit(c) ? c - '0' : -1);
    if (d < 0) return false;
    n = n * (hex ? 16 : 10) + d;
    if (n > limit) return false;
  }
  value = static_cast<std::int32_t>(negative ? -n : n);
  return true;
}

bool TryStrToTime(std::string_view s, TTime& time, char timeSeparator, char decimalSeparator) {
  Scanner in(s);
  TTime t;
  in.SkipBlanks();
  int baseHour = in.AmPm();
  if (!in.Number(t.hour)) return false;
  if (in.Take(timeSeparator)) {
    if (!in.Number(t.minute)) return false;
    if (in.Take(timeSeparator)) {
      if (!in.Number(t.second)) return false;
      if (in.Take(decimalSeparator) && !in.Number(t.msec)) return false;
    }
  }
  in.SkipBlanks();
  if (baseHour < 0) {
    baseHour = in.AmPm();
    in.SkipBlanks();
  }
  if (!in.AtEnd()) return false;
  if (baseHour >= 0) {
    if (t.hour < 1 || t.hour > 12) return false;
    t.hour = t.hour % 12 + baseHour;  // 12 AM is 0 o'clock, 12 PM is 12
  }
  if (t.hour >= 24 || t.minute >= 60 || t.second >= 60 || t.msec >= 1000) return false;
  time = t;
  return true;
}

std::string FormatHhNn(const TTime& time, char timeSeparator) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%c%02d", time.hour, timeSeparator, time.minute);
  return buf;
}

std::string FormatTimeOfDay(const TTime& time, char timeSeparator) {
  if (time.second == 0) return FormatHhNn(time, timeSeparator);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", time.hour, timeSeparator, time.minute, timeSeparator, time.second);
  return buf;
}

std::string ReplaceAll(std::string_view S, std::string_view Find, std::string_view Replacement) {
  std::string result;
  if (Find.empty()) return std::string(S);
  std::size_t from = 0;
  for (std::size_t p; (p = S.find(Find, from)) != std::string_view::npos; from = p + Find.size()) {
    result.append(S.substr(from, p - from));
    result.append(Replacement);
  }
  result.append(S.substr(from));
  return result;
}

}  // namespace kestrow
