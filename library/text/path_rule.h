// How the library's text services turn the paths a client passes into files:
// a relative path is taken in the process's current directory, and a folder
// and a name are joined with exactly one separator.
#pragma once

#include <string>
#include <string_view>

#include "platform/paths.h"

namespace ziva::text {

inline constexpr char kPathSeparator = platform::kPathSeparator;

// An absolute path unchanged; otherwise the current directory joined with it.
std::string resolvePath(std::string_view path);

// `folder` and `name` with one separator between them: none is added when
// either side supplies it, a doubled one is dropped, an empty folder gives
// the name alone.
std::string joinFolder(std::string_view folder, std::string_view name);

// Everything before the last separator (the root itself for a file in the
// root); empty when there is none.
std::string_view folderOf(std::string_view path);

}  // namespace ziva::text
