#include "files/command_text.h"

#include "shell/command_compose.h"

#include <QFile>

#include <platform/files.h>

namespace vastrel::files {

EditorText BytesToEditor(const QByteArray &bytes) {
  EditorText out;
  // Lf is chosen only when there is a LF and no CR LF pair, so an empty file or one holding only
  // CRs counts as CrLf; "a\r\nb\n" is CrLf and its last LF becomes kLoneLf.
  out.lineEnd = (bytes.contains('\n') && !bytes.contains("\r\n")) ? LineEnd::Lf : LineEnd::CrLf;
  out.text.reserve(bytes.size());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    // The cast keeps bytes 0x80..0xFF at codes 128..255 rather than negative values.
    const auto c = static_cast<unsigned char>(bytes[i]);
    // The i + 1 < n test keeps a final CR from reading past the end; such a CR becomes kLoneCr.
    if (out.lineEnd == LineEnd::CrLf && c == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
      out.text += QLatin1Char('\n');
      ++i;
    } else if (c == '\n') {
      out.text += out.lineEnd == LineEnd::Lf ? QChar(u'\n') : QChar(kLoneLf);
    } else if (c == '\r') {
      out.text += QChar(kLoneCr);
    } else {
      out.text += QChar(c);
    }
  }
  return out;
}

namespace {
// Besides '\n', the Unicode paragraph and line separators also count as breaks, so pasted text
// holding them saves with the file's line end.
bool isLineBreak(char16_t u) { return u == u'\n' || u == u'\u2029' || u == u'\u2028'; }
}  // namespace

qsizetype FirstUnwritableCharacter(const QString &text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (isLineBreak(u) || u == kLoneCr || u == kLoneLf) continue;
    // Each character is tried alone, so the index returned is a character position.
    if (!ToWindows1252(QStringView(text).mid(i, 1))) return i;
  }
  return -1;
}

QByteArray EditorToBytes(const QString &text, LineEnd lineEnd) {
  QByteArray out;
  // The extra sixteenth leaves room for the CRs a CrLf save inserts.
  out.reserve(text.size() + text.size() / 16);
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    if (isLineBreak(u)) {
      if (lineEnd == LineEnd::CrLf) out += '\r';
      out += '\n';
    } else if (u == kLoneCr) {
      out += '\r';
    } else if (u == kLoneLf) {
      out += '\n';
    } else if (const auto byte = ToWindows1252(QStringView(&ch, 1))) {
      // A euro sign typed in the editor is the printer's 0x80.
      out += *byte;
    } else {
      out += '?';
    }
  }
  return out;
}

bool ReadBytes(const QString &path, QByteArray &bytes, QString *error) {
  std::string content;
  const int failure =
      platform::readRegularFile(QFile::encodeName(path).toStdString(), platform::kCommandFileLimit, content);
  if (failure) {
    if (error) *error = QString::fromStdString(platform::fileErrorText(failure));
    return false;
  }
  // On failure `bytes` is left as it was.
  bytes = QByteArray(content.data(), static_cast<qsizetype>(content.size()));
  return true;
}

bool WriteBytes(const QString &path, const QByteArray &bytes, QString *error) {
  const int failure =
      platform::replaceFile(QFile::encodeName(path).toStdString(),
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (failure) {
    if (error) *error = QString::fromStdString(platform::fileErrorText(failure));
    return false;
  }
  return true;
}

bool HoldsEscape(const QByteArray &bytes) { return bytes.contains('\x1b'); }

std::optional<QChar> SpecialCharacter(const QString &typed) {
  // These forms are matched before toInt, because toInt's 0 fails the 1..255 test below; so " 0"
  // or "0000" gives nothing.
  if (typed == QLatin1String("0") || typed == QLatin1String("00") || typed == QLatin1String("000"))
    return QChar(0);
  bool ok = false;
  const int n = typed.trimmed().toInt(&ok);
  // " 65 " gives 'A'; "256", "-1" or "x" give nothing.
  if (ok && n >= 1 && n <= 255) return QChar(n);
  return std::nullopt;
}

QString DecimalValueText(std::optional<unsigned char> byte) {
  if (!byte) return {};
  if (*byte == 0) return QStringLiteral("<NULL>");
  // A byte of 65 gives "A=<65>".
  return QString(QChar(*byte)) + QStringLiteral("=<") + QString::number(*byte) + QLatin1Char('>');
}

// This is a substring test, so "A.HEX.BAK" also counts.
bool IsFirmwareName(const QString &fileName) { return fileName.toUpper().contains(QLatin1String(".HEX")); }

QString LoadedTimeText(const QString &prefix, int startSecondOfDay, int endSecondOfDay) {
  int elapsed = endSecondOfDay - startSecondOfDay;
  // When the send passes midnight, start 86390 and end 10 give -86380 + 86400 = 20, shown as
  // "0'20''.".
  if (elapsed < 0) elapsed += 24 * 60 * 60;
  return prefix + QString::number(elapsed / 60) + QLatin1Char('\'') + QString::number(elapsed % 60) +
         QStringLiteral("''.");
}

QString JoinFolder(const QString &folder, const QString &name) {
  if (folder.isEmpty() || name.startsWith(QLatin1Char('/'))) return name;
  // A folder already ending in '/' gets no second one: "a/" and "b" give "a/b".
  if (folder.endsWith(QLatin1Char('/')))
    return name.startsWith(QLatin1Char('/')) ? folder + name.mid(1) : folder + name;
  return folder + QLatin1Char('/') + name;
}

}  // namespace vastrel::files
