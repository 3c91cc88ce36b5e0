// Integer and time texts: any input is read or refused, and what is read
// writes back as text that reads the same.
#include <cstdint>
#include <string>

#include "ui/text_conv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::int32_t value = 0;
  if (kestrow::TryStrToInt(text, value)) {
    std::int32_t again = 0;
    // The number is compared, not the text, as the input may spell it differently from to_string.
    if (!kestrow::TryStrToInt(std::to_string(value), again) || again != value) __builtin_trap();
  }
  kestrow::TTime time;
  if (kestrow::TryStrToTime(text, time)) {
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59) __builtin_trap();
    kestrow::TTime again;
    // Hour and minute must survive the rewriting.
    if (!kestrow::TryStrToTime(kestrow::FormatHhNn(time), again) || again.hour != time.hour ||
        again.minute != time.minute)
      __builtin_trap();
  }
  const std::string trimmed = kestrow::TrimControl(text);
  // Codes up to 32 are the control characters and the space; without the cast, bytes from 128 up
  // would be negative where char is signed and count as such.
  if (!trimmed.empty() && (static_cast<unsigned char>(trimmed.front()) <= 32 || static_cast<unsigned char>(trimmed.back()) <= 32))
    __builtin_trap();
  const std::string replaced = kestrow::ReplaceAll(text, ".", ":");
  // One character replaces one, so "1.2.3" becomes "1:2:3", equally long and without a dot.
  if (replaced.size() != text.size() || replaced.find('.') != std::string::npos) __builtin_trap();
  return 0;
}
