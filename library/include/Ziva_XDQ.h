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

/* Network printer names: for printers 1 to 99 in order, the list separator
 * and the name kept under PrinterName01..PrinterName99 of `section` in the
 * file PZL2.NWK of `folder` (empty when missing, cut to 31 characters).
 * `unused` is ignored. Size `names` for 3466 bytes. Returns 99. */
XDQ_API int16_t XDQ_GetNetworkNames(const char *folder, int32_t unused, const char *section,
                                    char *names);

/* One-string service, chosen by `selector`:
 *  '(' : `text` unused; `buffer` receives the configured path (section CS,
 *        key PATH of the user's profile, "PATH" when missing, at most 1023
 *        characters); returns its length.
 *  ')' : Data Matrix symbol. `text` is a parameter string of at least 16
 *        characters: [0] data kind (2 = a 1-bit bitmap file, else dot rows:
 *        width and height as 16-bit little-endian numbers, then the rows
 *        top first, 8 dots a byte, MSB leftmost, set = dark), [1] destination
 *        mode, [2..3] symbol size (0 smallest square, 1..24 squares 10x10 ..
 *        144x144, 25..30 rectangles 8x18 .. 16x48, 31 smallest rectangle),
 *        [4] encodation (0 or 1 ASCII, 2 C40, 3 Text, 4 X12,
 *        5 EDIFACT, 6 Base 256, 7 the smallest of all), [5] rotation 0..3 quarter turns clockwise,
 *        [6] human-readable flag (not part of the data), [7] ignored,
 *        [8..9] module width in dots 1..99, [10..11] module height (0 = the
 *        width), [12..13] quiet zone in modules, [14..15] unused; then the
 *        data. `buffer` on entry: mode 1 the path of the file to write (a
 *        file that cannot be created goes to TempDM.bin in the temporary
 *        folder), mode 2 its own capacity in bytes as decimal text, and a
 *        buffer that is empty or begins with anything but a letter, a digit
 *        or "/" means mode 3 (size only, buffer untouched; NULL allowed).
 *        Returns: mode 1 the length of "[File:<path>]" left in `buffer`;
 *        mode 2 the bytes written; mode 3 the symbol's size in bytes. A
 *        failure returns its class and, in modes 1 and 2 (and for a bad
 *        mode), leaves "[class,generator,detail]" in `buffer`, never more
 *        than a mode-2 capacity: 2100 string shorter than 16; 1051 bad mode
 *        (detail 2300); 2000 encoder failure, generator 2000 + code: -1 no
 *        data, -2 size, -3 encodation, -4 rotation, -5 module width out of
 *        range, -6 data do not fit, -7 capacity too small (detail = bytes
 *        needed), -8 no memory, -9 wider or taller than 2560 dots or more
 *        than 32767 bytes, -10 other; 2200 no memory; 1050 file not written.
 *  any selector without a service: `buffer` receives the empty string; 0. */
XDQ_API int16_t XDQ_GetOneString(int16_t selector, const char *text, char *buffer);

/* ---- language texts (text) --------------------------------------------- */

/* The language list file (`listPath`, relative paths taken in the current
 * directory) names the languages under [Language] Language1..Language98, their
 * text files under [Files] and the current one under [AllSettings] Language.
 * Opening a list whose [AllSettings] Language does not name a LanguageN key
 * writes Language1 there. Texts are at most 1023 characters. */

/* The current language's text file name (empty when the list names none). */
XDQ_API int16_t XDQ_Language_GetCurrentFileLanguage(const char *listPath, char *fileName);

/* The current language's display name, which is also its text section
 * ("English" when the list names none). */
XDQ_API int16_t XDQ_Language_GetCurrentLanguageSection(const char *listPath, char *name);

/* The display names in list order, each followed by a comma, up to the first
 * missing one ("English,Deutsch,"). */
XDQ_API int16_t XDQ_Language_GetAllLanguageSection(const char *listPath, char *names);

/* Makes the language with display name `name` (exact match) current; an
 * empty name or one the list does not carry changes nothing. */
XDQ_API void XDQ_Language_SetLanguageSection(const char *listPath, const char *name);

/* Text `key` of language `name`. `text` holds the default on entry and the
 * text on return. A key without letters whose leading integer is 0..195 is an
 * entry of the built-in front-panel table, in the column the language name
 * selects (French, German, Spanish, Dutch, Italian, Danish, Polish, else
 * English); any other key is read from the language's text file. */
XDQ_API int16_t XDQ_Language_GetStringInLanguage(const char *listPath, const char *name,
                                                 const char *key, char *text);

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
