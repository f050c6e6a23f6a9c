#include "text/path_rule.h"

#include <unistd.h>

#include <cerrno>

#include <vector>

namespace ziva::text {

namespace {

std::string currentDirectory() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.data());
    if (errno != ERANGE || buf.size() >= (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

std::string resolvePath(std::string_view path) {
  if (!path.empty() && path.front() == kPathSeparator) return std::string(path);
  return joinFolder(currentDirectory(), path);
}

std::string joinFolder(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  const bool folderEnds = folder.back() == kPathSeparator;
  const bool nameBegins = !name.empty() && name.front() == kPathSeparator;
  std::string joined(folder);
  if (folderEnds && nameBegins) {
    name.remove_prefix(1);
  } else if (!folderEnds && !nameBegins) {
    joined += kPathSeparator;
  }
  joined += name;
  return joined;
}

std::string_view folderOf(std::string_view path) {
  const auto last = path.rfind(kPathSeparator);
  if (last == std::string_view::npos) return {};
  // The root keeps its separator, or a file there would lose its folder.
  return path.substr(0, last == 0 ? 1 : last);
}

}  // namespace ziva::text
