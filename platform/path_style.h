// How paths are spelt on a platform.
#pragma once

#include <string_view>

namespace kestrow {

enum class PathStyle {
  Windows,  // backslash separates components, a colon ends a drive prefix
  Posix,    // slash separates components
};

#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// The character placed between a directory and a name.
constexpr char PathSeparator(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

// Characters that end a directory (or drive) part.
constexpr std::string_view DirectoryDelimiters(PathStyle style) {
  return style == PathStyle::Windows ? std::string_view("\\:") : std::string_view("/");
}

}  // namespace kestrow
