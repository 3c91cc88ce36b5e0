// Turning a file name from the command line into a full name in long form:
// every component that exists is replaced by the name the file system
// stores for it (a short 8.3 alias becomes the long name, in stored case).
//
// Plain functions of their argument and the file system; none raises or
// reports an error. A component that cannot be found stays as it was given,
// so a file that does not exist yet keeps its name. One lookup per separator
// in the directory part, plus one for the whole name; nothing is cached.
#pragma once

#include <string>
#include <string_view>

#include "platform/directory_lookup.h"
#include "platform/path_style.h"

namespace kestrow {

// The directory name ending in a separator, usable as a prefix; empty stays
// empty. On Windows a bare drive letter becomes that drive's root ("d" ->
// "d:\").
std::string AddTrailingSeparator(std::string_view Dir, PathStyle style = kNativePathStyle);

// The name with its components in long form. A network name (two leading
// separators) comes back unchanged.
std::string GetLongFileName(std::string_view FileName, IDirectoryLookup& lookup, PathStyle style = kNativePathStyle);

// The stored name of the path's last component (the long name, else the
// alias), or empty when the lookup finds nothing.
std::string GetLongItemName(std::string_view Path, IDirectoryLookup& lookup);

// The directory part with its components in long form, walked from the
// right; the text before the first separator, and every component that is
// not found, stay as written.
std::string ExpandLongPath(std::string_view Dir, IDirectoryLookup& lookup, PathStyle style = kNativePathStyle);

}  // namespace kestrow
