/*
 * Builds the text sent to the printer from the command fields, and converts text to and from
 * Windows-1252 bytes. It also holds small helpers for the network number, the summary after a
 * send, and graphics record names. ComposeCommand runs each field through TranslateTokens and
 * inserts the network number after a non-empty start. The five-text form gets that number from the
 * function installed with SetNetworkNumberSource. ToWindows1252 and FromWindows1252 share one
 * 32-entry table for the bytes 0x80 to 0x9F, so both directions agree on those bytes.
 */
#include "shell/command_compose.h"

#include <algorithm>
#include <cmath>

namespace vastrel {
namespace {

// One spelling of a control-character token and the code it becomes.
struct Token {
  const char *text;
  char16_t character;
};

// In the order they are replaced.
constexpr Token kTokens[] = {
    {"<CR>", 13},  {"<Cr>", 13},  {"<LF>", 10}, {"<Lf>", 10},
    {"<ESC>", 27}, {"<Esc>", 27}, {"<Ff>", 12}, {"<FF>", 12},
};

}  // namespace

// A replacement inserts only a control character, which cannot form a new token, so the pass order
// does not change the result. "A<CR><LF>" becomes "A", 13, 10. Other spellings such as "<cr>" stay
// as typed.
QString TranslateTokens(const QString &text) {
  QString out = text;
  for (const Token &t : kTokens)
    out.replace(QLatin1String(t.text), QString(QChar(t.character)), Qt::CaseSensitive);
  return out;
}

QString ComposeCommand(const QString &body, const QString &start, const QString &middle, const QString &end,
                       const QString &extra, const QString &networkNumber) {
  QString out = TranslateTokens(start);
  // The test looks at the untranslated start. With start "<ESC>", number "07" and body "ZS", the
  // result is ESC, "07", "ZS".
  if (!start.isEmpty()) out += networkNumber;
  out += TranslateTokens(middle);
  out += TranslateTokens(body);
  out += TranslateTokens(end);
  out += TranslateTokens(extra);
  return out;
}

namespace {
// A function-local static holds the installed source; while it is empty, CurrentNetworkNumberText
// returns an empty text.
std::function<QString()> &networkSource() {
  static std::function<QString()> source;
  return source;
}
}  // namespace

void SetNetworkNumberSource(std::function<QString()> source) { networkSource() = std::move(source); }

QString CurrentNetworkNumberText() { return networkSource() ? networkSource()() : QString(); }

QString ComposeCommand(const QString &body, const QString &start, const QString &middle, const QString &end,
                       const QString &extra) {
  return ComposeCommand(body, start, middle, end, extra, CurrentNetworkNumberText());
}

// "12-Line A" gives "12"; an entry without a dash, or with a dash first, gives an empty text.
QString NetworkEntryNumber(const QString &entry) {
  const qsizetype dash = entry.indexOf(QLatin1Char('-'));
  return dash < 0 ? QString() : entry.left(dash);
}

// The entry "7-Press" gives 7, padded to "07". "7.6" rounds to "08", "123" stays "123", and "AB"
// is returned as "AB".
QString NetworkNumberText(bool checkNetwork, const QString &entry) {
  if (!checkNetwork) return {};
  const QString number = NetworkEntryNumber(entry);
  if (number.isEmpty()) return {};
  bool numeric = false;
  const double value = number.trimmed().toDouble(&numeric);
  // A text that is no number keeps its own spelling, as a format pattern does.
  if (!numeric || !std::isfinite(value) || std::fabs(value) > 1e15) return number;
  const long long n = std::llround(value);
  QString digits = QString::number(n < 0 ? -n : n).rightJustified(2, QLatin1Char('0'));
  return n < 0 ? QLatin1Char('-') + digits : digits;
}

int LineFeedCount(const QString &text) { return int(text.count(QLatin1Char('\n'))); }

// For the reply "OK\n" (3 characters), LinkFront gives "3 characters 1LF" and Window gives "3
// characters, 1 LF".
QString InfoSizeText(SummaryForm form, const QString &reply, const QString &charactersWord) {
  const QString size = QString::number(reply.size()) + QLatin1Char(' ') + charactersWord;
  const QString lfs = QString::number(LineFeedCount(reply));
  if (form == SummaryForm::LinkFront) return size + QLatin1Char(' ') + lfs + QLatin1String("LF");
  return size + QLatin1String(", ") + lfs + QLatin1String(" LF");
}

namespace {
// The characters of Windows-1252 bytes 0x80 to 0x9F; 0 where the byte has
// none (it then stands for the control character of the same code).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
}  // namespace

// Each UTF-16 unit becomes one byte, so the output is sized to the text. A unit of 0x100 or above
// must be found in the table, and its index plus 0x80 is the byte. Zero entries can never match
// such a unit, and surrogates fail.
std::optional<QByteArray> ToWindows1252(QStringView text, QChar *missing) {
  QByteArray out(text.size(), Qt::Uninitialized);
  char *o = out.data();
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x100) {
      *o++ = char(u);
      continue;
    }
    const auto *at = std::find(std::begin(kHighControls), std::end(kHighControls), u);
    if (at == std::end(kHighControls)) {
      if (missing) *missing = c;
      return std::nullopt;
    }
    *o++ = char(0x80 + (at - std::begin(kHighControls)));
  }
  return out;
}

// A table entry of 0 leaves the byte as the character with the same code.
QString FromWindows1252(QByteArrayView bytes) {
  QString out(bytes.size(), Qt::Uninitialized);
  QChar *o = out.data();
  for (const char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    const char16_t high = u >= 0x80 && u < 0xA0 ? kHighControls[u - 0x80] : 0;
    *o++ = QChar(high ? high : char16_t(u));
  }
  return out;
}

QString MissingCharacterText(QChar c) {
  // The code point is padded to four uppercase hex digits, so 0x3A9 gives "03A9".
  const QString code = QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
  return QStringLiteral("the character \"%1\" (U+%2) has no place in Windows-1252").arg(c).arg(code);
}

QString GraphicsRecordName(const QString &serialPort) {
  return QLatin1String("->COM") + serialPort + QLatin1Char(':');
}

// "->COM3:" with 7 gives "ZL_COM3_07.LGL". Numbers from 100 to 9998 are written as "00".
QString GraphicsRecordFile(const QString &recordName, uint16_t number) {
  QString name = QStringLiteral("ZL_");
  for (QChar c : recordName)
    if (c.unicode() < 128 && c.isLetterOrNumber()) name += c;
  const QString digits = number == 9999
                             ? QStringLiteral("9999")
                             : QStringLiteral("%1").arg(number >= 100 ? 0 : number, 2, 10, QLatin1Char('0'));
  return name + QLatin1Char('_') + digits + QStringLiteral(".LGL");
}

uint16_t GraphicsRecordNumber(bool checkNetwork, const QString &entry) {
  if (!checkNetwork) return 0;
  bool ok = false;
  // A text that is not an integer, or one outside 0 to 32767, gives 0.
  const int n = NetworkEntryNumber(entry).trimmed().toInt(&ok);
  return ok && n >= 0 && n <= 32767 ? uint16_t(n) : 0;
}

}  // namespace vastrel
