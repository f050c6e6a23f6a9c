// The system's path rules for 8-bit paths (on Windows in the caller's code
// page, opened with the "A" functions): which characters separate folders,
// which paths are absolute, and the few file questions the library asks.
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

bool isDirectory(const std::string &path);

// Both paths name one existing file.
bool sameFile(const std::string &a, const std::string &b);

// The system's folder for temporary files, without a trailing separator.
std::string temporaryFolder();

}  // namespace platform
