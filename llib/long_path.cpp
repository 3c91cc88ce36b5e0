#include "llib/long_path.h"

namespace kestrow {

std::string AddTrailingSeparator(std::string_view Dir, PathStyle style) {
  std::string result(Dir);
  if (Dir.empty()) return result;
  const char sep = PathSeparator(style);
  if (DirectoryDelimiters(style).find(Dir.back()) != std::string_view::npos) return result;
  if (style == PathStyle::Windows && Dir.size() == 1) {
    const char upper = (Dir[0] >= 'a' && Dir[0] <= 'z') ? static_cast<char>(Dir[0] - 'a' + 'A') : Dir[0];
    if (upper >= 'A' && upper <= 'Z') return result + ":\\";
  }
  return result + sep;
}

std::string GetLongItemName(std::string_view Path, IDirectoryLookup& lookup) {
  const auto found = lookup.FindFirst(std::string(Path));
  if (!found) return {};
  return found->cFileName.empty() ? found->cAlternateFileName : found->cFileName;
}

namespace {
// The stored name of the path's last component, or the component as given
// when nothing is found (a file or folder that does not exist yet).
std::string StoredOrGiven(std::string_view path, std::string_view given, IDirectoryLookup& lookup) {
  std::string found = GetLongItemName(path, lookup);
  return found.empty() ? std::string(given) : found;
}
}  // namespace

std::string ExpandLongPath(std::string_view Dir, IDirectoryLookup& lookup, PathStyle style) {
  const char sep = PathSeparator(style);
  std::string result;
  std::string_view w = Dir;
  for (std::size_t last; (last = w.rfind(sep)) != std::string_view::npos; w = w.substr(0, last))
    result = sep + StoredOrGiven(w, w.substr(last + 1), lookup) + result;
  return std::string(w) + result;
}

std::string GetLongFileName(std::string_view FileName, IDirectoryLookup& lookup, PathStyle style) {
  const char sep = PathSeparator(style);
  if (FileName.size() >= 2 && FileName[0] == sep && FileName[1] == sep) return std::string(FileName);
  const auto last = FileName.find_last_of(DirectoryDelimiters(style));
  const std::string_view dir = last == std::string_view::npos ? std::string_view() : FileName.substr(0, last + 1);
  return ExpandLongPath(dir, lookup, style) + StoredOrGiven(FileName, FileName.substr(dir.size()), lookup);
}

}  // namespace kestrow
