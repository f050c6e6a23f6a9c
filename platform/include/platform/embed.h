// Puts a file's bytes into the binary at build time, between two labels a
// C++ declaration in the same source file can name (as extern "C" arrays).
// The object formats differ: ELF keeps the labels hidden in .rodata; PE has
// no hidden symbols and keeps read-only data in .rdata.
#pragma once

#if defined(_WIN32)
// GCC believes the text section is current after a top-level asm, so the
// statement must leave it current.
#define PLATFORM_EMBED_FILE(begin, end, path) \
  __asm__(                                    \
      ".section .rdata,\"dr\"\n"              \
      ".balign 16\n" #begin                   \
      ":\n"                                   \
      ".incbin \"" path "\"\n" #end           \
      ":\n"                                   \
      ".text\n")
#else
#define PLATFORM_EMBED_FILE(begin, end, path)         \
  __asm__(                                            \
      ".pushsection .rodata\n"                        \
      ".balign 16\n"                                  \
      ".hidden " #begin "\n.hidden " #end "\n" #begin \
      ":\n"                                           \
      ".incbin \"" path "\"\n" #end                   \
      ":\n"                                           \
      ".popsection\n")
#endif
