#include "platform/paths.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

#include <vector>

namespace platform {

#if defined(_WIN32)

namespace {

// Opened for its identity only: no access asked, sharing everything.
HANDLE openForIdentity(const std::string &path) {
  return ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool isAbsolutePath(std::string_view path) {
  if (!path.empty() && isPathSeparator(path.front())) return true;
  const bool driveLetter = path.size() >= 3 && path[1] == ':' && isPathSeparator(path[2]) &&
                           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return driveLetter;
}

std::string currentDirectory() {
  const DWORD n = ::GetCurrentDirectoryA(0, nullptr);
  if (n == 0) return {};
  std::vector<char> buf(n + 1);
  const DWORD m = ::GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
  return m == 0 || m >= buf.size() ? std::string() : std::string(buf.data(), m);
}

bool isDirectory(const std::string &path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool sameFile(const std::string &a, const std::string &b) {
  HANDLE first = openForIdentity(a);
  if (first == INVALID_HANDLE_VALUE) return false;
  HANDLE second = openForIdentity(b);
  bool same = false;
  if (second != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    same = ::GetFileInformationByHandle(first, &x) && ::GetFileInformationByHandle(second, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
    ::CloseHandle(second);
  }
  ::CloseHandle(first);
  return same;
}

std::string temporaryFolder() {
  char buf[MAX_PATH + 2];
  const DWORD n = ::GetTempPathA(sizeof buf, buf);
  std::string folder = n == 0 || n >= sizeof buf ? std::string("C:\\") : std::string(buf, n);
  while (folder.size() > 3 && isPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

#else

bool isAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string currentDirectory() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    if (errno != ERANGE || buf.size() >= (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

bool isDirectory(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool sameFile(const std::string &a, const std::string &b) {
  struct stat x {}, y {};
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::string temporaryFolder() {
  const char *dir = std::getenv("TMPDIR");
  std::string folder = dir && *dir ? dir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

#endif

}  // namespace platform
