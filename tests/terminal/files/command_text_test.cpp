// Bytes of command files through the editor's text, the editor's small
// boxes and the file window's texts.
#include "files/command_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <platform/files.h>

using namespace vastrel::files;

namespace {

// All 256 byte values in ascending order, used by both the round-trip and the file tests.
QByteArray allBytes() {
  QByteArray b;
  for (int i = 0; i < 256; ++i) b += char(i);
  return b;
}

// BytesToEditor yields the text and the line end it chose. Feeding both back to EditorToBytes must
// give the original bytes, whatever the mix of CR, LF, NUL or high bytes. The last case passes a
// length of 5 so the embedded NUL is kept.
TEST(CommandText, EveryByteComesBackFromTheEditorText) {
  const QByteArray cases[] = {
      allBytes(),
      allBytes() + "\r\nline\r\n\r\n",
      QByteArray("one\ntwo\n\rthree\n"),
      QByteArray("\r\r\n\n\r"),
      QByteArray(),
      QByteArray("\xa0\xff\x00 \x1b", 5),
  };
  for (const auto &bytes : cases) {
    const EditorText t = BytesToEditor(bytes);
    // The hex dump keeps non-printing bytes readable in a failure message.
    EXPECT_EQ(EditorToBytes(t.text, t.lineEnd), bytes) << bytes.toHex().constData();
  }
}

// CR LF and lone LF both become editor lines, and lineEnd records which one the file used. In the
// mixed "a\r\nb\nc", the LF that differs from the chosen end shows as U+240A, so it can be written
// back as a bare LF. The editor's paragraph separator U+2029 is written as CR LF.
TEST(CommandText, LineEndsBecomeEditorLines) {
  EXPECT_EQ(BytesToEditor("a\r\nb").text, QStringLiteral("a\nb"));
  EXPECT_EQ(BytesToEditor("a\nb").text, QStringLiteral("a\nb"));
  EXPECT_EQ(BytesToEditor("a\nb").lineEnd, LineEnd::Lf);
  EXPECT_EQ(BytesToEditor("a\r\nb\nc").text, QString::fromUtf16(u"a\nb\u240Ac"));
  // A new line typed in the editor is CR LF in the file.
  EXPECT_EQ(EditorToBytes(QString::fromUtf16(u"a\u2029b"), LineEnd::CrLf), QByteArray("a\r\nb"));
  // Typed characters are Windows-1252 bytes; one the code page lacks is "?".
  EXPECT_EQ(EditorToBytes(QString::fromUtf16(u"\u20ac\u2122\u03a9"), LineEnd::CrLf), QByteArray("\x80\x99?"));
}

// Both calls report failure through their bool result and optionally fill an error text. Reading a
// missing file and writing into a missing folder both fail.
TEST(CommandText, FileReadAndWriteAreByteExact) {
  QTemporaryDir dir;
  const QString path = dir.filePath("all.cmd");
  ASSERT_TRUE(WriteBytes(path, allBytes()));
  QByteArray back;
  ASSERT_TRUE(ReadBytes(path, back));
  EXPECT_EQ(back, allBytes());
  QString error;
  EXPECT_FALSE(ReadBytes(dir.filePath("absent"), back, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(WriteBytes(dir.filePath("no/such/folder/x"), "x", &error));
}

// The editor opens and saves only regular files: a FIFO, a device or a
// folder is refused at once and left as it was.
TEST(CommandText, OnlyRegularFilesAreReadOrReplaced) {
  // mkfifo makes this test POSIX-only. A read of the FIFO or of /dev/zero must fail at once rather
  // than block or read without end. A write must leave the symlink as a symlink and the folder as
  // a folder, and the folder must end with no file inside it.
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo.cmd");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.cmd"));
  const QString zero = dir.filePath("zero.cmd");
  ASSERT_TRUE(QFile::link("/dev/zero", zero));
  for (const QString &path : {fifo, dir.filePath("folder.cmd"), zero, QStringLiteral("/dev/zero")}) {
    QByteArray bytes = "stale";
    QString error;
    EXPECT_FALSE(ReadBytes(path, bytes, &error)) << path.toStdString();
    // A refused read may either keep the caller's buffer or empty it, and both are accepted.
    EXPECT_TRUE(bytes == "stale" || bytes.isEmpty()) << path.toStdString();
    EXPECT_FALSE(error.isEmpty()) << path.toStdString();
    const QFileInfo before(path);
    EXPECT_FALSE(WriteBytes(path, "new", &error)) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).isSymLink(), before.isSymLink()) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).isDir(), before.isDir()) << path.toStdString();
  }
  EXPECT_TRUE(QDir(dir.filePath("folder.cmd")).isEmpty());
}

