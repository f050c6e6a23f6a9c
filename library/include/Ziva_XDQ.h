/*
 * Ziva_XDQ - printer command language, texts, graphics and format preview
 * for Quillmatic thermal-transfer date-coding printers.
 *
 * Contract of every export:
 *  - Plain C, default calling convention, undecorated names. Integers have
 *    the widths written here (int16_t, int32_t).
 *  - Text goes in as NUL-terminated 8-bit strings (Windows-1252; Polish
 *    texts Windows-1250). Every byte 0..255 is a character; nothing is
 *    converted to or from UTF-8.
 *  - Text comes out in a buffer the caller owns and sizes. The export writes
 *    the text and a terminating NUL and returns the number of text bytes
 *    written (the NUL not counted). The library cannot know the caller's
 *    size: size buffers as each export says (128 bytes for a language text
 *    or a version, 255 for Code 128 data). Internally every result is built
 *    in a bounded buffer of the library's own and only then copied out.
 *  - A result of 0 from a text export means "refused": the caller's buffer
 *    is left untouched unless the export says otherwise.
 *  - The graphics services report failures through the message handler and
 *    return 0; the preview returns a result code (1000 = success).
 *  - No exception, signal or longjmp crosses this interface. The library
 *    hands out no memory, starts no threads and keeps no per-caller state;
 *    calls must not overlap.
 */
#ifndef ZIVA_XDQ_H
#define ZIVA_XDQ_H

#include <stdint.h>

#if defined(_WIN32)
#define XDQ_API __declspec(dllexport)
#else
#define XDQ_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- library-wide ------------------------------------------------------ */

/* Receives every message box the library raises (caption, text). The default
 * handler writes one line to standard error. NULL restores the default. */
typedef void (*XDQ_MessageHandler)(const char *caption, const char *text);
XDQ_API void XDQ_SetMessageHandler(XDQ_MessageHandler handler);

/* ---- command builders and version (protocol) --------------------------- */

/* ---- numbered command builder (protocol) ------------------------------- */

/* ---- status classification and constants (protocol) -------------------- */

/* ---- separated strings, network names, one-string service (text) ------- */

/* ---- language texts (text) --------------------------------------------- */

/* ---- bitmap conversion and graphics record (graphics) ------------------ */

/* ---- preview (preview) -------------------------------------------------- */

/* Runs the format file through the library's emulated printer and writes the
 * used part of its 1280 x 2000 dot canvas as a 1-bit bitmap at picture_path
 * (printed dots black). reset non-zero starts from a freshly initialised
 * printer and releases its file store afterwards; 0 keeps what the previous
 * call left. The six outputs are set to 0 on entry; on success width = 1280,
 * height = 2000, left/right give the used 16-dot word columns (0..79) and
 * top/bottom the used dot rows (0..1999). Any output pointer may be NULL.
 * Result: 1000 success; 1060 the built-in font could not be loaded; 1061 the
 * picture file could not be created; 1062 nothing was printed (any older file
 * at picture_path is deleted); 1063 the file is not a command file. */
XDQ_API int16_t XDQ_GetPreviewFromFormat_XY(const char *format_path, const char *picture_path, int16_t reset,
                                            int16_t *width, int16_t *height, int16_t *left, int16_t *right,
                                            int16_t *top, int16_t *bottom);

/* The same with the six outputs discarded. */
XDQ_API int16_t XDQ_GetPreviewFromFormat(const char *format_path, const char *picture_path, int16_t reset);

/* ---- Code 128 data (preview) -------------------------------------------- */

/* Converts typed Code 128 tokens into the bytes a barcode field carries.
 * notation non-zero: "@A" "@B" "@C" "@1" "@2" "@3" "@4" "@S";
 * notation 0:        "\CA" "\CB" "\CC" "\FN1" "\FN2" "\FN3" "\FN4" "\SH";
 * each becomes byte 141 142 143 127 128 129 157 144. Tokens of the other
 * notation stay text. The result is never longer than the text, so `out`
 * needs strlen(text) + 1 bytes (255 for a barcode field). Returns the length;
 * 0 for an empty or null text, leaving `out` untouched. */
XDQ_API int32_t XDQ_GetBC128Data(const char *text, char *out, int32_t notation);

#ifdef __cplusplus
}
#endif

#endif /* ZIVA_XDQ_H */
