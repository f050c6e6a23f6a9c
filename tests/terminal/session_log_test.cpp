// The operator's record of a session: the printer's error table, control
// bytes made visible, the bounded session log and its file, the command
// history.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <set>

#include "shell/elide_text.h"
#include "shell/printer_errors.h"
#include "shell/session_log.h"

// Inside Qt's namespace, gtest finds this PrintTo by argument-dependent lookup and prints a
// failing QString as quoted text, not as bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vastrel {
namespace {

// Rows are sorted and do not overlap, since each first number must exceed the last number of the
// row before; each has an English text longer than three characters.
TEST(PrinterErrors, TableIsOrderedAndEveryRowHasEnglish) {
  // Starting below zero lets a first row at 0, the "no error" entry, pass.
  int previous = -1;
  for (const PrinterError &e : PrinterErrors()) {
    EXPECT_GT(e.first, previous) << e.first;
    EXPECT_LE(e.first, e.last) << e.first;
    ASSERT_NE(e.english, nullptr);
    EXPECT_GT(std::string(e.english).size(), 3u) << e.first;
    previous = e.last;
  }
}

// A number inside a range row gets that row's text, as 1075 and 1078 do, while its neighbours 1074
// and 1079 keep their own rows; numbers outside every row give a null row and an empty meaning.
TEST(PrinterErrors, LookupCoversRowsAndRanges) {
  using L = PrinterErrorLanguage;
  struct Case {
    int number;
    L language;
    // A null meaning expects both a null row and an empty text.
    const char *meaning;  // nullptr: unknown
  } cases[] = {
      {1034, L::English, "unknown command, or a command allowed only inside a format"},
      {1034, L::German, "unbekannter Befehl, oder Befehl nur innerhalb eines Formats erlaubt"},
      {1030, L::French, "requ\xeate inconnue"},
      {1075, L::English, "barcode text font could not be read"},
      {1078, L::English, "barcode text font could not be read"},
      {1990, L::English, "Data Matrix encoding failed"},
      {1999, L::English, "Data Matrix encoding failed"},
      {0, L::English, "no error"},
      {1074, L::English, "counter value wider than its field"},
      {1079, L::English, "time value out of range"},
      {2000, L::English, nullptr},
      {1032, L::English, nullptr},
      {-1, L::English, nullptr},
      {99999, L::English, nullptr},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FindPrinterError(c.number) != nullptr, c.meaning != nullptr) << c.number;
    EXPECT_EQ(PrinterErrorMeaning(c.number, c.language), c.meaning ? c.meaning : "") << c.number;
  }
  EXPECT_EQ(PrinterErrorLanguageOf("Deutsch"), L::German);
  // Split in two, since a hex escape takes every hex digit that follows it and would swallow the
  // "a".
  EXPECT_EQ(PrinterErrorLanguageOf("Fran\xe7"
                                   "ais"),
            L::French);
  // A language name with no table falls back to English.
  EXPECT_EQ(PrinterErrorLanguageOf("Polski"), L::English);
}

// A line counts when it is Z and digits, with or without ESC before it, and the last line may lack
// its line feed; "Z00" gives 0, while "XZ1034", "Z12a" and a seven-digit number give nothing.
TEST(PrinterErrors, NumbersOfACurrentErrorsReply) {
  struct Case {
    std::string reply;
    std::vector<int> numbers;
  } cases[] = {
      {"\x1bZ1034\n\x1bZ1030\nOK\n", {1034, 1030}},
      {"\x1bZ00\nOK\n", {0}},
      {"Z1041\r\nOK\r\n", {1041}},
      {"\x1bZZ\n\x1bZ\nZ12a\nXZ1034\n", {}},
      {"\x1bZ1234567\n", {}},  // longer than any number the printer has
      {"", {}},
      {"\x1bZ1054", {1054}},  // the last line without its line feed
  };
  for (const auto &c : cases) EXPECT_EQ(ErrorNumbersInReply(c.reply), c.numbers) << c.reply;
  // Numbers are joined by "; ", and one with no row shows "?".
  EXPECT_EQ(DescribeErrors({1034, 4242}, PrinterErrorLanguage::English),
            "1034 unknown command, or a command allowed only inside a format; 4242 ?");
}

