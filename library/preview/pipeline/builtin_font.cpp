#include "preview/pipeline/builtin_font.h"

// The face is taken at build time from the installed font package (path in
// ZIVA_ZELCON_FONT); no font file lives in the sources.
__asm__(
    ".pushsection .rodata\n"
    ".balign 16\n"
    ".hidden ziva_zelcon_begin\n"
    ".globl ziva_zelcon_begin\n"
    "ziva_zelcon_begin:\n"
    ".incbin \"" ZIVA_ZELCON_FONT "\"\n"
    ".hidden ziva_zelcon_end\n"
    ".globl ziva_zelcon_end\n"
    "ziva_zelcon_end:\n"
    ".popsection\n");

extern "C" const char ziva_zelcon_begin[];
extern "C" const char ziva_zelcon_end[];

namespace ziva::preview {

std::string_view builtinFont() {
  return std::string_view(ziva_zelcon_begin, static_cast<std::size_t>(ziva_zelcon_end - ziva_zelcon_begin));
}

}  // namespace ziva::preview
