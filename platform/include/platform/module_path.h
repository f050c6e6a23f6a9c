// The file a loaded module came from, as GetModuleFileNameA gives it for a
// module handle: the library finds its own folder through one of its symbols.
#pragma once

#include <string>

namespace platform {

// Full path of the shared library or program whose mapped image holds
// `address`; empty when no loaded file holds it.
std::string moduleFileName(const void *address);

// The folder part of a path, up to and including its last separator; empty
// when the path has none.
std::string folderOf(const std::string &path);

}  // namespace platform
