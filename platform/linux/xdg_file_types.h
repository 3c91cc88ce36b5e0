// Binding a file type on a freedesktop desktop: a shared-MIME-info type for
// "*.<ext>", a desktop entry that opens such files with the program, and the
// user's default application for the type. Binding remembers the previous
// default and unbinding restores it; the type itself stays, as a registry
// content type does.
//
// A class names the type and, after a dot, the copy of the program
// ("mcrFile_Velmor.Portable.1A2B3C4D"): the MIME type comes from the first
// part, one for every copy; each copy has a desktop entry of its own and
// remembers the default it displaced (platform/displaced_classes.h).
//
// Where the system has both already for this very program (the installed
// package's type and its desktop entry, in $XDG_DATA_DIRS), the user gets
// no copies of their own: binding makes that entry the default (and the
// copy the chain knows), and takes away the copies an earlier start wrote;
// unbinding leaves none.
#pragma once

#include <string>

#include "platform/file_types.h"

namespace kestrow::posix {

class XdgFileTypes : public IFileTypeBinding {
 public:
  // dataHome / configHome: $XDG_DATA_HOME and $XDG_CONFIG_HOME, or their
  // defaults under $HOME when empty; dataDirs: $XDG_DATA_DIRS (folders
  // parted by ":"), or its default when empty.
  XdgFileTypes(std::string programPath, std::string dataHome = {}, std::string configHome = {},
               std::string dataDirs = {});

  void RegisterFileType(bool Register, bool RemoveClass, const std::string& Extension, const std::string& ClassName,
                        const std::string& ContentType, const std::string& Description,
                        std::int32_t IconIndex) override;

  static std::string MimeTypeOf(const std::string& className);
  static std::string DesktopIdOf(const std::string& className);
  // The icon theme's name for a MIME type's icon (the installed package
  // puts the program's own there, in the hicolor theme).
  static std::string IconNameOf(const std::string& mimeType);
  // The program path as a desktop entry's Exec key writes it (quoted where
  // needed, escaped for the key's string type), followed by " %f".
  static std::string ExecLine(const std::string& programPath);

  std::string MimeAppsFile() const { return configHome_ + "/mimeapps.list"; }
  std::string DesktopFile(const std::string& className) const;
  std::string MimePackageFile(const std::string& className) const;
  // Where the copy whose desktop entry is `desktopId` remembers the default
  // it displaced; the type's own entry, without a copy's part, as every
  // earlier version did ("mcr.UndoClass_Quor").
  std::string UndoFile(const std::string& extension, const std::string& desktopId = {}) const;
  // The desktop entry of the system's (the installed package's) that opens
  // `mime` with this very program, where the system also knows the type;
  // empty when there is none.
  std::string SystemDesktopId(const std::string& mime) const;

 private:
  std::string program_, dataHome_, configHome_, dataDirs_;
};

}  // namespace kestrow::posix
