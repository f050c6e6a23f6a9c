// "Send graphic..." against the printer simulator, the printer's graphic
// name rules, and the file window that opens where the editor's file is.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <user_store.h>

#include "e2e/simulator_support.h"
#include "files/command_text.h"
#include "files/editor_host.h"
#include "files/forms/frm_files.h"
#include "files/forms/manage_file.h"
#include "files/forms/send_graphic.h"
#include "files/graphic_send.h"
#include "link/link_session.h"
#include "link/link_globals.h"
#include "settings/cgen.h"
#include "settings/printer_models.h"
#include "shell/code_page.h"
#include "shell/language_texts.h"
#include "shell/program_folder.h"
#include "shell/ziva_library.h"
#include "support/bitmap_files.h"

namespace vastrel {
namespace {

// The source tree, found from the test data folder.
QString sourceRoot() {
  // Walks up at most four parent folders until one holds terminal/lang; if none does, the folder
  // reached after the fourth step is returned anyway.
  QDir dir(QStringLiteral(ZIVA_TEST_DATA_DIR));
  for (int up = 0; up < 4 && !QDir(dir.filePath("terminal/lang")).exists(); ++up)
    dir.setPath(QDir::cleanPath(dir.filePath("..")));
  return dir.path();
}

// The shipped language files in the test's program folder.
void copyLanguageFiles(const QString &programFolder) {
  const QDir lang(sourceRoot() + "/terminal/lang");
  // QFile::copy does not overwrite, so a language file already in the program folder keeps its
  // content.
  for (const auto &f : lang.entryList({"*.ini", "*.lng"}, QDir::Files))
    QFile::copy(lang.filePath(f), QDir(programFolder).filePath(f));
  // The reset comes after the copy, so language state is rebuilt with the copied files in place.
  Language().Reset();
}

TEST(GraphicName, CheckedAndPaddedAsThePrinterReadsIt) {
  // Each row gives the typed name, the ten-character form expected back, or nullptr when the name
  // is refused, and the text number of the problem (0 when accepted). Blanks around the name are
  // dropped and the rest is padded with spaces to ten. Eleven characters give 4167, empty or
  // blank-only gives 4166, and a character outside the allowed set gives 4168.
  const struct {
    const char *typed;
    const char *padded;  // nullptr: refused
    int problem;
  } cases[] = {
      {"LOGO", "LOGO      ", 0},       {"  LOGO ", "LOGO      ", 0},   {"A_1 B", "A_1 B     ", 0},
      {"ABCDEFGHIJ", "ABCDEFGHIJ", 0}, {"ABCDEFGHIJK", nullptr, 4167}, {"", nullptr, 4166},
      {"   ", nullptr, 4166},          {"LO-GO", nullptr, 4168},       {"LOG\xc3\x96", nullptr, 4168},
      {"A.B", nullptr, 4168},
  };
  for (const auto &c : cases) {
    const files::GraphicName name = files::PrinterGraphicName(QString::fromUtf8(c.typed));
    EXPECT_EQ(name.problem, c.problem) << c.typed;
    // The padded form is compared only for accepted names.
    if (c.padded) EXPECT_EQ(name.padded, QLatin1String(c.padded)) << c.typed;
  }
  // Only the model identifier built from "9174" counts as the old generation; any other text is
  // new.
  EXPECT_EQ(files::GenerationOf(QString::fromStdString(ModelIdentifier("9174"))), files::Generation::Old);
  EXPECT_EQ(files::GenerationOf(QStringLiteral("anything else")), files::Generation::New);
}

class GraphicAndFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own user store, program folder and default directory from the temporary
    // folders, and the settings file lands in that program folder.
    platform::setUserStoreFolder(store.path());
    setProgramFolder(program.path().toStdString());
    ZivaLibrary::instance().setPath(ZIVA_LIBRARY_FILE);
    copyLanguageFiles(program.path());
    settings.DefaultDirectory = dir.path().toStdString();
    settings.GLB_FileSaveSettings = program.filePath("XDQ_Term.ini").toStdString();
    // Clears a stop request and the link wait flags that an earlier test may have left, so they
    // cannot end this test's send.
    files::ClearStopToSend();
    links::waitFlags() = {};
  }
  void TearDown() override {
    // The session is closed before the members go, because the temporary folders it may use are
    // destroyed with the fixture.
    session.close();
    links::waitFlags() = {};
  }
  QTemporaryDir store, program, dir;
  CGen settings;
  links::LinkSession session;
};

