#include "platform/module_path.h"

#include "platform/paths.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>
#else
#include <dlfcn.h>
#endif

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {

#if defined(_WIN32)

namespace {

// The caller's 8-bit code page, so the path opens with the "A" functions; a
// path that code page cannot spell falls back to its short form.
std::string toAnsiPath(const std::wstring &wide) {
  if (wide.empty()) return {};
  BOOL lossy = FALSE;
  const int n =
      ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
  if (n <= 0) return {};
  if (lossy) {
    std::vector<wchar_t> shortPath(wide.size() + 1);
    const DWORD m = ::GetShortPathNameW(wide.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (m == 0 || m >= shortPath.size()) return {};
    return toAnsiPath(std::wstring(shortPath.data(), m));
  }
  std::string ansi(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, ansi.data(), n, nullptr, nullptr);
  ansi.resize(static_cast<std::size_t>(n - 1));
  return ansi;
}

}  // namespace

std::string moduleFileName(const void *address) {
  if (!address) return {};
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module))
    return {};
  // Long paths may exceed MAX_PATH; the call cuts silently, so grow until it fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return toAnsiPath(std::wstring(buffer.data(), n));
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

#else

namespace {

// The loader keeps the name a module was opened by, which may be relative to
// a working folder that has changed since; the kernel's map of the process
// always holds the absolute path.
std::string pathFromProcessMaps(const void *address) {
  std::FILE *maps = std::fopen("/proc/self/maps", "r");
  if (!maps) return {};
  const auto target = reinterpret_cast<std::uintptr_t>(address);
  std::string found;
  char line[4096 + 256];
  while (std::fgets(line, sizeof line, maps)) {
    std::uintptr_t begin = 0, end = 0;
    int pathAt = -1;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %*s %n", &begin, &end, &pathAt) < 2 ||
        pathAt < 0)
      continue;
    if (target < begin || target >= end) continue;
    std::string path(line + pathAt);
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    if (!path.empty() && path.front() == '/') found = path;
    break;
  }
  std::fclose(maps);
  return found;
}

}  // namespace

std::string moduleFileName(const void *address) {
  if (!address) return {};
  Dl_info info{};
  if (dladdr(address, &info) && info.dli_fname && info.dli_fname[0] == '/') return info.dli_fname;
  return pathFromProcessMaps(address);
}

#endif

std::string folderOf(const std::string &path) {
  const auto slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace platform
