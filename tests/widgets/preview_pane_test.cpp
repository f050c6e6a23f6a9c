// The editor's label preview under the offscreen platform: the example
// format drawn by the library, its barcode read back by a real decoder, a
// broken line told in words, a click on a field leading to its line.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QPainter>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBlock>

#include <user_store.h>

#include "e2e/simulator_support.h"
#include "link/class_comm.h"
#include "link/link_session.h"
#include "files/command_text.h"
#include "files/forms/manage_file.h"
#include "files/forms/preview_pane.h"
#include "settings/cgen.h"
#include "support/bitmap_files.h"
#include "shell/code_page.h"
#include "shell/dialogs.h"
#include "shell/language_texts.h"
#include "shell/program_folder.h"
#include "shell/ziva_library.h"

namespace vastrel {
namespace {

// The source tree, found from the test data folder.
QString sourceRoot() {
  QDir dir(QStringLiteral(ZIVA_TEST_DATA_DIR));
  for (int up = 0; up < 4 && !QDir(dir.filePath("terminal/lang")).exists(); ++up)
    dir.setPath(QDir::cleanPath(dir.filePath("..")));
  return dir.path();
}

// The shipped language files in the test's program folder.
void copyLanguageFiles(const QString &programFolder) {
  const QDir lang(sourceRoot() + "/terminal/lang");
  for (const auto &f : lang.entryList({"*.ini", "*.lng"}, QDir::Files))
    QFile::copy(lang.filePath(f), QDir(programFolder).filePath(f));
  Language().Reset();
}

QByteArray exampleFormat() {
  QFile f(sourceRoot() + "/docs/example-format.txt");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The decoded text of a picture file; empty when nothing was read.
QString zbarRead(const QString &path) {
  QProcess p;
  p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), path});
  if (!p.waitForFinished(30000)) return {};
  return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

class PreviewPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setUserStoreFolder(store.path());
    setProgramFolder(program.path().toStdString());
    ZivaLibrary::instance().setPath(ZIVA_LIBRARY_FILE);
    copyLanguageFiles(program.path());
    settings.DefaultDirectory = dir.path().toStdString();
  }
  // The editor holding `bytes` as the file `name`, its preview drawn.
  void open(ManageFile &editor, const QByteArray &bytes, const char *name = "label.txt") {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    editor.OpenFile(dir.path(), name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.preview()->pending(); }, 10000));
  }
  // The editor line that starts with `start` (after the ESC and "0").
  static int lineOf(ManageFile &editor, const QString &start) {
    QTextBlock b = editor.RichTextBox1()->document()->firstBlock();
    for (; b.isValid(); b = b.next())
      if (b.text().mid(2).startsWith(start)) return b.blockNumber();
    return -1;
  }

  QTemporaryDir store, program, dir;
  CGen settings;
  links::LinkSession session;
  // Messages that would have opened a window.
  struct Shown final : Dialogs {
    explicit Shown(QStringList &to) : to_(to) { InstallDialogs(this); }
    ~Shown() override { InstallDialogs(nullptr); }
    void ShowMessage(const std::string &a, const std::string &b) override {
      to_ << QString::fromStdString(a + " " + b);
    }
    bool AskYesNo(const std::string &a, const std::string &b) override {
      ShowMessage(a, b);
      return true;
    }
    int AskYesNoCancel(const std::string &a, const std::string &b) override {
      ShowMessage(a, b);
      return 2;
    }
    void MessageBox(const std::string &a, const std::string &b) override { ShowMessage(a, b); }
    QStringList &to_;
  };
  QStringList shown;
  Shown dialogs{shown};
};

