/*
 * Resolves the paths that clients pass: relative ones are joined under the current directory by
 * joinFolder, which merges a folder and a name with one separator, and folderOf keeps what comes
 * before the last separator.
 */
#include "text/path_rule.h"

#include "platform/paths.h"

namespace ziva::text {

std::string resolvePath(std::string_view path) {
  if (platform::isAbsolutePath(path)) return std::string(path);
  // When the current directory cannot be had it is empty, and the path then comes back still
  // relative.
  return joinFolder(platform::currentDirectory(), path);
}

std::string joinFolder(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  const bool folderEnds = platform::isPathSeparator(folder.back());
  const bool nameBegins = !name.empty() && platform::isPathSeparator(name.front());
  std::string joined(folder);
  // "a/" with "/b" drops one slash and "a" with "b" adds one, so both give "a/b".
  if (folderEnds && nameBegins) {
    name.remove_prefix(1);
  } else if (!folderEnds && !nameBegins) {
    joined += kPathSeparator;
  }
  joined += name;
  return joined;
}

std::string_view folderOf(std::string_view path) {
  const auto last = path.find_last_of(platform::kPathSeparators);
  if (last == std::string_view::npos) return {};
  // The root keeps its separator, or a file there would lose its folder.
  return path.substr(0, last == 0 ? 1 : last);
}

}  // namespace ziva::text
