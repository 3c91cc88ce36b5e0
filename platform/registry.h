// The registry's file classes, as the file type registration uses them: one
// key open at a time, every path taken from a root.
//
// No operating-system header may be included here.
#pragma once

#include <string>
#include <vector>

namespace kestrow {

enum class RegistryRoot {
  Classes,      // HKEY_CLASSES_ROOT: the user's classes over the machine's
  UserClasses,  // HKEY_CURRENT_USER\Software\Classes: the user's own
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;

  // Opens the key with full access, creating every missing key along the
  // path; closes the key opened before. False when it cannot (a standard
  // user may not create machine-wide classes).
  virtual bool OpenKeyCreate(const std::string& path, RegistryRoot root = RegistryRoot::Classes) = 0;
  // Opens an existing key, with full access where it may, else for reading
  // (writing to it then fails); false when it is missing.
  virtual bool OpenKeyExisting(const std::string& path, RegistryRoot root = RegistryRoot::Classes) = 0;
  virtual void CloseKey() = 0;

  // A string value of the open key ("" names the default value). Missing or
  // of size 0 reads as empty; REG_SZ and REG_EXPAND_SZ are taken up to their
  // first zero byte; any other type throws kestrow::Exception naming the value.
  virtual std::string ReadString(const std::string& valueName) = 0;
  // Writes a REG_SZ value (with its terminating zero) into the open key;
  // throws kestrow::Exception naming the value when refused.
  virtual void WriteString(const std::string& valueName, const std::string& data) = 0;

  // Deletes a value of the open key; false when it is not there or cannot go.
  virtual bool DeleteValue(const std::string& valueName) = 0;
  // The names of the open key's values ("" for its default value).
  virtual std::vector<std::string> ValueNames() = 0;
  // Deletes a key that holds no value and no subkey; false when it is not
  // there, not empty, or cannot go.
  virtual bool DeleteEmptyKey(const std::string& path, RegistryRoot root = RegistryRoot::Classes) = 0;
  // Deletes a key with everything below it; false when it could not.
  virtual bool DeleteKeyTree(const std::string& path, RegistryRoot root = RegistryRoot::Classes) = 0;

  // Tells the shell that file type bindings changed.
  virtual void NotifyShell() = 0;
};

}  // namespace kestrow

namespace kestrow {

// How error messages name a registry value.
inline std::string DescribeRegistryValue(const std::string& key, const std::string& valueName) {
  return (valueName.empty() ? std::string("the default value") : "the value \"" + valueName + "\"") + " of key \"" +
         key + "\"";
}

}  // namespace kestrow