TEST_F(PreviewPaneTest, ExampleFormatDrawsAndItsBarcodeReads) {
  const QByteArray format = exampleFormat();
  ASSERT_FALSE(format.isEmpty());
  ManageFile editor(settings, session, nullptr);
  open(editor, format);
  PreviewPane &pane = *editor.preview();
  ASSERT_TRUE(pane.preview().ok()) << pane.errorText().toStdString();
  EXPECT_FALSE(pane.image().isNull());
  EXPECT_TRUE(pane.errorText().isEmpty()) << pane.errorText().toStdString();
  EXPECT_FALSE(pane.areaText().isEmpty());
  EXPECT_EQ(pane.image().width(), pane.preview().width);

  // The barcode's box, with a quiet zone, read by zbar.
  const files::PreviewField *barcode = nullptr;
  for (const auto &f : pane.preview().fields)
    if (f.kind == QLatin1String("barcode")) barcode = &f;
  ASSERT_NE(barcode, nullptr);
  EXPECT_EQ(barcode->line, lineOf(editor, "B01"));
  QImage symbol(barcode->width + 80, barcode->height + 80, QImage::Format_RGB32);
  symbol.fill(Qt::white);
  {
    QPainter p(&symbol);
    p.drawImage(QPoint(40, 40), pane.image(), QRect(barcode->x, barcode->y, barcode->width, barcode->height));
  }
  const QString png = dir.filePath("barcode.png");
  ASSERT_TRUE(symbol.save(png));
  EXPECT_TRUE(zbarRead(png).contains(QLatin1String("400638133393"))) << zbarRead(png).toStdString();

  // Saved as BMP the library's own file comes back; as PNG the same picture.
  QString error;
  ASSERT_TRUE(pane.savePicture(dir.filePath("label.bmp"), &error)) << error.toStdString();
  QFile bmp(dir.filePath("label.bmp"));
  ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
  EXPECT_EQ(bmp.readAll(), pane.preview().picture);
  ASSERT_TRUE(pane.savePicture(dir.filePath("label.png"), &error)) << error.toStdString();
  EXPECT_EQ(QImage(dir.filePath("label.png")).convertToFormat(QImage::Format_RGB32),
            pane.image().convertToFormat(QImage::Format_RGB32));
  EXPECT_FALSE(pane.savePicture(dir.filePath("no/such/folder/label.png"), &error));
}

TEST_F(PreviewPaneTest, NowDrawsTheDatesAtThisClockAndTheFixedMomentComesBack) {
  ManageFile editor(settings, session, nullptr);
  open(editor,
       "\x1b"
       "0FDATED\r\n\x1b"
       "0EDAY 510\r\n\x1b"
       "0EYEAR 630\r\n\x1b"
       "0TARIAL     0020002012000PACKED {DAY} {YEAR}\r\n\x1b"
       "0K\r\n");
  PreviewPane &pane = *editor.preview();
  ASSERT_TRUE(pane.preview().ok()) << pane.errorText().toStdString();
  EXPECT_FALSE(pane.now());  // the fixed moment by default
  const QImage fixed = pane.image();

  pane.setNow(true);  // drawn again at once
  ASSERT_TRUE(pane.preview().ok()) << pane.errorText().toStdString();
  EXPECT_NE(pane.image(), fixed);  // any day but 18 January 2000

  pane.setNow(false);
  EXPECT_EQ(pane.image(), fixed);
}

TEST_F(PreviewPaneTest, TypingRedrawsAndABrokenLineIsToldInWords) {
  ManageFile editor(settings, session, nullptr);
  open(editor, exampleFormat());
  PreviewPane &pane = *editor.preview();
  ASSERT_TRUE(pane.preview().ok());

  // A line whose command letter is typed over: the printer refuses it.
  const int line = lineOf(editor, "L0020");
  ASSERT_GE(line, 0);
  QTextCursor cursor(editor.RichTextBox1()->document()->findBlockByNumber(line));
  cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 2);
  cursor.deleteChar();
  cursor.insertText(QStringLiteral("!"));
  EXPECT_TRUE(pane.pending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.pending(); }, 10000));
  const QString words = pane.errorText();
  EXPECT_TRUE(words.contains(QStringLiteral("%1").arg(line + 1))) << words.toStdString();
  // The number with its meaning, never a bare number.
  EXPECT_TRUE(words.contains(QRegularExpression(QStringLiteral("\\d{4} \\w+")))) << words.toStdString();
  EXPECT_TRUE(pane.findChild<QLabel *>("PreviewErrors")->isVisibleTo(&pane));

  // Text that is no command file gives no picture, the result in words.
  editor.RichTextBox1()->setPlainText(QStringLiteral("hello"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.pending(); }, 10000));
  EXPECT_FALSE(pane.preview().ok());
  EXPECT_TRUE(pane.image().isNull());
  EXPECT_TRUE(pane.errorText().contains(QLatin1String("1063"))) << pane.errorText().toStdString();
}

