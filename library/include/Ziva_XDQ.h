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
 *    hands out no memory, starts no threads and keeps no per-caller state.
 *  - Calls are serialised: every export holds one library-wide lock for the
 *    whole call, so calls from several threads run one after another, never
 *    interleaved; it is held while a message handler runs (or the default
 *    message box is open), so other threads wait for it. The lock is
 *    recursive: a message handler may call back into the library.
 *  - The state behind the calls is shared by every thread of the process:
 *    the emulated printer of the preview (its file store, variables and
 *    clock, and the report of the last preview) and the graphics services'
 *    last error. Two threads previewing with reset 0 therefore see each
 *    other's stored formats; with reset non-zero every preview starts
 *    afresh.
 *  - Files: the language text calls read and may write the language list
 *    file (see there). The preview reads its format file and writes its
 *    picture file; a reply the emulated printer gives to a command of the
 *    format is appended to "outfile.txt" in the current directory (the
 *    format's request commands are not run, so few formats make one).
 */
#ifndef ZIVA_XDQ_H
#define ZIVA_XDQ_H

#include <stdint.h>

/* The version of this library release (package and file name
 * libZiva_XDQ.so.MAJOR.MINOR.PATCH; the soname carries MAJOR, raised when an
 * export changes incompatibly). Not the protocol version that
 * GetTheVersionString and GetTheVersionDword report. */
#define ZIVA_XDQ_VERSION_MAJOR 1
#define ZIVA_XDQ_VERSION_MINOR 1
#define ZIVA_XDQ_VERSION_PATCH 0
#define ZIVA_XDQ_VERSION_STRING "1.1.0"

#if defined(_WIN32) && defined(ZIVA_XDQ_EXPORTS)
#define XDQ_API __declspec(dllexport)
#elif defined(_WIN32)
#define XDQ_API __declspec(dllimport)
#else
#define XDQ_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- library-wide ------------------------------------------------------ */

/* Receives every message box the library raises (caption, text). The default
 * handler shows a message box on Windows and writes one line to standard
 * error elsewhere. NULL restores the default. */
typedef void (*XDQ_MessageHandler)(const char *caption, const char *text);
XDQ_API void XDQ_SetMessageHandler(XDQ_MessageHandler handler);

/* ---- command builders and version (protocol) --------------------------- */

/* Every builder takes the printer's address first: a network flag and a
 * network number. Only a non-zero flag with a number from 1 to 99 addresses
 * a printer ("NN," after ESC); anything else builds the unaddressed command.
 * The command goes into `out` with a NUL; the result is its length. Every
 * command, its NUL included, fits in 64 bytes plus the length of the
 * caller's text arguments. Null text reads as empty.
 * A result of 0 means "refused": `out` is left untouched. A command that
 * would exceed 32767 bytes is refused. */

/* ESC, the optional address, "0"; no terminator. */
XDQ_API int16_t XDQ_CMD_GetStart_ESC_NN_0(int16_t networkFlag, uint16_t networkNumber, char *out);
/* "S"/"F" and the format name blank-filled and cut to 15. */
XDQ_API int16_t XDQ_CMD_GetSelectActiveFormat_ESC_S(int16_t networkFlag, uint16_t networkNumber,
                                                    const char *formatName, char *out);
XDQ_API int16_t XDQ_CMD_GetFormat_ESC_F(int16_t networkFlag, uint16_t networkNumber, const char *formatName,
                                        char *out);
XDQ_API int16_t XDQ_CMD_GetActiveFormat_ESC_ZN(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetTotalPrints_ESC_ZT(int16_t networkFlag, uint16_t networkNumber, char *out);
/* Parameters: "P", the name blank-filled to 10, the value. Speed is sent in
 * tens (remainder dropped); home offset and peel height are hundredths, sent
 * with one decimal. */
XDQ_API int16_t XDQ_CMD_GetSpeed_ESC_P_SPEED(int16_t networkFlag, uint16_t networkNumber, uint16_t speed,
                                             char *out);
XDQ_API int16_t XDQ_CMD_GetBurnAB_ESC_P_BURN1(int16_t networkFlag, uint16_t networkNumber, uint16_t burn,
                                              char *out);
XDQ_API int16_t XDQ_CMD_GetBurnAB_ESC_P_BURN2(int16_t networkFlag, uint16_t networkNumber, uint16_t burn,
                                              char *out);
XDQ_API int16_t XDQ_CMD_GetPressure_ESC_P_PRESSURE(int16_t networkFlag, uint16_t networkNumber,
                                                   uint16_t pressure, char *out);
XDQ_API int16_t XDQ_CMD_GetHomeOffset_ESC_P_HOMOFF(int16_t networkFlag, uint16_t networkNumber,
                                                   uint16_t hundredths, char *out);
XDQ_API int16_t XDQ_CMD_GetPeelHeight_ESC_P_PEEL(int16_t networkFlag, uint16_t networkNumber,
                                                 uint16_t hundredths, char *out);
XDQ_API int16_t XDQ_CMD_GetStatus_ESC_ZS(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetGroupInformation_ESC_Z9(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetGroupInformation_ESC_ZH(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetMemory_ESC_ZM(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetVersion_ESC_Z(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetClearError_ESC_DZ(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetDeleteErrors_ESC_DZ(int16_t networkFlag, uint16_t networkNumber, char *out);
/* "Q" and the quantity as at least six digits; 1000000 or more is sent as 999999. */
XDQ_API int16_t XDQ_CMD_GetQuantity_ESC_Q(int16_t networkFlag, uint16_t networkNumber, int32_t quantity,
                                          char *out);
XDQ_API int16_t XDQ_CMD_GetQuantity_ESC_ZQ(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetEndOfFormat_ESC_K(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetPausePrinting_ESC_CC(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetRequestFonts_ESC_ZA(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetCurrentVariables_ESC_ZI(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetCurrentErrors_ESC_ZZ(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetRequestFormats_ESC_ZF(int16_t networkFlag, uint16_t networkNumber, char *out);
/* "A" with no terminator: the caller appends the font data. */
XDQ_API int16_t XDQ_CMD_GetLoadAFont_ESC_A(int16_t networkFlag, uint16_t networkNumber, char *out);
/* "L", x and y as four-character coordinates, then four values as "%04d". */
XDQ_API int16_t XDQ_CMD_GetLineBox_ESC_L(int16_t networkFlag, uint16_t networkNumber, int16_t x, int16_t y,
                                         int16_t p1, int16_t p2, int16_t p3, int16_t p4, char *out);
XDQ_API int16_t XDQ_CMD_GetDeleteGraphics_ESC_DV(int16_t networkFlag, uint16_t networkNumber, char *out);
/* The delete commands send the name byte for byte. */
XDQ_API int16_t XDQ_CMD_GetDeleteAGraphic_ESC_DV(int16_t networkFlag, uint16_t networkNumber,
                                                 const char *graphicName, char *out);
XDQ_API int16_t XDQ_CMD_GetDeleteAFont_ESC_DA(int16_t networkFlag, uint16_t networkNumber,
                                              const char *fontName, char *out);
XDQ_API int16_t XDQ_CMD_GetDeleteAFormat_ESC_DF(int16_t networkFlag, uint16_t networkNumber,
                                                const char *formatName, char *out);
/* "A", the name in 10, the font number in two digits, the size in six, CR LF
 * and one more ESC. Refused (0) for a font number above 99. */
XDQ_API int16_t XDQ_CMD_GetDownloadAFont_ESC_DA(int16_t networkFlag, uint16_t networkNumber,
                                                const char *fontName, uint16_t fontNumber, int32_t size,
                                                char *out);
/* "XSYSDATE DDMMYYYY" and "XSYSTIME HHMM". */
XDQ_API int16_t XDQ_CMD_GetSetDate_ESC_SYS_DATE(int16_t networkFlag, uint16_t networkNumber, uint16_t day,
                                                uint16_t month, uint16_t year, char *out);
XDQ_API int16_t XDQ_CMD_GetSetTime_ESC_SYS_TIME(int16_t networkFlag, uint16_t networkNumber, uint16_t hours,
                                                uint16_t minutes, char *out);
XDQ_API int16_t XDQ_CMD_GetRibbonLeft_ESC_SYS_RLEFT(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetRibbonTotal_ESC_SYS_REEL(int16_t networkFlag, uint16_t networkNumber, char *out);
XDQ_API int16_t XDQ_CMD_GetPrintsPerMinute_ESC_SYS_PPM(int16_t networkFlag, uint16_t networkNumber,
                                                       char *out);
/* Refused (0) with a non-zero network flag: never sent to a shared line. */
XDQ_API int16_t XDQ_CMD_GetIprog_ESC_CIPROG(int16_t networkFlag, uint16_t networkNumber, char *out);

/* The version of the printer command language the builders speak, fixed
 * for every release of this library (the release is ZIVA_XDQ_VERSION_*):
 * "6.00.03" into `out` (8 bytes); returns 7. */
XDQ_API int32_t GetTheVersionString(char *out);
/* 60002 (it does not follow the string's last figure). */
XDQ_API int32_t GetTheVersionDword(void);
/* Tokens of the older (9174) and newer (62218) printer generation. */
XDQ_API int32_t GetPrinterVersionOLD(void);
XDQ_API int32_t GetPrinterVersionNEW(void);

/* ---- numbered command builder (protocol) ------------------------------- */

/* Builds command number 1 to 45 with one optional text argument, addressed
 * as the builders above. Numbers without a command (0, 16, 21, 25, 40, 41,
 * above 45) write the empty string and return 0. Null text reads as empty. */
XDQ_API int16_t XDQ_CMD_GetOneCommand(int16_t networkFlag, uint16_t networkNumber, uint16_t commandNumber,
                                      const char *text, char *out);
/* request non-zero: "ZX" name; else "X" name, one blank, value. Both byte
 * for byte, ended by CR LF. */
XDQ_API int16_t XDQ_CMD_GetRequestOrSendSystemVariables(int16_t networkFlag, uint16_t networkNumber,
                                                        int16_t request, const char *name, const char *value,
                                                        char *out);

/* ---- status classification and constants (protocol) -------------------- */

/* The status code named by the key words of a status reply (any case,
 * anywhere): 6108 on line, 6109 load, 6110 image, 6111 printing,
 * 6112 cassette, 6113 break, 6114 init, 6115 measure, 6118 cancel,
 * 6119 count, 6120 warn, 6121 park, tested in that order; 6117 for none. */
XDQ_API int16_t XDQ_CONST_All_ZS(const char *reply);
/* 6117: the code of an unrecognised reply. */
XDQ_API int16_t XDQ_CONST_MsgError_ZS(void);
/* The network numbers that address a printer: 1 to 99. */
XDQ_API int16_t XDQ_CONST_FirstNetworkPrinter_0(void);
XDQ_API int16_t XDQ_CONST_LastNetworkPrinter_99(void);
/* Kinds of variable fields: 0, 1, 3, 4, 5, 6, 7, 8 (no kind 2). */
XDQ_API int16_t XDQ_CONST_VariableFixedText(void);
XDQ_API int16_t XDQ_CONST_VariableUsingLimit(void);
XDQ_API int16_t XDQ_CONST_VariableTime24Hour(void);
XDQ_API int16_t XDQ_CONST_VariableCounter(void);
XDQ_API int16_t XDQ_CONST_VariableDay(void);
XDQ_API int16_t XDQ_CONST_VariableYear(void);
XDQ_API int16_t XDQ_CONST_VariableMonth(void);
XDQ_API int16_t XDQ_CONST_VariableTime12Hour(void);

/* ---- separated strings, network names, one-string service (text) ------- */

/* The list separator into `out` (5 bytes): "($", byte 163 (the pound sign
 * of code page 1252), ")". Returns 4. */
XDQ_API int32_t XDQ_GetSeparatedStringsVC_VB(char *out);

/* Network printer names: for printers 1 to 99 in order, the list separator
 * and the name kept under PrinterName01..PrinterName99 of `section` in the
 * file PZL2.NWK of `folder` (empty when missing, cut to 31 characters).
 * `unused` is ignored. Size `names` for 3466 bytes. Returns 99. */
XDQ_API int16_t XDQ_GetNetworkNames(const char *folder, int32_t unused, const char *section, char *names);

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
 *        width), [12..13] quiet zone in modules (0..99), [14..15] unused; then the
 *        data. `buffer` on entry: mode 1 the path of the file to write (a
 *        file that cannot be created goes to TempDM.bin in the temporary
 *        folder), mode 2 its own capacity in bytes as decimal text, and a
 *        buffer that is empty or begins with anything but a letter, a digit
 *        or "/" means mode 3 (size only, buffer untouched; NULL allowed).
 *        Returns: mode 1 the length of "[File:<path>]" left in `buffer`;
 *        mode 2 the bytes written; mode 3 the symbol's size in bytes. A
 *        failure returns its class and, in modes 1 and 2 (and for a bad
 *        mode), leaves "[class,generator,detail]" in `buffer`, never more
 *        than a mode-2 capacity. A mode-3 result is a size or a class alike:
 *        a symbol of 1050, 1051, 2000, 2100 or 2200 bytes cannot be told from
 *        the failure of that class by the result alone (2200 bytes reads as
 *        "no memory"); ask in mode 2 to tell them apart, where a failure
 *        leaves the bracketed triple. Classes: 2100 string shorter than 16; 1051 bad mode
 *        (detail 2300); 2000 encoder failure, generator 2000 + code: -1 no
 *        data, -2 size, -3 encodation, -4 rotation, -5 module width or
 *        quiet zone out of range, -6 data do not fit, -7 capacity too small (detail = bytes
 *        needed), -8 no memory, -9 wider or taller than 2560 dots or more
 *        than 32767 bytes, -10 other; 2200 no memory; 1050 file not written.
 *  any selector without a service: `buffer` receives the empty string; 0. */
XDQ_API int16_t XDQ_GetOneString(int16_t selector, const char *text, char *buffer);

/* ---- language texts (text) --------------------------------------------- */

/* The language list file (`listPath`, relative paths taken in the current
 * directory) names the languages under [Language] Language1..Language98, their
 * text files under [Files] and the current one under [AllSettings] Language.
 * Texts are at most 1023 characters.
 *
 * Every call here reads the list file, and a text lookup the language's text
 * file too, afresh on each call; nothing is cached between calls. They may
 * also write: opening a list (or a text file) whose [AllSettings] Language
 * does not name a LanguageN key writes Language1 there, creating the file
 * when it is missing and its folder exists, and
 * XDQ_Language_SetLanguageSection writes the choice. So these calls need a
 * list file the caller may write, or one that already names its current
 * language (and text files that do): on a read-only installation keep a
 * copy of the list in a folder of the user's own. The current language is
 * whatever the list file says at the moment of the call; it is shared by
 * every program that uses the same list file. */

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
 * text on return. "Current language" is the one the list file's
 * [AllSettings] Language names at the moment of the call. The file read is
 * the current language's text file ([Files], the list itself when it names
 * none), whatever `name` says; `name` is the section read in that file and
 * selects the column of the front-panel table. So pass the display name
 * XDQ_Language_GetCurrentLanguageSection returned; an empty `name` means the
 * current language's. Another language's texts are found only when they sit
 * in the current language's file under that language's section. A key without letters whose leading integer
 * is 0..195 is an entry of the built-in front-panel table, in the column the language name selects (French,
 * German, Spanish, Dutch, Italian, Danish, Polish, else English); any other key is read from the language's
 * text file. */
XDQ_API int16_t XDQ_Language_GetStringInLanguage(const char *listPath, const char *name, const char *key,
                                                 char *text);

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
XDQ_API int16_t BMP_TO_XDQCommandFile(const char *source, const char *destination, int32_t printerVersion);

/* Deletes the library's record of a graphic in the printer, the file
 * "ZL_<name>_<nn>.LGL" in the library file's own folder: <name> keeps the
 * ASCII letters and digits of `graphicName`, <nn> is 9999 for 9999, else two
 * digits, with 100 and up written 00. Returns 1 when deleted, 0 after a
 * message box. */
XDQ_API int16_t XDQ_DeleteGlobalGraphicsFile(const char *graphicName, uint16_t number);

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
 * at picture_path is deleted): a format file that is missing or cannot be read
 * previews as an empty one and gives 1062 too, as does a null path; 1063 the
 * file is not a command file. */
XDQ_API int16_t XDQ_GetPreviewFromFormat_XY(const char *format_path, const char *picture_path, int16_t reset,
                                            int16_t *width, int16_t *height, int16_t *left, int16_t *right,
                                            int16_t *top, int16_t *bottom);

/* The same with the six outputs discarded. */
XDQ_API int16_t XDQ_GetPreviewFromFormat(const char *format_path, const char *picture_path, int16_t reset);

/* The largest picture a preview makes: the whole canvas, in bytes. */
#define XDQ_PREVIEW_PICTURE_MAX 320062

/* The same preview with the bitmap file's bytes written into the caller's
 * buffer `picture` of `capacity` bytes instead of a picture file (temporary
 * files are not used either). `size` (may be NULL) receives the
 * picture's size in bytes, 0 when nothing was printed. The six outputs are as
 * for XDQ_GetPreviewFromFormat_XY. Result: as there (1061 does not occur),
 * and 1066 when the buffer is missing or smaller than the picture: nothing
 * is written into it and `size` holds the size needed. The preview itself
 * has run then (with reset 0 its stored formats stay); a buffer of
 * XDQ_PREVIEW_PICTURE_MAX bytes always suffices. */
XDQ_API int16_t XDQ_GetPreviewToMemory(const char *format_path, int16_t reset, char *picture,
                                       int32_t capacity, int32_t *size, int16_t *width, int16_t *height,
                                       int16_t *left, int16_t *right, int16_t *top, int16_t *bottom);

/* Where the fields and refusals of the last preview came from, as text, so a
 * viewer can lead from the picture back to the format file. One line per
 * entry, each ended by LF:
 *   "F <kind> <offset> <x> <y> <width> <height> <error>" for each printed
 *   field, kind "text", "line", "barcode" or "graphic", the box in canvas
 *   dots (0 x 0 when nothing was drawn);
 *   "E <offset> <error>" for each emulated printer error, in order.
 * offset is the byte offset in the format file of the command line that made
 * it, -1 when none did. Copies at most size - 1 bytes and a NUL into out (out
 * may be NULL when size is 0) and returns the length of the whole text. */
XDQ_API int32_t XDQ_GetPreviewReport(char *out, int32_t size);

/* The moment the following previews print their dates and times at, instead
 * of the fixed 18 January 2000, 18:32:15 (so a label can be seen at today's
 * or tomorrow's date). All six zero: back to the fixed moment, which is also
 * where the library starts. Result: 1000, or 1084 (nothing changed) for a
 * moment no calendar has (month 1..12, day of that month, hour 0..23,
 * minute and second 0..59). */
XDQ_API int16_t XDQ_SetPreviewClock(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute,
                                    int16_t second);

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
