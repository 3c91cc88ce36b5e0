/*
 * Reads and edits INI text with pure string functions, under a thin layer that does the file work.
 * The text is cut into lines that remember their byte offsets, so an edit copies the bytes around
 * the changed line unaltered. Reading, writing and deleting walk these lines alike: a header
 * decides whether the wanted section is current, and other lines are tested for the key only while
 * it is. The file layer loads the whole file, hands it to these functions and, for a write, stores
 * the result over the old content.
 */
#include "platform/ini_text.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "base/errors.h"

namespace kestrow {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Compares byte by byte; the cast matters because tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// One line of the file, with the offsets of its text and of its line end.
struct Line {
  std::size_t begin;  // first character
  std::size_t end;    // one past the last character, before the line end
  std::size_t next;   // start of the following line
  std::string_view text;
};

// Each line starts where the previous one's `next` points, so joining the ranges from `begin` to
// `next` gives the content back byte for byte. "a=1\r\nb" yields the offsets 0, 3, 5 and then 5,
// 6, 6. The text views point into `content`, which must outlive them.
std::vector<Line> Lines(std::string_view content) {
  std::vector<Line> lines;
  for (std::size_t pos = 0; pos < content.size();) {
    std::size_t nl = content.find('\n', pos);
    const std::size_t next = nl == std::string_view::npos ? content.size() : nl + 1;
    std::size_t end = nl == std::string_view::npos ? content.size() : nl;
    if (end > pos && content[end - 1] == '\r') --end;
    lines.push_back({pos, end, next, content.substr(pos, end - pos)});
    pos = next;
  }
  return lines;
}

// "[name]" -> name; nothing for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// "key=value" -> key; nothing for other lines.
std::optional<std::string_view> KeyName(std::string_view line) {
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const auto key = Trim(line.substr(0, eq));
  // A line starting with ';' is a comment even when it holds '=', so a disabled entry never
  // matches.
  if (key.empty() || key.front() == ';') return std::nullopt;
  return key;
}

std::string LineEnd(std::string_view content) {
  // One "\r\n" anywhere decides, even in a file that mixes both line ends.
  if (content.find("\r\n") != std::string_view::npos) return "\r\n";
  if (content.find('\n') != std::string_view::npos) return "\n";
  return "\r\n";
}

}  // namespace

std::optional<std::string> IniReadValue(std::string_view content, std::string_view section, std::string_view key) {
  bool inSection = false;
  for (const Line& line : Lines(content)) {
    if (auto name = SectionName(line.text)) {
      inSection = SameName(*name, section);
      continue;
    }
    if (!inSection) continue;
    auto k = KeyName(line.text);
    if (!k || !SameName(*k, key)) continue;
    std::string_view value = Trim(line.text.substr(line.text.find('=') + 1));
    // Strips one matching pair; the size test keeps a lone quote as the value, and blanks inside
    // the quotes survive.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return std::string(value);
  }
  return std::nullopt;
}

std::string IniWriteValue(std::string_view content, std::string_view section, std::string_view key,
                          std::string_view value) {
  const std::string eol = LineEnd(content);
  const std::vector<Line> lines = Lines(content);
  bool inSection = false;
  std::optional<std::size_t> insertAt;  // after the section's last entry
  for (const Line& line : lines) {
    if (auto name = SectionName(line.text)) {
      // Only the first section of that name is edited; reading takes the first match, so it finds
      // the entry put here.
      if (inSection) break;
      inSection = SameName(*name, section);
      if (inSection) insertAt = line.next;
      continue;
    }
    if (!inSection) continue;
    if (auto k = KeyName(line.text); k && SameName(*k, key)) {
      // Rewrite this line only, keeping the key as it is spelt there.
      std::string result(content.substr(0, line.begin));
      // The text before the first '=' stays, blanks included: "  Key = 1" set to 2 becomes "  Key
      // =2".
      result.append(line.text.substr(0, line.text.find('='))).append("=").append(value);
      result.append(content.substr(line.end));
      return result;
    }
    // Blank lines do not move the place: in "[a]\nx=1\n\n[b]" the entry goes in at offset 8,
    // before the empty line.
    if (!Trim(line.text).empty()) insertAt = line.next;
  }

  std::string entry = std::string(key) + "=" + std::string(value) + eol;
  std::string result(content);
  if (insertAt) {
    // A section whose last line has no line end gets one first.
    if (*insertAt == content.size() && !content.empty() && content.back() != '\n') {
      result.append(eol);
      *insertAt = result.size();
    }
    result.insert(*insertAt, entry);
    return result;
  }
  if (!result.empty() && result.back() != '\n') result.append(eol);
  result.append("[").append(section).append("]").append(eol).append(entry);
  return result;
}

std::string IniDeleteValue(std::string_view content, std::string_view section, std::string_view key) {
  std::string result;
  bool inSection = false;
  for (const Line& line : Lines(content)) {
    if (auto name = SectionName(line.text)) {
      inSection = SameName(*name, section);
    } else if (inSection) {
      // Skipping the line without leaving the loop drops duplicates too, also in a later section
      // of the same name.
      if (auto k = KeyName(line.text); k && SameName(*k, key)) continue;
    }
    result.append(content.substr(line.begin, line.next - line.begin));
  }
  return result;
}

namespace {
std::optional<std::string> ReadWholeFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  // An empty file sets failbit on `content`, not on `in`, so it yields an empty string rather than
  // nothing.
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}
}  // namespace

std::optional<std::string> TextIniProfile::ReadString(const std::string& fileName, const std::string& section,
                                                      const std::string& key) {
  const auto content = ReadWholeFile(fileName);
  if (!content) return std::nullopt;
  return IniReadValue(*content, section, key);
}

void TextIniProfile::WriteString(const std::string& fileName, const std::string& section, const std::string& key,
                                 const std::string& value) {
  // A file that exists but cannot be read is not overwritten.
  std::optional<std::string> content = ReadWholeFile(fileName);
  std::error_code ec;
  if (!content && std::filesystem::exists(fileName, ec)) throw Exception("Unable to write to " + fileName);
  const std::string updated = IniWriteValue(content.value_or(std::string()), section, key, value);
  // Opening truncates the file, so the new text has to be complete before this.
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (out) out.write(updated.data(), static_cast<std::streamsize>(updated.size()));
  // Flushing brings a failed buffered write to light before the check below; the destructor would
  // hide it.
  if (out) out.flush();
  if (!out) throw Exception("Unable to write to " + fileName);
}

}  // namespace kestrow
