#include "base/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace kestrow {
namespace {

// The length of the well-formed UTF-8 sequence at text[i] and its code
// point; 0 when none starts there. The three-byte form of a surrogate
// counts as a sequence, so that it can be shown by its code point.
std::size_t Sequence(std::string_view text, std::size_t i, std::uint32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char c = byte(0);
  std::size_t length = 0;
  if (c < 0x80) {
    code = c;
    return 1;
  }
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    code = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    code = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    code = c & 0x07u;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(k) & 0x3Fu);
  }
  // Overlong forms and code points beyond Unicode are no characters.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) return 0;
  return length;
}

bool Acts(std::uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) ||              // control characters
         (code >= 0xD800 && code <= 0xDFFF) ||                          // a surrogate on its own
         code == 0x061C || code == 0x200E || code == 0x200F ||          // direction marks
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||  // embeddings, isolates
         code == 0x2028 || code == 0x2029 ||                            // line and paragraph separators
         code == 0xFEFF;                                                // a byte-order mark mid-text
}

void Escape(std::string& out, std::uint32_t code, bool byte) {
  char text[16];
  if (!byte && code == '\n') {
    out += "\\n";
  } else if (!byte && code == '\r') {
    out += "\\r";
  } else if (!byte && code == '\t') {
    out += "\\t";
  } else if (byte || code < 0x80) {
    std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(code));
    out += text;
  } else {
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(code));
    out += text;
  }
}

// The start of the character at or before `i` (never inside a sequence).
std::size_t CharacterStart(std::string_view text, std::size_t i) {
  while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t code = 0;
    const std::size_t length = Sequence(text, i, code);
    if (length == 0) {
      Escape(out, static_cast<unsigned char>(text[i]), true);
      ++i;
      continue;
    }
    if (Acts(code))
      Escape(out, code, false);
    else
      out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

std::string ShownName(std::string_view name) {
  if (name.size() <= kLongestShownName) return ShownText(name);
  const std::size_t head = CharacterStart(name, kLongestShownName / 2);
  const std::size_t tail = CharacterStart(name, name.size() - kLongestShownName / 3);
  return ShownText(name.substr(0, head)) + "\xE2\x80\xA6" + ShownText(name.substr(tail));  // "…"
}

}  // namespace kestrow