// The printer's list holds kErrorListCapacity numbers; comparing two readings finds the numbers
// appended. Once full, the oldest is dropped per addition, and a full list that looks the same
// after any shift cannot tell how many were added, so known turns false.
TEST(PrinterErrors, WhatTheListGainedBetweenTwoReadings) {
  // A full list of one number: any number of further 1034s would read the same.
  const std::vector<int> full(kErrorListCapacity, 1034);
  std::vector<int> mixed;
  // Distinct numbers, so any shift of the full list shows in the reading.
  for (int i = 0; i < int(kErrorListCapacity); ++i) mixed.push_back(1030 + i);
  // The reading after one addition to the full list: oldest gone, 1084 at the end.
  std::vector<int> shifted(mixed.begin() + 1, mixed.end());
  shifted.push_back(1084);
  std::vector<int> twoPeriods;
  // A period of two, so the list also reads the same after two additions.
  for (int i = 0; i < int(kErrorListCapacity); ++i) twoPeriods.push_back(i % 2 ? 1034 : 1030);
  struct Case {
    const char *what;
    std::vector<int> before, after, added;
    bool known;
  };
  const Case cases[] = {
      {"nothing new", {1034}, {1034}, {}, true},
      {"one new after an old one", {1034}, {1034, 1030}, {1030}, true},
      {"the same number again", {1034}, {1034, 1034}, {1034}, true},
      {"no error reads as Z00", {0}, {1034}, {1034}, true},
      {"emptied by DZ", {1034, 1030}, {0}, {}, true},
      {"emptied, then a new one", {1034, 1030}, {1031}, {1031}, true},
      {"a full list drops its oldest", mixed, shifted, {1084}, true},
      {"a full list of one number that gains it again", full, full, {}, false},
      {"a full list repeating two numbers", twoPeriods, twoPeriods, {}, false},
      {"a full list without repetition, unchanged", mixed, mixed, {}, true},
      {"a full list of one number that gains another",
       full,
       [&] {
         // One addition of a different number, which the shift makes visible.
         std::vector<int> v(full.begin() + 1, full.end());
         v.push_back(1030);
         return v;
       }(),
       {1030},
       true},
  };
  for (const Case &c : cases) {
    const ErrorListChange change = ErrorsAddedBetween(c.before, c.after);
    EXPECT_EQ(change.known, c.known) << c.what;
    // added is compared only when the change could be known.
    if (c.known) EXPECT_EQ(change.added, c.added) << c.what;
  }
}

