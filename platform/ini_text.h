// The program's own small private-profile (INI) reader and writer, with the
// rules of the Windows private-profile functions: section and key names
// compared without regard to letter case, values without surrounding blanks
// or quotes, and a write that changes one line and keeps every other byte.
//
// No operating-system header may be included here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/private_profile.h"

namespace kestrow {

std::optional<std::string> IniReadValue(std::string_view content, std::string_view section, std::string_view key);

// The content with the key set to value: the key's line rewritten in place,
// or a line added at the end of its section, or the section added at the end
// of the file. Line ends follow the file's own ("\r\n" for a new file).
std::string IniWriteValue(std::string_view content, std::string_view section, std::string_view key,
                          std::string_view value);

// The content without the key in its section (every line that sets it, as
// the private-profile functions delete a key); every other byte kept. A
// section left without entries stays.
std::string IniDeleteValue(std::string_view content, std::string_view section, std::string_view key);

// Settings files on the real file system, through the reader and writer above.
class TextIniProfile : public IPrivateProfile {
 public:
  std::optional<std::string> ReadString(const std::string& fileName, const std::string& section,
                                        const std::string& key) override;
  void WriteString(const std::string& fileName, const std::string& section, const std::string& key,
                   const std::string& value) override;
};

}  // namespace kestrow
