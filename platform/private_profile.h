// Private-profile (INI) settings files.
//
// No operating-system header may be included here.
#pragma once

#include <optional>
#include <string>

namespace kestrow {

class IPrivateProfile {
 public:
  virtual ~IPrivateProfile() = default;

  // The value of `key` in `section` (names compared without regard to
  // letter case, value without surrounding blanks), or nothing when the
  // file, section or key is missing.
  virtual std::optional<std::string> ReadString(const std::string& fileName, const std::string& section,
                                                const std::string& key) = 0;

  // Writes the value, creating the file, section or key as needed and
  // keeping everything else the file holds. Throws kestrow::Exception
  // "Unable to write to <fileName>" when it cannot.
  virtual void WriteString(const std::string& fileName, const std::string& section, const std::string& key,
                           const std::string& value) = 0;
};

}  // namespace kestrow