TEST_F(PreviewPaneTest, ClickingAFieldMovesTheCursorToItsLine) {
  ManageFile editor(settings, session, nullptr);
  editor.show();
  open(editor, exampleFormat());
  PreviewPane &pane = *editor.preview();
  ASSERT_TRUE(pane.preview().ok());
  auto *view = pane.findChild<QWidget *>("PreviewPicture");
  ASSERT_NE(view, nullptr);
  pane.actualSize();

  for (const char *start : {"B01", "TARIAL     1100003012100", "WLOGO"}) {
    const int line = lineOf(editor, QString::fromLatin1(start));
    ASSERT_GE(line, 0) << start;
    const files::PreviewField *field = nullptr;
    for (const auto &f : pane.preview().fields)
      if (f.line == line && f.width > 0) field = &f;
    ASSERT_NE(field, nullptr) << start;
    // The picture sits inside a margin; 1:1 puts a dot on a pixel.
    const QPoint centre(field->x + field->width / 2, field->y + field->height / 2);
    editor.RichTextBox1()->moveCursor(QTextCursor::End);
    QTest::mouseClick(view, Qt::LeftButton, {}, centre + QPoint(12, 12));
    EXPECT_EQ(editor.RichTextBox1()->textCursor().blockNumber(), line) << start;
  }
}

TEST_F(PreviewPaneTest, AnInterpretedFileTakesItsGraphicFromItsFolder) {
  // The REM line names it with its extension in capitals, as the sender reads it.
  testbmp::writeFile(dir.filePath("logo.BMP").toStdString(), testbmp::bitmapFile(testbmp::pattern(40, 24)));
  const QByteArray text =
      "REM the picture beside this file: logo.bmp\r\n"
      "0GVLOGO      \r\n"
      "0FTTLABEL\r\n"
      "0TARIAL     0040004014000HELLO\r\n"
      "0WLOGO      0100010001\r\n"
      "0K\r\n"
      "K\r\n";  // a line of one character is skipped by the interpreter
  ManageFile editor(settings, session, nullptr);
  open(editor, text, "label.cmd");
  ASSERT_TRUE(editor.findChild<QRadioButton *>("FileForm(0)")->isChecked());
  PreviewPane &pane = *editor.preview();
  ASSERT_TRUE(pane.preview().ok()) << pane.errorText().toStdString();
  int graphicLine = -1, textLine = -1;
  for (const auto &f : pane.preview().fields) {
    if (f.kind == QLatin1String("graphic")) graphicLine = f.line;
    if (f.kind == QLatin1String("text")) textLine = f.line;
  }
  EXPECT_EQ(graphicLine, 4);
  EXPECT_EQ(textLine, 3);

  // Without the picture the sender's message is in the pane, not in a window.
  ASSERT_TRUE(QFile::remove(dir.filePath("logo.BMP")));
  editor.RichTextBox1()->appendPlainText(QString());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.pending(); }, 10000));
  EXPECT_TRUE(pane.errorText().contains(QLatin1String("logo.bmp"), Qt::CaseInsensitive))
      << pane.errorText().toStdString();
  EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

