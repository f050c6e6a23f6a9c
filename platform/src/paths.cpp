/*
 * Decides whether a path is absolute and reads the process's current working folder, with a
 * Windows version and a version for other systems.
 */
#include "platform/paths.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

#include <vector>

namespace platform {

#if defined(_WIN32)

bool isAbsolutePath(std::string_view path) {
  if (!path.empty() && isPathSeparator(path.front())) return true;
  // A drive letter counts only when a separator follows the colon, so "C:\x" is absolute but the
  // drive-relative "C:x" is not.
  const bool driveLetter = path.size() >= 3 && path[1] == ':' && isPathSeparator(path[2]) &&
                           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return driveLetter;
}

std::string currentDirectory() {
  const DWORD n = ::GetCurrentDirectoryA(0, nullptr);
  if (n == 0) return {};
  std::vector<char> buf(n + 1);
  // If the folder changed and grew between the two calls, m reaches the buffer size and the result
  // is empty.
  const DWORD m = ::GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
  return m == 0 || m >= buf.size() ? std::string() : std::string(buf.data(), m);
}

#else

bool isAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string currentDirectory() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    // Only ERANGE means the buffer was too small; it doubles (4096, 8192, …) and gives up at 1
    // MiB.
    if (errno != ERANGE || buf.size() >= (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

#endif

}  // namespace platform
