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

/* Converts the two-colour bitmap `source` into the graphic command file
 * `destination`: width and height (3 digits at least for the older printer
 * generation, 4 for the newer), "0", the raster size (6 digits at least),
 * CR LF ESC, then the rows top image row first, each its byte count as a
 * big-endian 16-bit number and the row with the bitmap's 0 bits set.
 * `printerVersion` must be GetPrinterVersionOLD() (9174) or
 * GetPrinterVersionNEW() (62218). Reads bitmaps with every common
 * information header (12 to 124 bytes), bottom-up or top-down, pixel data
 * where the file header puts it. Returns 1 when the file is written, 0 after
 * a message box; a failure while writing rows leaves the destination with
 * the rows written so far. */
XDQ_API int16_t BMP_TO_XDQCommandFile(const char *source, const char *destination,
                                      int32_t printerVersion);

/* Deletes the library's record of a graphic in the printer, the file
 * "ZL_<name>_<nn>.LGL" in the library file's own folder: <name> keeps the
 * ASCII letters and digits of `graphicName`, <nn> is 9999 for 9999, else two
 * digits, with 100 and up written 00. Returns 1 when deleted, 0 after a
 * message box. */
XDQ_API int16_t XDQ_DeleteGlobalGraphicsFile(const char *graphicName, uint16_t number);

/* ---- preview (preview) -------------------------------------------------- */

/* ---- Code 128 data (preview) -------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* ZIVA_XDQ_H */
