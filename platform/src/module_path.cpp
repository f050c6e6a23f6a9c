#include "platform/module_path.h"

#include <dlfcn.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {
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
  if (dladdr(address, &info) && info.dli_fname && info.dli_fname[0] == '/')
    return info.dli_fname;
  return pathFromProcessMaps(address);
}

std::string folderOf(const std::string &path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace platform
