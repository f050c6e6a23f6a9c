// The "TTForm" interpreter against a link that records its writes.
#include "files/command_text.h"
#include "files/label_preview.h"
#include "files/tt_form.h"
#include "files_test_support.h"
#include "support/bitmap_files.h"
#include "terminal/link_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vastrel::files;
using filestest::RecordingDialogs;
using filestest::RecordingLibrary;
using filestest::RecordingLink;

namespace {

// Takes an explicit length so that embedded NUL bytes survive. The array overload drops only the
// literal's terminating NUL, so B("A\0B") gives three bytes, where a C-string constructor would
// stop at the first NUL.
QByteArray B(const char *text, std::size_t n) { return QByteArray(text, qsizetype(n)); }
template <std::size_t N>
QByteArray B(const char (&text)[N]) {
  return QByteArray(text, N - 1);
}

// Each test gets fresh temporary folders: one for command files and the files named in them, and
// one standing for the program folder where converted graphics are written. It also gets a
// recording link, library and dialogs, which collect everything sent and shown.
class TTForm : public ::testing::Test {
 protected:
  void SetUp() override {
    linktest::app();
    // With these codes every expected framed line below reads as ESC, the network number 07, a
    // comma, the line and CR LF.
    codes = {QStringLiteral("<ESC>"), QStringLiteral(","), QStringLiteral("0"), QStringLiteral("<CR><LF>"),
             QStringLiteral("07")};
  }
  void put(const QString &name, const QByteArray &bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The context is built anew on each call, so changes a test makes to codes, deviceName or stop
  // take effect on the next run. The text is read as Latin-1, so each byte maps to one character.
  TTFormResult run(const QByteArray &text) {
    TTFormContext c;
    c.codes = codes;
    c.commandFolder = dir.path();
    c.graphicFolder = programDir.path();
    c.deviceName = deviceName;
    c.link = &link;
    c.library = &library;
    c.stopRequested = stop;
    return InterpretTTForm(QString::fromLatin1(text), c);
  }

  QTemporaryDir dir;
  QTemporaryDir programDir;
  FrameCodes codes;
  QString deviceName = QStringLiteral("ZL_62S");
  RecordingLink link;
  RecordingLibrary library;
  RecordingDialogs dialogs;
  // Empty unless a test sets it, for a run that is never asked to stop.
  std::function<bool()> stop;
};

struct LinesCase {
  const char *name;
  QByteArray text;
  std::vector<QByteArray> writes;
};

TEST_F(TTForm, LinesFramedAndBatched) {
  // Framed lines are gathered and go out together. A raw 0X record ends the batch: the pending
  // framed text plus the frame head go out as one write, then the record follows with its
  // backslash escapes turned into bytes. In the raw case, \0 becomes NUL and \1 becomes byte 1,
  // which gives the 9-byte write.
  const LinesCase cases[] = {
      {"three short lines go out in one write",
       B("ZS\r\nZM\r\nZT\r\n"),
       {B("\x1b"
          "07,ZS\r\n\x1b"
          "07,ZM\r\n\x1b"
          "07,ZT\r\n")}},
      {"a one-character line is skipped",
       B("Z\r\nZS\r\n"),
       {B("\x1b"
          "07,ZS\r\n")}},
      {"a last line without a line end is read once",
       B("ZS\r\nZM"),
       {B("\x1b"
          "07,ZS\r\n\x1b"
          "07,ZM\r\n")}},
      {"CR alone, LF alone and empty lines end lines",
       B("ZS\rZM\n\n\r\rZT"),
       {B("\x1b"
          "07,ZS\r\n\x1b"
          "07,ZM\r\n\x1b"
          "07,ZT\r\n")}},
      {"comment lines are not sent",
       B("REM a comment\r\nrem other\r\nZS"),
       {B("\x1b"
          "07,ZS\r\n")}},
      {"0G lines other than 0GV are framed",
       B("0GA\r\n"),
       {B("\x1b"
          "07,0GA\r\n")}},
      {"a raw record: frame head alone, then the record with its escapes",
       B("0X\\0A\\1B\\0\r\n"),
       {B("\x1b"
          "07,"),
        B("0X\0A\x01"
          "B\0\r\n",
          9)}},
      {"a lone 0 is nothing",
       B("0\r\nZS"),
       {B("\x1b"
          "07,ZS\r\n")}},
      {"framed lines before a raw record go first",
       B("ZS\r\n0X1\r\n"),
       {B("\x1b"
          "07,ZS\r\n\x1b"
          "07,"),
        B("0X1\r\n")}},
  };
  // The fixture's link is shared by every case, so its writes are cleared before each one.
  for (const auto &c : cases) {
    link.writes.clear();
    const TTFormResult r = run(c.text);
    EXPECT_TRUE(r.completed) << c.name;
    EXPECT_EQ(link.writes, c.writes) << c.name;
  }
}

// The expected write shows the second middle code left out. In the end code, <Cr> becomes CR while
// <lf> passes through as text.
TEST_F(TTForm, SecondMiddleCodeIsNotUsedAndTokensTranslate) {
  codes.middle2 = QStringLiteral("MIDDLE2");
  codes.after1 = QStringLiteral("<Cr><lf>");
  run(B("ZS"));
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(link.writes[0], B("\x1b"
                              "07,ZS\r<lf>"));

  // No start code: no network number either.
  link.writes.clear();
  // Clearing the start code drops the network number with it, so the write begins at the comma.
  codes.before1.clear();
  run(B("ZS"));
  EXPECT_EQ(link.writes[0], B(",ZS\r<lf>"));
}

// What goes on the wire for a line is the one framing that the preview and
// `ziva send-file` share, for ordinary lines and raw records alike.
TEST_F(TTForm, EveryLineGoesOutAsTheSharedFramingSaysWithOrWithoutANetworkNumber) {
  // The writes are concatenated before comparing, so how the interpreter splits them into batches
  // does not matter; only the bytes must match FrameCommandLine.
  for (const QString &number : {QStringLiteral("07"), QString()}) {
    codes.networkNumber = number;
    for (const char *line : {"ZS", "0ZS", "0FGUIDESTYLE", "0TARIAL     0040004014000A", "0K", "Z<CR>S"}) {
      link.writes.clear();
      run(QByteArray(line) + "\r\n");
      QByteArray sent;
      for (const QByteArray &w : link.writes) sent += w;
      EXPECT_EQ(sent, FrameCommandLine(codes, QString::fromLatin1(line)).toLatin1()) << line;
    }
  }
  codes.networkNumber.clear();
  // With no network number the frame is ESC, comma, line, CR LF.
  EXPECT_EQ(FrameCommandLine(codes, u"0ZS"), QStringLiteral("\x1b,0ZS\r\n"));
}

// The editor's preview runs the bytes a send writes, byte for byte: the same
// interpreter with the same codes, the network number included.
TEST_F(TTForm, ThePreviewRunsExactlyTheBytesTheSenderWrites) {
  // A real 16 x 8 bitmap, so that both the sender and the preview can convert the graphic named in
  // the REM line.
  put(QStringLiteral("logo.bmp"), QByteArray::fromStdString([] {
        const auto b = testbmp::bitmapFile(testbmp::pattern(16, 8));
        return std::string(b.begin(), b.end());
      }()));
  const QByteArray text =
      "REM logo.bmp\r\n"
      "0GVLOGO      \r\n"
      "0FLABEL\r\n"
      "0TARIAL     0040004014000HELLO<CR>\r\n"
      "0X\\1A\r\n"
      "ZS\r\n"
      "0K\r\n";
  // The run is done with and without a network number. An empty message list from the preview
  // shows that it found and converted the same graphic the send did.
  for (const QString &number : {QStringLiteral("07"), QString()}) {
    codes.networkNumber = number;
    link.writes.clear();
    ASSERT_TRUE(run(text).completed);
    QByteArray sent;
    for (const QByteArray &w : link.writes) sent += w;
    QTemporaryDir work;
    const PreviewSource preview =
        PreviewSourceOf(text, true, codes, dir.path(), deviceName, library, work.path());
    EXPECT_EQ(preview.bytes, sent) << number.toStdString();
    EXPECT_TRUE(preview.messages.isEmpty()) << preview.messages.join('\n').toStdString();
  }
}

// 500 short lines. Every write ends in CR LF, so no line is split across writes. Every write but
// the last is longer than kPendingLimit, so a batch is flushed only once it passes that limit. The
// 500 ESC bytes show each line was sent exactly once.
TEST_F(TTForm, LongFilesGoOutInFewWritesWithoutSplittingLines) {
  QByteArray text;
  for (int i = 0; i < 500; ++i) text += "FC" + QByteArray::number(i) + "\r\n";
  run(text);
  QByteArray all;
  for (std::size_t i = 0; i < link.writes.size(); ++i) {
    all += link.writes[i];
    EXPECT_TRUE(link.writes[i].endsWith("\r\n"));
    if (i + 1 < link.writes.size()) {
      EXPECT_GT(link.writes[i].size(), kPendingLimit);
    }
  }
  EXPECT_LT(link.writes.size(), 12u);
  EXPECT_EQ(all.count('\x1b'), 500);
}

// Per the cases, the extension is upper-cased, the rest is kept as written, the later of two names
// wins, and a word run together with REM is taken whole.
TEST_F(TTForm, CommentLinesNameTheCurrentFile) {
  struct {
    const char *line;
    const char *file;
  } cases[] = {
      {"rem logo: picture of c/logo1.bmp", "c/logo1.BMP"},
      {"REM font arial.ttf and pic.bmp", "pic.BMP"},
      {"REM font arial.Ttf", "arial.TTF"},
      {"REM soft font f.sfp", "f.SFP"},
      {"REMx.bmp", "REMx.BMP"},
      {"REM nothing named", ""},
      {".BMP REM", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CommentFileName(QString::fromLatin1(c.line)), QString::fromLatin1(c.file)) << c.line;
}

// The size field is zero-padded to six digits; a longer number is kept whole, so 1234 gives 001234
// and 12345678 stays as it is.
TEST_F(TTForm, FontKindAndSizeField) {
  EXPECT_EQ(FontKind(QStringLiteral("0AARIAL12345TT")), "TT");
  EXPECT_EQ(FontKind(QStringLiteral("0AARIAL 12345 X1 Y2")), "Y2");
  EXPECT_EQ(FontKind(QStringLiteral("0AAR IAL1234TT")), "TT");  // blank before position 13
  EXPECT_EQ(FontSizeField(1234), "001234");
  EXPECT_EQ(FontSizeField(0), "000000");
  EXPECT_EQ(FontSizeField(12345678), "12345678");
}

// The font line gets the font file's size appended (1234 gives 001234). Then a lone start code
// goes out without the network number, followed by the file as one whole-file write, and then the
// following line.
TEST_F(TTForm, FontDownload) {
  put(QStringLiteral("arial.TTF"), QByteArray(1234, 'f'));
  run(B("REM font arial.ttf\r\nZS\r\n0AARIAL12345TT\r\nZM\r\n"));
  ASSERT_EQ(link.writes.size(), 5u);
  EXPECT_EQ(link.writes[0], B("\x1b"
                              "07,ZS\r\n"));
  EXPECT_EQ(link.writes[1], B("\x1b"
                              "07,0AARIAL12345TT001234\r\n"));
  EXPECT_EQ(link.writes[2], B("\x1b"));
  EXPECT_EQ(link.writes[3], QByteArray(1234, 'f'));
  EXPECT_EQ(link.writes[4], B("\x1b"
                              "07,ZM\r\n"));
  EXPECT_TRUE(dialogs.lines.isEmpty());
}

// Every case sends only ZS and shows exactly one message, whose two lines are recorded. A font
// with no REM line is checked only for the message count, and no font or graphic header goes out
// in any case.
TEST_F(TTForm, MissingFontOrGraphicIsShownAndTheRestGoesOut) {
  // A font past the bound of what is read (sparse: it takes no room) and a
  // folder named like a font: their header would announce what cannot follow.
  {
    QFile big(QDir(dir.path()).filePath(QStringLiteral("big.TTF")));
    // Resizing an empty file makes it sparse, so 3 GiB are claimed without being written to disk.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(3) * 1024 * 1024 * 1024));
  }
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.TTF")));
  const struct {
    const char *name;
    QByteArray text;
    const char *message;
  } cases[] = {
      {"font without a REM line", B("0AARIAL12345TT\r\nZS"), nullptr},
      {"font named but absent", B("REM absent.ttf\r\n0AARIAL12345TT\r\nZS"), "absent.TTF"},
      {"font past the bound", B("REM big.ttf\r\n0AARIAL12345TT\r\nZS"), "big.TTF|File too large"},
      {"font that is a folder", B("REM folder.ttf\r\n0AARIAL12345TT\r\nZS"), "folder.TTF|Is a directory"},
      {"graphic without a REM line", B("0VLOGO\r\nZS"), "the File doest not exist:"},
      {"G-form graphic named but absent", B("REM a.bmp\r\n0GVLOGO\r\nZS"), "the File doest not exist:"},
  };
  for (const auto &c : cases) {
    link.writes.clear();
    dialogs.lines.clear();
    const TTFormResult r = run(c.text);
    EXPECT_TRUE(r.completed) << c.name;
    EXPECT_EQ(link.writes, std::vector<QByteArray>{B("\x1b"
                                                     "07,ZS\r\n")})
        << c.name;
    ASSERT_EQ(dialogs.lines.size(), 2) << c.name;
    if (c.message) {
      for (const QString &part : QString::fromLatin1(c.message).split('|'))
        EXPECT_TRUE(dialogs.lines.join('|').contains(part))
            << c.name << ": " << dialogs.lines.join('|').toStdString();
    }
  }
}

// The device name picks the version handed to the library. The 9174 device takes the 0V form with
// its name cut to "0VLOGO123456", while ZL_62S keeps 0GVLOGO and uses 62218.
TEST_F(TTForm, GraphicConvertedByTheLibraryForThePrinterGeneration) {
  put(QStringLiteral("logo1.BMP"), filestest::TwoColourBitmap(16, 2));
  const struct {
    const char *device;
    const char *line;
    const char *head;
    int32_t version;
  } cases[] = {
      {"ZL_QUILLMATIC9174", "0VLOGO123456789",
       "\x1b"
       "07,0VLOGO123456",
       9174},
      {"ZL_62S", "0GVLOGO",
       "\x1b"
       "07,0GVLOGO",
       62218},
  };
  // The library records each conversion, so a case that converted twice or not at all fails the
  // size check.
  for (const auto &c : cases) {
    link.writes.clear();
    library.conversions.clear();
    deviceName = QString::fromLatin1(c.device);
    run(B("REM the logo logo1.bmp\r\n") + c.line + "\r\nZS");
    ASSERT_EQ(library.conversions.size(), 1u) << c.device;
    EXPECT_EQ(library.conversions[0].version, c.version);
    EXPECT_EQ(library.conversions[0].source, dir.filePath(QStringLiteral("logo1.BMP")));
    EXPECT_EQ(library.conversions[0].destination, programDir.filePath(QString::fromLatin1(kTempGraphicFile)));
    // There are three writes: the graphic head, the converted block (recorded as a whole-file
    // write at index 1), and the framed ZS.
    ASSERT_EQ(link.writes.size(), 3u) << c.device;
    EXPECT_EQ(link.writes[0], QByteArray(c.head));
    EXPECT_FALSE(link.writes[1].isEmpty());  // the converted block
    EXPECT_EQ(link.fileWrites.back(), 1u);
    EXPECT_EQ(link.writes[2], B("\x1b"
                                "07,ZS\r\n"));
    // The temporary graphic in the program folder is removed once it has been sent.
    EXPECT_FALSE(QFile::exists(library.conversions[0].destination));
  }
}

// Names in REM lines are found as Windows finds them, whatever their case.
TEST_F(TTForm, FilesNamedInAnyCaseAreFound) {
  put(QStringLiteral("LOGO.bmp"), filestest::TwoColourBitmap(16, 2));
  put(QStringLiteral("mark.bmp"), filestest::TwoColourBitmap(16, 2));
  put(QStringLiteral("Arial.ttf"), QByteArray(10, 'f'));
  const struct {
    const char *text;
    const char *found;
  } cases[] = {
      {"REM logo.bmp\r\n0GVLOGO\r\n", "LOGO.bmp"},
      {"REM MARK.BMP\r\n0GVMARK\r\n", "mark.bmp"},
  };
  for (const auto &c : cases) {
    library.conversions.clear();
    dialogs.lines.clear();
    run(QByteArray(c.text));
    ASSERT_EQ(library.conversions.size(), 1u) << c.text;
    EXPECT_EQ(library.conversions[0].source, dir.filePath(QString::fromLatin1(c.found)));
    EXPECT_TRUE(dialogs.lines.isEmpty()) << dialogs.lines.join('|').toStdString();
  }
  link.writes.clear();
  run(B("REM arial.ttf\r\n0AARIAL12345TT\r\n"));
  // The font is found as Arial.ttf despite the REM line's case. Its 10 bytes are the third write,
  // after the header and the lone start code.
  ASSERT_EQ(link.writes.size(), 3u);
  EXPECT_EQ(link.writes[2], QByteArray(10, 'f'));
  // An exact match comes first; otherwise the first in sorted order.
  put(QStringLiteral("b.BMP"), B("upper"));
  put(QStringLiteral("b.bmp"), B("lower"));
  // b.bmp matches exactly. B.Bmp matches both files, and b.BMP sorts first in byte order. A name
  // with no match comes back unchanged.
  EXPECT_EQ(FindAsWindows(dir.filePath("b.bmp")), dir.filePath("b.bmp"));
  EXPECT_EQ(FindAsWindows(dir.filePath("B.Bmp")), dir.filePath("b.BMP"));
  EXPECT_EQ(FindAsWindows(dir.filePath("none.bmp")), dir.filePath("none.bmp"));
}

// The file is not a bitmap, so the conversion fails. Nothing goes out for the graphic line, but ZS
// still does.
TEST_F(TTForm, GraphicThatDoesNotConvertSendsNothing) {
  put(QStringLiteral("bad.BMP"), B("not a bitmap"));
  run(B("REM bad.bmp\r\n0VLOGO\r\nZS"));
  EXPECT_EQ(link.writes, std::vector<QByteArray>{B("\x1b"
                                                   "07,ZS\r\n")});
}

// A barcode record is split up: the frame head plus the 22-character header, then the data as its
// own write, then the end code. Only kind 2 data goes through the library's Code 128 conversion,
// so the three kind-2 cases make three calls. The \0 escape becomes NUL after any conversion.
TEST_F(TTForm, BarcodeRecords) {
  const QByteArray head5 = B("0B05HEADER-OF-22-CHARS");
  const QByteArray head2 = B("0B02HEADER-OF-22-CHARS");
  ASSERT_EQ(head5.size(), 22);
  const struct {
    const char *name;
    QByteArray line;
    QByteArray data;
  } cases[] = {
      {"kind 5: no Code 128 conversion, only \\0", head5 + B("AB\\FN1\\0C"), B("AB\\FN1\0C", 8)},
      {"kind 2: tokens become Code 128 bytes", head2 + B("AB\\FN1CD"),
       B("AB\x7f"
         "CD")},
      {"kind 2: a NUL byte survives the conversion", head2 + B("A\0B\\CC", 6), B("A\0B\x8f", 4)},
      {"kind 2: \\0 after the conversion", head2 + B("\\0\\FN1"), B("\0\x7f", 2)},
      // Nothing to send is not a failed send: the rest of the file goes on.
      {"a header without data", head5, QByteArray()},
  };
  for (const auto &c : cases) {
    link.writes.clear();
    const TTFormResult r = run(c.line + "\r\nZS\r\n");
    EXPECT_TRUE(r.completed) << c.name;
    std::vector<QByteArray> expected{B("\x1b"
                                       "07,") +
                                     c.line.left(22)};
    // With no data there is no data write, but the end code still follows the header.
    if (!c.data.isEmpty()) expected.push_back(c.data);
    expected.push_back(B("\r\n"));
    expected.push_back(
        B("\x1b"
          "07,ZS\r\n"));
    EXPECT_EQ(link.writes, expected) << c.name;
  }
  EXPECT_EQ(library.code128Calls.size(), 3u);
}

// An empty code is simply left out. With no end code the barcode gets no closing write. With no
// start code the font file gets no lone start write, and the barcode is closed by CR alone.
TEST_F(TTForm, EmptyStartOrEndCodeSendsNothingForItAndGoesOn) {
  put(QStringLiteral("arial.TTF"), QByteArray(12, 'f'));
  const QByteArray head = B("0B05HEADER-OF-22-CHARS");
  const struct {
    const char *name;
    QString before1, after1;
    std::vector<QByteArray> writes;
  } cases[] = {
      {"no end code",
       QStringLiteral("<ESC>"),
       QString(),
       {B("\x1b"
          "07,0AARIAL12345TT000012"),
        B("\x1b"), QByteArray(12, 'f'),
        B("\x1b"
          "07,") +
            head,
        B("DATA"),
        B("\x1b"
          "07,ZS")}},
      {"no start code",
       QString(),
       QStringLiteral("<CR>"),
       {B(",0AARIAL12345TT000012\r"), QByteArray(12, 'f'), B(",") + head, B("DATA"), B("\r"), B(",ZS\r")}},
  };
  for (const auto &c : cases) {
    link.writes.clear();
    codes.before1 = c.before1;
    codes.after1 = c.after1;
    const TTFormResult r = run(B("REM font arial.ttf\r\n0AARIAL12345TT\r\n") + head + B("DATA\r\nZS\r\n"));
    EXPECT_TRUE(r.completed) << c.name;
    EXPECT_FALSE(r.linkFailed) << c.name;
    EXPECT_EQ(link.writes, c.writes) << c.name;
    EXPECT_TRUE(dialogs.lines.isEmpty()) << c.name;
  }
}

// The stop check returns true on its second call, so two lines go out, as one batched write. The
// run reports neither completion nor a link failure.
TEST_F(TTForm, StopEndsAfterTheCurrentLine) {
  int lines = 0;
  stop = [&lines] { return ++lines >= 2; };
  const TTFormResult r = run(B("ZS\r\nZM\r\nZT\r\nZU\r\n"));
  EXPECT_FALSE(r.completed);
  EXPECT_FALSE(r.linkFailed);
  EXPECT_EQ(link.writes, std::vector<QByteArray>{B("\x1b"
                                                   "07,ZS\r\n\x1b"
                                                   "07,ZM\r\n")});
}

// The first line is a raw record, so the frame head is written first and succeeds. The record's
// own write then fails, and the run ends there with only one write recorded.
TEST_F(TTForm, LinkThatDropsEndsTheSend) {
  link.failAfter = 1;
  const TTFormResult r = run(B("0X1\r\n0X2\r\n0X3\r\n"));
  EXPECT_TRUE(r.linkFailed);
  EXPECT_FALSE(r.completed);
  EXPECT_EQ(link.writes.size(), 1u);
}

}  // namespace
