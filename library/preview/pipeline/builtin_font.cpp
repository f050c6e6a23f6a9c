#include "preview/pipeline/builtin_font.h"

#include "platform/embed.h"

// The face is taken at build time from the installed font package (path in
// ZIVA_ZELCON_FONT); no font file lives in the sources.
PLATFORM_EMBED_FILE(ziva_zelcon_begin, ziva_zelcon_end, ZIVA_ZELCON_FONT);

extern "C" const char ziva_zelcon_begin[];
extern "C" const char ziva_zelcon_end[];

namespace ziva::preview {

std::string_view builtinFont() {
  return std::string_view(ziva_zelcon_begin, static_cast<std::size_t>(ziva_zelcon_end - ziva_zelcon_begin));
}

}  // namespace ziva::preview
