// Command files as the editor and the senders see them: bytes on disk kept
// exactly, the helpers of the editor's small boxes, and the texts of the
// file window.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vastrel::files {

// The names the temporary files carry.
inline constexpr const char *kTempCommandFile = "TEMPO_01.CMD";
inline constexpr const char *kTempGraphicFile = "TEMPO_GR.BIN";
inline constexpr const char *kNewFileName = "NEW.TXT";
inline constexpr const char *kFormInterpreted = "TTForm";
inline constexpr const char *kFormUnchanged = "BinaryNatif";

// An editor shows lines; a file holds bytes. The file's own line end
// (CR LF, or LF alone when the file has no CR LF at all) becomes the
// editor's line break; a CR or LF that is not part of it is shown as a
// visible stand-in, so every byte 0..255 comes back as it was.
enum class LineEnd { CrLf, Lf };
inline constexpr char16_t kLoneCr = u'\u240D';
inline constexpr char16_t kLoneLf = u'\u240A';

struct EditorText {
  QString text;  // '\n' separates lines
  LineEnd lineEnd = LineEnd::CrLf;
};
EditorText BytesToEditor(const QByteArray &bytes);
// Characters are Windows-1252 bytes (the euro sign 0x80); those the code
// page lacks become "?", so a save or a send first asks for the first of
// them and refuses the text when there is one.
QByteArray EditorToBytes(const QString &text, LineEnd lineEnd);
// Where the first character Windows-1252 lacks stands, or -1.
qsizetype FirstUnwritableCharacter(const QString &text);

// Whole-file read and write; false and `error` (the reason) filled on
// failure. A read takes only a regular file of at most 64 MB, without
// blocking on a FIFO or a device. A write replaces only a regular file, and
// only once all of it is written and flushed (a symbolic link keeps pointing
// at the new copy); a failed write leaves the previous file as it was.
bool ReadBytes(const QString &path, QByteArray &bytes, QString *error = nullptr);
bool WriteBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// A file that holds an escape character is sent unchanged.
bool HoldsEscape(const QByteArray &bytes);

// The character of a typed decimal code: "0", "00", "000" give code 0,
// 1..255 their character; anything else nothing (both boxes are emptied).
std::optional<QChar> SpecialCharacter(const QString &typed);

// The code of the character after the cursor: "<NULL>" for code 0, else
// the character, "=<", its code and ">"; empty at the end of the text.
QString DecimalValueText(std::optional<unsigned char> byte);

// Firmware files are chosen by name.
bool IsFirmwareName(const QString &fileName);

// "<prefix>M'S''." for the seconds between two times of day: whole
// minutes, then the remaining seconds. A send that passes midnight counts on.
QString LoadedTimeText(const QString &prefix, int startSecondOfDay, int endSecondOfDay);

// Joins with exactly one "/"; an absolute name stays as it is.
QString JoinFolder(const QString &folder, const QString &name);

}  // namespace vastrel::files
