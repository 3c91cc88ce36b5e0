// The registry under HKEY_CLASSES_ROOT, as the file type registration uses
// it: one key open at a time, every path taken from the root.
//
// No operating-system header may be included here.
#pragma once

#include <string>

namespace kestrow {

class IRegistry {
 public:
  virtual ~IRegistry() = default;

  // Opens the key, creating every missing key along the path; closes the
  // key opened before. False when it cannot.
  virtual bool OpenKeyCreate(const std::string& path) = 0;
  // Opens an existing key; false when it is missing or cannot be opened.
  virtual bool OpenKeyExisting(const std::string& path) = 0;
  virtual void CloseKey() = 0;

  // A string value of the open key ("" names the default value). Missing or
  // of size 0 reads as empty; REG_SZ and REG_EXPAND_SZ are taken up to their
  // first zero byte; any other type throws kestrow::Exception naming the value.
  virtual std::string ReadString(const std::string& valueName) = 0;
  // Writes a REG_SZ value (with its terminating zero) into the open key;
  // throws kestrow::Exception naming the value when refused.
  virtual void WriteString(const std::string& valueName, const std::string& data) = 0;

  // Deletes a key with everything below it; false when it could not.
  virtual bool DeleteKeyTree(const std::string& path) = 0;
};

}  // namespace kestrow

namespace kestrow {

// How error messages name a registry value.
inline std::string DescribeRegistryValue(const std::string& key, const std::string& valueName) {
  return (valueName.empty() ? std::string("the default value") : "the value \"" + valueName + "\"") + " of key \"" +
         key + "\"";
}

}  // namespace kestrow
