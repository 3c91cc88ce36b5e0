// One directory-entry lookup, for turning names into their stored long form.
//
// No operating-system header may be included here.
#pragma once

#include <optional>
#include <string>

namespace kestrow {

struct TFindData {
  std::string cFileName;           // the stored (long) name
  std::string cAlternateFileName;  // the short 8.3 alias, or empty
};

class IDirectoryLookup {
 public:
  virtual ~IDirectoryLookup() = default;

  // The first entry matching the last component of `path` (wildcards
  // allowed), or nothing. A path that ends in a separator matches nothing.
  virtual std::optional<TFindData> FindFirst(const std::string& path) = 0;
};

}  // namespace kestrow