// The preview frames each line as the sender does (the settings' codes:
// "<ESC>," before it): a line without its device digit is refused by the
// printer, and so by the preview, with its line and meaning.
TEST_F(PreviewPaneTest, LinesThePrinterWouldRefuseAreNamedInWords) {
  const QByteArray text =
      "FTESTSTYLE\r\n"
      "TARIAL     0040004014000HELLO\r\n"
      "K \r\n";
  ManageFile editor(settings, session, nullptr);
  open(editor, text, "nodigit.cmd");
  PreviewPane &pane = *editor.preview();
  EXPECT_FALSE(pane.preview().ok());
  const QString words = pane.errorText();
  for (int line : {1, 2, 3})
    EXPECT_TRUE(words.contains(Tr(4148).arg(line) + QStringLiteral(": 1034 unknown command")))
        << line << "\n"
        << words.toStdString();
  EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

// The operator's guide's interpreted files and the example format, previewed
// with the sender's framing and sent from the editor to the simulator: not one
// line refused on either side.
TEST_F(PreviewPaneTest, TheGuidesExamplesPreviewAndSendWithoutARefusal) {
  e2e::SimulatorProcess sim;
  ASSERT_TRUE(sim.started()) << sim.log().toStdString();
  settings.CommunicationUsed = links::kLinkTcpIp;
  settings.TcpIpAdress = "127.0.0.1";
  settings.TcpIpPortNumberClient = std::to_string(sim.port());
  settings.cCommGeneral.iTimeOutInSeconds = 20;
  e2e::TerminalLink terminal(e2e::Link::Tcp, sim);
  ASSERT_TRUE(terminal.open());

  // The guide's blocks of the interpreted form, each a command file.
  QFile guide(sourceRoot() + "/docs/operator-guide.md");
  ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
  const QString markdown = QString::fromUtf8(guide.readAll());
  const qsizetype from = markdown.indexOf(QLatin1String("### Interpreted (TTForm)"));
  const qsizetype to = markdown.indexOf(QLatin1String("\n### "), from + 1);
  ASSERT_GT(from, 0);
  const QStringList parts = markdown.mid(from, to - from).split(QStringLiteral("```"));
  QList<QByteArray> examples;
  for (qsizetype i = 1; i < parts.size(); i += 2)
    examples << parts[i].trimmed().toLatin1().replace("\n", "\r\n") + "\r\n";
  ASSERT_GE(examples.size(), 2);
  // The files their REM lines name, beside them.
  testbmp::writeFile(dir.filePath("LOGO.BMP").toStdString(), testbmp::bitmapFile(testbmp::pattern(40, 24)));
  {
    QFile font(dir.filePath("MONO.TTF"));
    ASSERT_TRUE(font.open(QIODevice::WriteOnly));
    font.write(QByteArray(1500, '\x5a'));
  }
  examples << exampleFormat();

  ManageFile editor(settings, session, nullptr);
  bool printed = false;
  for (qsizetype i = 0; i < examples.size(); ++i) {
    const QByteArray name = "example" + QByteArray::number(i) + ".txt";
    open(editor, examples[i], name.constData());
    const PreviewPane &pane = *editor.preview();
    // A file without a format prints nothing; no line of any is refused.
    for (const files::PreviewRefusal &r : pane.preview().refusals)
      EXPECT_LT(r.line, 0) << name.constData() << "\n" << pane.errorText().toStdString();
    EXPECT_TRUE(pane.preview().messages.isEmpty()) << name.constData() << "\n"
                                                   << pane.errorText().toStdString();
    printed = printed || pane.preview().ok();
    const bool unchanged = examples[i].contains('\x1b');
    EXPECT_EQ(editor.findChild<QRadioButton *>("FileForm(1)")->isChecked(), unchanged);
    EXPECT_EQ(editor.SendAFileTo_(dir.path(), QString::fromLatin1(name), unchanged ? "BinaryNatif" : "TTForm",
                                  editor.RichTextBox1()),
              files::SendOutcome::Sent)
        << name.constData();
    const QString errors = terminal.exchange(QStringLiteral("ZZ"));
    EXPECT_TRUE(errors.startsWith(QStringLiteral("\x1bZ00\n"))) << name.constData() << "\n"
                                                                << errors.toStdString() << "\n"
                                                                << sim.log().toStdString();
  }
  EXPECT_TRUE(printed);
  EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST_F(PreviewPaneTest, HiddenPaneKeptInTheStore) {
  {
    ManageFile editor(settings, session, nullptr);
    auto *split = editor.findChild<QSplitter *>("PreviewSplitter");
    ASSERT_NE(split, nullptr);
    editor.findChild<QAction *>("MenuPreview")->trigger();
    EXPECT_TRUE(editor.preview()->isHidden());
  }
  ManageFile again(settings, session, nullptr);
  EXPECT_TRUE(again.preview()->isHidden());
  EXPECT_FALSE(again.findChild<QAction *>("MenuPreview")->isChecked());
  again.findChild<QAction *>("MenuPreview")->trigger();
  EXPECT_FALSE(again.preview()->isHidden());
}

}  // namespace
}  // namespace vastrel