TEST_F(GraphicAndFiles, ABitmapGoesToThePrinterUnderATypedShortName) {
  e2e::SimulatorProcess sim;
  ASSERT_TRUE(sim.started());
  // A TCP link to the simulator on the loopback address. The frame is ESC, then ",0", then the
  // body, then CR LF. The network check is off, so no printer number is put into the frame.
  settings.CommunicationUsed = links::kLinkTcpIp;
  settings.TcpIpAdress = "127.0.0.1";
  settings.TcpIpPortNumberClient = std::to_string(sim.port());
  settings.StartCode1 = "<ESC>";
  settings.MiddleCode1 = ",0";
  settings.MiddleCode2.clear();
  settings.EndCode1 = "<CR><LF>";
  settings.CheckNetwork = false;
  settings.cCommGeneral.iTimeOutInSeconds = 20;

  const QString bitmap = dir.filePath("company logo.bmp");
  testbmp::writeFile(bitmap.toStdString(), testbmp::bitmapFile(testbmp::pattern(37, 21)));
  ManageFile editor(settings, session, nullptr);
  SendGraphicDialog dialog(editor.sendEnvironment(), dir.path());
  // Not a 1-bit bitmap: nothing to send.
  testbmp::Form eight;
  // An 8-bit bitmap is refused by setBitmap, and the send button stays disabled.
  eight.bitsPerPixel = 8;
  testbmp::writeFile(dir.filePath("grey.bmp").toStdString(),
                     testbmp::bitmapFile(testbmp::pattern(8, 8), eight));
  EXPECT_FALSE(dialog.setBitmap(dir.filePath("grey.bmp")));
  EXPECT_FALSE(dialog.findChild<QPushButton *>("CmdSendGraphic")->isEnabled());

  ASSERT_TRUE(dialog.setBitmap(bitmap));
  // The size label of the 37 by 21 bitmap shows its width.
  EXPECT_EQ(dialog.findChild<QLabel *>("GraphicSize")->text().contains("37"), true);
  // The hyphen makes the name invalid, which disables sending.
  dialog.setGraphicName("LOGO-1");
  EXPECT_FALSE(dialog.findChild<QPushButton *>("CmdSendGraphic")->isEnabled());
  dialog.setGraphicName("LG1");
  // "LG1" is padded with seven spaces to ten characters.
  EXPECT_EQ(dialog.graphicName().padded, "LG1       ");
  qint64 last = 0, total = 0;
  // The progress signal keeps the last sent and total counts; last equal to total shows that the
  // final report covered the whole graphic.
  QObject::connect(&dialog, &SendGraphicDialog::progressChanged, [&](qint64 s, qint64 t) {
    last = s;
    total = t;
  });
  ASSERT_EQ(dialog.Send(), files::GraphicOutcome::Sent) << dialog.statusText().toStdString();
  EXPECT_GT(total, 0);
  EXPECT_EQ(last, total);
  EXPECT_TRUE(dialog.statusText().contains("LG1")) << dialog.statusText().toStdString();
  // The bar says the send is over.
  EXPECT_EQ(dialog.findChild<QProgressBar *>("GraphicProgress")->text(), Tr(4185));
  // The temporary graphic file in the program folder is gone after the send.
  EXPECT_FALSE(QFile::exists(program.filePath(files::kTempGraphicFile)));

  // The printer lists it under the short name, and nothing under a longer one.
  // The simulator serves one client at a time: the session lets go first.
  session.close();
  e2e::TerminalLink link(e2e::Link::Tcp, sim);
  ASSERT_TRUE(link.open());
  // "ZV" asks for the list of stored graphics. The expected line is S, digits, a comma and LG1,
  // with an optional CR before the LF.
  const QString listed = link.exchange("ZV");
  link.close();
  EXPECT_TRUE(QRegularExpression("S\\d+,LG1\\r?\\n").match(listed).hasMatch()) << listed.toStdString();
}