// A save through a symlink writes the target and keeps the link. The injected ENOSPC makes the
// next save fail, and its error text is the system's message for ENOSPC. The target still holds
// "new", and the folder holds only job.cmd. Listing with QDir::Hidden catches a leftover temporary
// file whose name starts with a dot.
TEST(CommandText, ASaveGoesThroughALinkAndAFailedOneKeepsThePreviousFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
  const QString target = dir.filePath("real/job.cmd");
  const QString link = dir.filePath("job.cmd");
  ASSERT_TRUE(WriteBytes(target, "old"));
  ASSERT_TRUE(QFile::link(target, link));
  ASSERT_TRUE(WriteBytes(link, "new"));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  QByteArray back;
  ASSERT_TRUE(ReadBytes(target, back));
  EXPECT_EQ(back, "new");

  platform::failNextReplaceWrite(ENOSPC, 1);
  QString error;
  EXPECT_FALSE(WriteBytes(link, "a longer text that finds the disk full", &error));
  EXPECT_EQ(error.toStdString(), std::strerror(ENOSPC));
  ASSERT_TRUE(ReadBytes(target, back));
  EXPECT_EQ(back, "new");
  EXPECT_EQ(QDir(dir.filePath("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"job.cmd"});
}

// A raw ESC byte in the text selects the unchanged form, while the spelled token "<ESC>" does not.
TEST(CommandText, EscapeChoosesTheUnchangedForm) {
  EXPECT_TRUE(
      HoldsEscape("\x1b"
                  "07,ZS"));
  EXPECT_FALSE(HoldsEscape("<ESC>ZS"));
}

// One to three decimal digits with a value from 0 to 255 are accepted. "256", four digits, a sign,
// empty text and letters all give no character.
TEST(CommandText, SpecialCharacter) {
  const struct {
    const char *typed;
    int code;  // -1: both boxes empty
  } cases[] = {{"0", 0},    {"00", 0},    {"000", 0}, {"27", 27}, {"1", 1},   {"255", 255},
               {"256", -1}, {"0000", -1}, {"-1", -1}, {"", -1},   {"abc", -1}};
  for (const auto &c : cases) {
    const auto ch = SpecialCharacter(QString::fromLatin1(c.typed));
    if (c.code < 0) {
      EXPECT_FALSE(ch.has_value()) << c.typed;
    } else
      EXPECT_EQ(ch.value_or(QChar(0xFFFF)).unicode(), c.code) << c.typed;
  }
}

// A byte shows as its character followed by "=<code>", NUL shows as "<NULL>", and no byte gives an
// empty text.
TEST(CommandText, DecimalValue) {
  EXPECT_EQ(DecimalValueText(static_cast<unsigned char>('A')), QStringLiteral("A=<65>"));
  EXPECT_EQ(DecimalValueText(static_cast<unsigned char>(0)), QStringLiteral("<NULL>"));
  EXPECT_EQ(DecimalValueText(static_cast<unsigned char>(233)), QString::fromUtf16(u"\u00e9=<233>"));
  EXPECT_EQ(DecimalValueText(std::nullopt), QString());
}

// ".hex" counts wherever it appears as an extension and in any letter case, so "a.hex.bak" is
// firmware. The word "hex" before ".cmd" is not.
TEST(CommandText, FirmwareByName) {
  EXPECT_TRUE(IsFirmwareName("main.hex"));
  EXPECT_TRUE(IsFirmwareName("MAIN.HEX"));
  EXPECT_TRUE(IsFirmwareName("a.hex.bak"));
  EXPECT_FALSE(IsFirmwareName("hex.cmd"));
}

// The times are seconds of the day. The text is the prefix, minutes, ', seconds, '' and a full
// stop. From 10:59:50 to 11:00:20 is 30 s, which gives "0'30''.". An end before the start wraps
// over midnight, so 23:59:59 to 00:00:01 gives 2 s.
TEST(CommandText, LoadedTime) {
  const auto at = [](int h, int m, int s) { return h * 3600 + m * 60 + s; };
  EXPECT_EQ(LoadedTimeText("T ", at(10, 59, 50), at(11, 0, 20)), QStringLiteral("T 0'30''."));
  EXPECT_EQ(LoadedTimeText("", at(10, 0, 0), at(10, 2, 5)), QStringLiteral("2'5''."));
  EXPECT_EQ(LoadedTimeText("", at(23, 59, 59), at(0, 0, 1)), QStringLiteral("0'2''."));
  EXPECT_EQ(LoadedTimeText("", at(1, 0, 0), at(1, 0, 0)), QStringLiteral("0'0''."));
}

// A trailing slash is not doubled, an absolute second part replaces the folder, and an empty
// folder gives the name alone.
TEST(CommandText, JoinFolder) {
  EXPECT_EQ(JoinFolder("/a", "b"), "/a/b");
  EXPECT_EQ(JoinFolder("/a/", "b"), "/a/b");
  EXPECT_EQ(JoinFolder("/a", "/c/b"), "/c/b");
  EXPECT_EQ(JoinFolder("", "b"), "b");
}

}  // namespace
