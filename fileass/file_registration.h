// Binding a file extension to this program in the shell (under
// HKEY_CLASSES_ROOT, or the user's own classes where a standard user may not
// write machine-wide), and taking the binding back, wherever it was made,
// with the class the extension named before restored.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_types.h"

namespace kestrow {

// The subkey of the extension key that remembers the displaced class.
inline constexpr const char* kUndoClassKey = "UndoClass_Quor";

// Register true writes the binding; false takes it back (and, with
// RemoveClass, deletes the class key tree). Registry keys that cannot be
// opened anywhere skip their step silently; a value of a wrong type or a
// refused write throws an error naming the value. The shell is told of the
// change.
void RegisterFileType(bool Register, bool RemoveClass, const std::string& Extension, const std::string& ClassName,
                      const std::string& ContentType, const std::string& Description, std::int32_t IconIndex);

// Binds macro files (".mcr") to the program, or takes the binding back,
// through the platform's file type binding.
void RegisterMacroFileType(bool Register);

// The file type binding of Windows: RegisterFileType over the platform's
// registry.
class TRegistryFileTypes : public IFileTypeBinding {
 public:
  void RegisterFileType(bool Register, bool RemoveClass, const std::string& Extension, const std::string& ClassName,
                        const std::string& ContentType, const std::string& Description,
                        std::int32_t IconIndex) override {
    kestrow::RegisterFileType(Register, RemoveClass, Extension, ClassName, ContentType, Description, IconIndex);
  }
};

}  // namespace kestrow