TEST_F(GraphicAndFiles, FileWindowOpensAtTheFileFolderAndTakesATypedPath) {
  // The folder holds a plain file, a hidden file, a link to a device and a link to the plain file.
  // The listing checked below keeps only A.TXT and link.txt.
  QDir(dir.path()).mkpath("labels/sub");
  const QString labels = dir.filePath("labels");
  QFile(labels + "/A.TXT").open(QIODevice::WriteOnly);
  QFile(labels + "/.hidden").open(QIODevice::WriteOnly);
  QFile::link("/dev/null", labels + "/device");
  QFile::link(labels + "/A.TXT", labels + "/link.txt");

  ManageFile editor(settings, session, nullptr);
  // Opening A.TXT makes labels the editor's file folder.
  editor.OpenFile(labels, "A.TXT");
  FrmFiles *opened = nullptr;
  // FileManagement blocks in the window's loop, so this zero-delay timer runs inside it. It finds
  // the file window as the active modal widget or as a visible top-level window, checks its
  // folder, and rejects it to end the loop. If no window is found, opened stays null and the
  // assertion below fails.
  QTimer::singleShot(0, [&] {
    opened = qobject_cast<FrmFiles *>(QApplication::activeModalWidget());
    if (!opened)
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<FrmFiles *>(w); f && f->isVisible()) opened = f;
    if (opened) {
      EXPECT_EQ(opened->folder(), QDir::cleanPath(labels));
      opened->reject();
    }
  });
  editor.FileManagement();
  ASSERT_NE(opened, nullptr);
  // The folder used last is kept for a window opened without a file.
  EXPECT_EQ(QString::fromStdString(settings.DefaultDirectory), QDir::cleanPath(labels));

  // A second file window, started at the temporary folder rather than at labels.
  FrmFiles files(editor, settings, dir.path());
  auto *list = files.findChild<QListWidget *>("File1");
  auto *path = files.findChild<QLineEdit *>("Dir1Path");
  // A typed file path shows its folder with the file chosen.
  path->setText(labels + "/A.TXT");
  // Return in the path field moves to A.TXT's folder and selects A.TXT.
  QTest::keyClick(path, Qt::Key_Return);
  EXPECT_EQ(files.folder(), QDir::cleanPath(labels));
  EXPECT_EQ(files.selectedFiles(), QStringList{"A.TXT"});
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
  EXPECT_EQ(names, (QStringList{"A.TXT", "link.txt"}));
  // A folder that is not there says so and stays where it was.
  EXPECT_FALSE(files.goTo(labels + "/nothing"));
  EXPECT_TRUE(files.findChild<QLabel *>("Dir1PathProblem")->text().contains("nothing"));
  EXPECT_EQ(files.folder(), QDir::cleanPath(labels));
  // Refresh shows a file made since.
  QFile(labels + "/B.TXT").open(QIODevice::WriteOnly);
  // Refresh picks up B.TXT and keeps the selection made before.
  files.refresh();
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(files.selectedFiles(), QStringList{"A.TXT"});
  // A relative name is taken from the current folder.
  EXPECT_TRUE(files.goTo("sub"));
  EXPECT_EQ(files.folder(), QDir::cleanPath(labels + "/sub"));
}

// The editor asks its host, never the main window's controls.
TEST_F(GraphicAndFiles, EditorTakesCodesAndSendsThroughItsHost) {
  // The host records each call. The editor's codes come only from frameCodes: the first value is
  // before1, the third middle2 and the fifth networkNumber.
  struct Host final : files::EditorHost {
    files::FrameCodes frameCodes() override { return {"<ESC>", "0", "X", "<CR>", "07"}; }
    void autoPrint() override { calls << "auto"; }
    void sendCommand(const QString &command) override { calls << command; }
    QStringList calls;
  } host;
  ManageFile editor(settings, session, &host);
  const files::FrameCodes codes = editor.sendEnvironment().codes;
  EXPECT_EQ(codes.before1, "<ESC>");
  EXPECT_EQ(codes.middle2, "X");
  EXPECT_EQ(codes.networkNumber, "07");
  // The ClearErrors action goes out as the "DZ" command through sendCommand, and the auto-print
  // button calls autoPrint. Both calls are recorded in the order they were made.
  editor.findChild<QAction *>("ClearErrors")->trigger();
  editor.findChild<QPushButton *>("ButtonAutoPrint")->click();
  EXPECT_EQ(host.calls, (QStringList{"DZ", "auto"}));
}

TEST_F(GraphicAndFiles, SaveAsWithAFullPathMakesThatTheFileFolder) {
  QDir(dir.path()).mkpath("elsewhere");
  const QString target = dir.filePath("elsewhere/NEW.CMD");
  ManageFile editor(settings, session, nullptr);
  editor.RichTextBox1()->setPlainText("ZS");
  // Runs inside the Save As dialog's loop. It types a full path into FileName and accepts. The
  // ASSERT here only leaves the lambda.
  QTimer::singleShot(0, [&] {
    QWidget *dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>("FileName")->setText(target);
    qobject_cast<QDialog *>(dialog)->accept();
  });
  editor.SaveAs();
  EXPECT_TRUE(QFile::exists(target));
  // The folder of the typed path, not the default directory, becomes the editor's folder.
  EXPECT_EQ(editor.CurrentPathOnly(), QDir::cleanPath(dir.filePath("elsewhere")));
  EXPECT_EQ(editor.CurrentFileWithoutPath(), "NEW.CMD");
  // The interpreter's folder for REM files is the editor's folder.
  EXPECT_EQ(editor.sendEnvironment().currentPathOnly, editor.CurrentPathOnly());
}

}  // namespace
}  // namespace vastrel
