// The built-in TrueType face "ZELCON", compiled into the library.
#pragma once

#include <string_view>

namespace ziva::preview {

std::string_view builtinFont();

}  // namespace ziva::preview
