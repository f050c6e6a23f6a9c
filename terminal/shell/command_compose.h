// How the main window turns its five command fields into the bytes that go
// to the printer, and the small texts that follow a send.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

namespace vastrel {

// Replaces the control-character tokens ("<CR>", "<Cr>", "<LF>", "<Lf>",
// "<ESC>", "<Esc>", "<FF>", "<Ff>"); every other spelling stays as typed.
QString TranslateTokens(const QString &text);

// Text as the printer takes it: Windows-1252 bytes, the euro sign 0x80.
// Characters below U+0100 stand for the byte of the same code, so text read
// from bytes goes back unchanged. Empty when a character has no place in
// the code page; `missing` then names the first such.
std::optional<QByteArray> ToWindows1252(QStringView text, QChar *missing = nullptr);
// The text of Windows-1252 bytes, the byte 0x80 the euro sign; the five
// bytes the code page leaves unassigned keep their control character.
// ToWindows1252 gives the bytes back.
QString FromWindows1252(QByteArrayView bytes);
// The message line for such a character: the character and its code point.
QString MissingCharacterText(QChar c);

// start, the network number (only when `start` is not empty), middle, body,
// end and extra; every part but the number goes through TranslateTokens.
QString ComposeCommand(const QString &body, const QString &start, const QString &middle, const QString &end,
                       const QString &extra, const QString &networkNumber);

// The same with the network number of the printer chosen in the main window
// (the command file tools and the loop test frame their lines this way).
QString ComposeCommand(const QString &body, const QString &start, const QString &middle, const QString &end,
                       const QString &extra);

// Where the five-text ComposeCommand takes the network number from; the main
// window installs its own while it lives. Without one the number is empty.
void SetNetworkNumberSource(std::function<QString()> source);
QString CurrentNetworkNumberText();

// The text before the first "-" of a network list entry; empty without one.
QString NetworkEntryNumber(const QString &entry);

// The network number sent after the start code: empty without network
// addressing or without a number in the entry, at least two digits otherwise.
QString NetworkNumberText(bool checkNetwork, const QString &entry);

// The number of line feeds (code 10) in `text`.
int LineFeedCount(const QString &text);

// The summary line after a send: through the link front ("12 characters 1LF")
// and through the window's own exchange ("12 characters, 1 LF").
enum class SummaryForm { LinkFront, Window };
QString InfoSizeText(SummaryForm form, const QString &reply, const QString &charactersWord);

// The command that empties the printer's graphics store.
inline constexpr const char *kDeleteAllGraphics = "DV";

// The link name under which the library records the graphics loaded in a
// printer ("->COM3:").
QString GraphicsRecordName(const QString &serialPort);

// The file in the library's folder that holds that record ("ZL_COM3_07.LGL":
// the ASCII letters and digits of the name, the number in two digits, 100 and
// up as "00", 9999 as it is).
QString GraphicsRecordFile(const QString &recordName, uint16_t number);

// The printer number the graphics record keeps: the entry's number with
// network addressing on, otherwise 0 (also for a number out of range).
uint16_t GraphicsRecordNumber(bool checkNetwork, const QString &entry);

}  // namespace vastrel