// ESC, CR, LF and FF get named tokens and other control bytes <xNN>; bytes are not read as UTF-8,
// since E9 80 81 shows as é, € and <x81>, the byte with no character. Hex mode gives upper-case
// pairs split by spaces.
TEST(VisibleBytes, ControlBytesBecomeTokensOrHex) {
  struct Case {
    QByteArray bytes;
    QString text, hex;
  } cases[] = {
      {QByteArray("\x1b"
                  ",0ZS\r\n"),
       "<ESC>,0ZS<CR><LF>", "1B 2C 30 5A 53 0D 0A"},
      {QByteArray("\x0c\x01\x7f", 3), "<FF><x01><x7F>", "0C 01 7F"},
      {QByteArray("A\0B", 3), "A<x00>B", "41 00 42"},
      {QByteArray("\xe9\x80\x81"), QString::fromUtf8("\u00e9\u20ac<x81>"), "E9 80 81"},
      {QByteArray(), "", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(VisibleBytes(c.bytes, false), c.text);
    EXPECT_EQ(VisibleBytes(c.bytes, true), c.hex);
  }
}

// A fixed time and link, so cells and log lines compare as exact text; 89 ms shows as ".089".
LogEntry entry(const QByteArray &sent, const QByteArray &reply) {
  LogEntry e;
  e.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
  e.link = "TCP/IP 127.0.0.1:2101";
  e.printer = "07";
  e.sent = sent;
  e.reply = reply;
  return e;
}

// With a limit of three entries, adding 0 to 4 keeps 2, 3 and 4.
TEST(SessionLog, DropsTheOldestPastEitherLimit) {
  SessionLog log;
  log.setLimits(3, 1 << 20);
  for (int i = 0; i < 5; ++i) log.add(entry(QByteArray::number(i), "OK\n"));
  ASSERT_EQ(log.count(), 3);
  EXPECT_EQ(log.at(0).sent, "2");
  EXPECT_EQ(log.at(2).sent, "4");

  // The byte bound: one big entry pushes out the older ones, never itself.
  log.setLimits(100, 200 * 1024);
  // A reply beyond kEntryReplyLimit is cut to that size, while replySize keeps the length
  // received.
  log.add(entry("big", QByteArray(SessionLog::kEntryReplyLimit + 5000, 'x')));
  EXPECT_EQ(log.at(log.count() - 1).reply.size(), SessionLog::kEntryReplyLimit);
  EXPECT_EQ(log.at(log.count() - 1).replySize, SessionLog::kEntryReplyLimit + 5000);
  // Ten replies of the full size push the total over the bound, so older entries go until the
  // total fits, yet at least two remain.
  for (int i = 0; i < 10; ++i) log.add(entry("big", QByteArray(SessionLog::kEntryReplyLimit, 'y')));
  EXPECT_LE(log.bytes(), log.maxBytes());
  EXPECT_GE(log.count(), 2);
  // Lowering the limits trims at once, down to the newest entry even though it alone is over one
  // byte.
  log.setLimits(100, 1);
  EXPECT_EQ(log.count(), 1);
  log.clear();
  EXPECT_EQ(log.count(), 0);
  EXPECT_EQ(log.bytes(), 0);
}

// Cells: time as hh:mm:ss.zzz, the printer as link and "#" number, bytes as tokens; switching to
// hex signals one dataChanged and shows pairs, and line() adds the date and " | " separators.
TEST(SessionLog, CellsShowTokensHexAndMilliseconds) {
  SessionLog log;
  LogEntry e = entry(
      "\x1b"
      "07,0ZS\r\n",
      "\x1bS0,READY\nOK\n");
  e.end = ExchangeEnd::TimedOut;
  e.timeoutSeconds = 8;
  log.add(e);
  auto cell = [&log](int column) { return log.data(log.index(0, column), Qt::DisplayRole).toString(); };
  EXPECT_EQ(cell(SessionLog::ColTime), "05:06:07.089");
  EXPECT_EQ(cell(SessionLog::ColPrinter), "TCP/IP 127.0.0.1:2101 #07");
  EXPECT_EQ(cell(SessionLog::ColSent), "<ESC>07,0ZS<CR><LF>");
  EXPECT_EQ(cell(SessionLog::ColReply), "<ESC>S0,READY<LF>OK<LF>");
  QSignalSpy changed(&log, &QAbstractItemModel::dataChanged);
  log.setHex(true);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(cell(SessionLog::ColSent), "1B 30 37 2C 30 5A 53 0D 0A");
  EXPECT_TRUE(log.line(0).startsWith("2026-03-04 05:06:07.089 | TCP/IP 127.0.0.1:2101 #07 | "));
}

// appendTo writes the entries added since its last call and returns an empty text on success, or
// an error naming the path.
TEST(SessionLog, AppendsOnlyNewEntriesToARegularFile) {
  QTemporaryDir dir;
  SessionLog log;
  log.add(entry("A", "OK\n"));
  log.add(entry("B", "OK\n"));
  const QString file = dir.filePath("session.log");
  EXPECT_EQ(log.appendTo(file), "");
  log.add(entry("C", "OK\n"));
  EXPECT_EQ(log.appendTo(file), "");
  EXPECT_EQ(log.appendTo(file), "");  // nothing new: nothing written
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  // Three CRLF lines split on line feeds give four parts, the last empty.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].contains("| A |"));
  EXPECT_TRUE(lines[2].contains("| C |"));
  EXPECT_TRUE(lines[0].endsWith('\r'));

  // A folder in the file's place is refused and named.
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  log.add(entry("D", "OK\n"));
  // The error text names the path that could not be written.
  EXPECT_TRUE(log.appendTo(dir.filePath("folder")).contains(dir.filePath("folder")));
}

// The second of two ZF in a row is not stored, so three commands remain. up keeps the text being
// typed at its first step and walks back to the oldest; down walks forward and past the newest
// gives the typed text back, then stops.
TEST(CommandHistory, UpAndDownWalkTheSentCommands) {
  CommandHistory h;
  QString text;
  // An empty history has nothing to go up to.
  EXPECT_FALSE(h.up("draft", text));
  for (const char *c : {"ZS", "ZF", "ZF", "ZI"}) h.add(c);
  EXPECT_EQ(h.size(), 3);  // a repeat is kept once
  ASSERT_TRUE(h.up("typing", text));
  EXPECT_EQ(text, "ZI");
  ASSERT_TRUE(h.up(text, text));
  EXPECT_EQ(text, "ZF");
  ASSERT_TRUE(h.up(text, text));
  EXPECT_EQ(text, "ZS");
  EXPECT_FALSE(h.up(text, text));
  ASSERT_TRUE(h.down(text));
  EXPECT_EQ(text, "ZF");
  ASSERT_TRUE(h.down(text));
  ASSERT_TRUE(h.down(text));
  EXPECT_EQ(text, "typing");  // back to what was being typed
  EXPECT_FALSE(h.down(text));
}

// Lines over the width are broken, and past the line bound the middle goes for one "…" line: 25
// a's at width 10 give 10, 10 and 5, and 50 lines at a bound of 7 keep 0 first, the ellipsis
// fourth and 49 last.
TEST(ElideMiddle, LongLinesBreakAndTheMiddleGoes) {
  EXPECT_EQ(ElideMiddle("short\ntext", 10, 5), "short\ntext");
  EXPECT_EQ(ElideMiddle(QString(25, 'a'), 10, 5), "aaaaaaaaaa\naaaaaaaaaa\naaaaa");
  QStringList many;
  for (int i = 0; i < 50; ++i) many << QString::number(i);
  const QStringList shown = ElideMiddle(many.join('\n'), 10, 7).split('\n');
  ASSERT_EQ(shown.size(), 7);
  EXPECT_EQ(shown.first(), "0");
  EXPECT_EQ(shown[3], QString::fromUtf8("\u2026"));
  EXPECT_EQ(shown.last(), "49");
  // One huge line: its start and its end, within the bound.
  const QString huge = QString(100000, 'x') + "END";
  const QStringList cut = ElideMiddle(huge, 100, 12).split('\n');
  EXPECT_EQ(cut.size(), 12);
  EXPECT_TRUE(cut.last().endsWith("END"));
}

// Long lines break between words: every word and number of the text comes
// back whole on one line, each line within the bound unless one word alone
// is longer.
TEST(ElideMiddle, LongLinesBreakBetweenWordsNeverInsideANumber) {
  // Phrases with growing numbers until the text reaches 400 characters, so breaks must fall near
  // numbers.
  QString numbers;
  for (int i = 0; numbers.size() < 400; ++i)
    numbers +=
        QStringLiteral("(%1 of %2 / %3 bytes) acknowledged; ").arg(14724 + i).arg(i + 1).arg(8206952 + i);
  // Segments with no spaces, so a break can fall only at a slash or inside a name.
  const QString path = QStringLiteral("/home/operator/labels/") + QString(30, 'd') + "/" + QString(30, 'e') +
                       "/" + QString(30, 'f') + "/LOGO.BMP";
  const struct {
    QString text;
    QStringList whole;  // each on one line
  } cases[] = {
      {numbers.trimmed(), numbers.trimmed().split(' ')},
      {QStringLiteral("A") + QString(50, ' ') + QString(150, '7') + " end", {QString(150, '7'), "end"}},
      {QStringLiteral("Cannot open ") + path, {"LOGO.BMP", QString(30, 'e') + "/"}},
  };
  for (const auto &c : cases) {
    const QStringList lines = ElideMiddle(c.text, 100, 40).split('\n');
    EXPECT_GT(lines.size(), 1) << c.text.toStdString();
    for (const QString &line : lines) {
      // A line may pass the width only when it holds no space, that is one word alone.
      EXPECT_TRUE(line.size() <= 100 || !line.contains(' ')) << line.toStdString();
      EXPECT_FALSE(line.startsWith(' ') || line.endsWith(' ')) << line.toStdString();
    }
    for (const QString &word : c.whole) {
      if (word.isEmpty()) continue;
      bool found = false;
      for (const QString &line : lines)
        found = found || line.split(' ').contains(word) || line.endsWith(word);
      EXPECT_TRUE(found) << word.toStdString() << " split in\n" << lines.join('\n').toStdString();
    }
    // Nothing lost but the blanks the breaks took.
    EXPECT_EQ(QString(lines.join("")).remove(' '), QString(c.text).remove(' ')) << c.text.toStdString();
  }
}

}  // namespace
}  // namespace vastrel
