// Binding a file type to the program in the desktop's shell: the registry
// under HKEY_CLASSES_ROOT on Windows, the freedesktop files on Linux. Chosen
// once at start-up; the same operation and the same before/after shape on
// both.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>
#include <string>

namespace kestrow {

class IFileTypeBinding {
 public:
  virtual ~IFileTypeBinding() = default;
  virtual void RegisterFileType(bool Register, bool RemoveClass, const std::string& Extension,
                                const std::string& ClassName, const std::string& ContentType,
                                const std::string& Description, std::int32_t IconIndex) = 0;
};

}  // namespace kestrow
