// Binding a file extension to this copy of the program in the shell, and
// taking the binding back, wherever it was made, with the class the
// extension named before restored.
//
// Each copy binds under a class of its own (MacroFileClass): the installed
// program and a portable copy never share one, so each remembers what it
// displaced and gives exactly that back (platform/displaced_classes.h), and
// taking one copy's binding back never takes another's. The binding is the
// person's own (HKEY_CURRENT_USER\Software\Classes, which Windows shows in
// HKEY_CLASSES_ROOT); where the system does not show those there (Wine),
// HKEY_CLASSES_ROOT gets it as well. An undo key or an extension key that
// taking back leaves empty goes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_types.h"
#include "platform/path_style.h"

namespace kestrow {

// The subkey of the extension key that remembers the displaced classes: its
// default value the installed program's (as every earlier version kept
// it), a value named after each other copy's class for that copy's.
inline constexpr const char* kUndoClassKey = "UndoClass_Quor";

// The installed program's class for macro files, as every earlier version
// named it.
inline constexpr const char* kMacroFileClass = "mcrFile_Velmor";

// The class a copy binds macro files to: the installed program's is
// kMacroFileClass; a portable copy's names the copy by its path
// ("mcrFile_Velmor.Portable.1A2B3C4D"), spelt as the system compares paths.
std::string MacroFileClass(bool installed, const std::string& programFile, PathStyle style);

// Register true writes the binding; false takes it back (and, with
// RemoveClass, deletes the class key tree). Registry keys that cannot be
// opened anywhere skip their step silently; a value of a wrong type or a
// refused write throws an error naming the value. The shell is told of the
// change.
void RegisterFileType(bool Register, bool RemoveClass, const std::string& Extension, const std::string& ClassName,
                      const std::string& ContentType, const std::string& Description, std::int32_t IconIndex);

// Binds macro files (".mcr") to this copy under its own class, or takes
// the binding back, through the platform's file type binding.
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
