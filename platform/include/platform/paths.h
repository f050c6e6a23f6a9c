// The system's path rules for 8-bit paths (on Windows in the caller's code
// page): which characters separate folders, which paths are absolute.
#pragma once

#include <string>
#include <string_view>

namespace platform {

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
inline constexpr const char *kPathSeparators = "\\/";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr const char *kPathSeparators = "/";
#endif

inline bool isPathSeparator(char c) {
  return std::string_view(kPathSeparators).find(c) != std::string_view::npos;
}

// "/x" here; "C:\x", "C:/x", "\x" and "\\server\x" on Windows.
bool isAbsolutePath(std::string_view path);

// The process's current folder; empty when it cannot be had.
std::string currentDirectory();

}  // namespace platform
