// The operator's windows under the offscreen platform: Enter in a field
// never sends, messages read whole and name their object, status texts
// never push a window off the screen, the folder list shows only folders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <user_store.h>

#include "files/forms/frm_files.h"
#include "files/forms/manage_file.h"
#include "files/forms/preview_pane.h"
#include "files/forms/save_as.h"
#include "files/forms/send_graphic.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "settings/cgen.h"
#include "shell/code_page.h"
#include "shell/dialogs.h"
#include "shell/forms/form1.h"
#include "shell/forms/remark.h"
#include "shell/forms/status_label.h"
#include "shell/language_texts.h"
#include "shell/program_folder.h"
#include "shell/send_path.h"
#include "shell/ziva_library.h"
#include "support/bitmap_files.h"
#include "support/temp_folder.h"

namespace vastrel {
namespace {

QString sourceRoot() {
  QDir dir(QStringLiteral(ZIVA_TEST_DATA_DIR));
  for (int up = 0; up < 4 && !QDir(dir.filePath("terminal/lang")).exists(); ++up)
    dir.setPath(QDir::cleanPath(dir.filePath("..")));
  return dir.path();
}

void put(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray read(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A printer on a loopback port that counts connections and keeps the bytes;
// with `closeAtOnce` it hangs up on the first bytes, else it answers `reply`.
class Peer : public QObject {
 public:
  explicit Peer(bool closeAtOnce = false, const QByteArray &reply = {}) {
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, [this, closeAtOnce, reply] {
      auto *s = server.nextPendingConnection();
      ++connections;
      connect(s, &QTcpSocket::readyRead, this, [this, s, closeAtOnce, reply] {
        received += s->readAll();
        if (closeAtOnce)
          s->abort();
        else if (!reply.isEmpty())
          s->write(reply);
      });
    });
  }
  // Lets the events run a while: anything sent by mistake has arrived.
  void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  QTcpServer server;
  QByteArray received;
  int connections = 0;
};

class Answers final : public Dialogs {
 public:
  Answers() { InstallDialogs(this); }
  ~Answers() override { InstallDialogs(nullptr); }
  void ShowMessage(const std::string &a, const std::string &b) override {
    shown << QString::fromLocal8Bit(a.c_str()) + "|" + QString::fromLocal8Bit(b.c_str());
  }
  bool AskYesNo(const std::string &a, const std::string &b) override {
    ShowMessage(a, b);
    return true;
  }
  int AskYesNoCancel(const std::string &a, const std::string &b) override {
    ShowMessage(a, b);
    return 0;  // no: without programming mode
  }
  void MessageBox(const std::string &a, const std::string &b) override { ShowMessage(b, a); }
  QStringList shown;
};

class OperatorWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setUserStoreFolder(store.path());
    setProgramFolder(program.path().toStdString());
    ZivaLibrary::instance().setPath(ZIVA_LIBRARY_FILE);
    const QDir lang(sourceRoot() + "/terminal/lang");
    for (const auto &f : lang.entryList({"*.ini", "*.lng"}, QDir::Files))
      QFile::copy(lang.filePath(f), program.filePath(f));
    Language().Reset();
    settings.DefaultDirectory = dir.path().toStdString();
    settings.GLB_FileSaveSettings = program.filePath(kSettingsFileName).toStdString();
    files::ClearStopToSend();
    links::waitFlags() = {};
  }
  void TearDown() override {
    session.close();
    links::waitFlags() = {};
  }
  void linkTo(quint16 port) {
    settings.CommunicationUsed = links::kLinkTcpIp;
    settings.TcpIpAdress = "127.0.0.1";
    settings.TcpIpPortNumberClient = std::to_string(port);
    settings.StartCode1 = "<ESC>";
    settings.EndCode1 = "<CR><LF>";
    settings.MiddleCode1.clear();
    settings.MiddleCode2.clear();
    settings.CheckNetwork = false;
    settings.cCommGeneral.iTimeOutInSeconds = 20;
  }
  template <typename T>
  static T *child(QObject &o, const char *name) {
    return o.findChild<T *>(QString::fromLatin1(name));
  }
  // Types `text` into `field` of the shown window and presses Enter.
  static void enterIn(QWidget &window, QLineEdit *field, const QString &text) {
    ASSERT_NE(field, nullptr);
    window.show();
    window.activateWindow();
    field->setFocus();
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
  }

  QTemporaryDir store, program, dir, temp;
  testsupport::ScopedEnv tmpdir{"TMPDIR", temp.path().toStdString()};
  Answers answers;
  CGen settings;
  links::LinkSession session;
};

// Enter in every field of the file window, the graphic window and the
// save-as window: the field acts, nothing reaches the printer, nothing is
// written.
TEST_F(OperatorWindows, EnterInAFieldSendsNothing) {
  Peer peer;
  linkTo(peer.server.serverPort());
  QDir(dir.path()).mkdir("labels");
  const QString labels = dir.filePath("labels");
  testbmp::writeFile((labels + "/LOGO.BMP").toStdString(), testbmp::bitmapFile(testbmp::pattern(16, 8)));
  put(labels + "/FORMAT.CMD", "ZS\r\nZM\r\n");
  ManageFile editor(settings, session, nullptr);

  FrmFiles files(editor, settings, dir.path());
  auto *path = child<QLineEdit>(files, "Dir1Path");
  for (const char *name : {"/LOGO.BMP", "/FORMAT.CMD"}) {
    enterIn(files, path, labels + name);
    // The field went to the file, and no further.
    EXPECT_EQ(files.folder(), QDir::cleanPath(labels));
    EXPECT_EQ(files.selectedFiles(), QStringList{QString::fromLatin1(name + 1)});
    auto *list = child<QListWidget>(files, "File1");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
  }
  enterIn(files, path, labels);
  EXPECT_TRUE(files.isVisible());

  SendGraphicDialog graphic(editor.sendEnvironment(), labels);
  enterIn(graphic, child<QLineEdit>(graphic, "GraphicFile"), labels + "/LOGO.BMP");
  enterIn(graphic, child<QLineEdit>(graphic, "GraphicName"), "LOGO");
  EXPECT_TRUE(graphic.isVisible());
  EXPECT_TRUE(child<QPushButton>(graphic, "CmdSendGraphic")->isEnabled());

  put(labels + "/KEEP.TXT", "kept");
  SaveAsDialog saveAs(labels, "KEEP.TXT");
  enterIn(saveAs, child<QLineEdit>(saveAs, "FileName"), "KEEP.TXT");
  EXPECT_TRUE(saveAs.isVisible());
  EXPECT_EQ(saveAs.result(), 0);
  // A folder's name goes there; a new name is saved at once.
  enterIn(saveAs, child<QLineEdit>(saveAs, "FileName"), "..");
  EXPECT_EQ(saveAs.folder(), QDir::cleanPath(dir.path()));
  EXPECT_EQ(saveAs.result(), 0);
  enterIn(saveAs, child<QLineEdit>(saveAs, "FileName"), "NEW.TXT");
  EXPECT_EQ(saveAs.result(), int(QDialog::Accepted));
  EXPECT_EQ(read(labels + "/KEEP.TXT"), "kept");

  // The main window: Enter sends from the command field only.
  Peer printer(false, "OK\n");
  Form1 main;
  main.Load();
  // One frame per send: this printer answers no error list.
  child<QCheckBox>(main, "CheckErrors")->setChecked(false);
  main.GlobalSettings.CommunicationUsed = links::kLinkTcpIp;
  main.GlobalSettings.TcpIpAdress = "127.0.0.1";
  main.GlobalSettings.TcpIpPortNumberClient = std::to_string(printer.server.serverPort());
  for (const char *field :
       {"CommandBefore1", "CommandMiddle1", "CommandMiddle2", "CommandAfter1", "FullFileName"}) {
    auto *edit = child<QLineEdit>(main, field);
    enterIn(main, edit, edit->text());
  }
  printer.settle();
  EXPECT_EQ(printer.connections, 0);
  enterIn(main, child<QLineEdit>(main, "CommandToSend"), "ZS");
  EXPECT_EQ(printer.connections, 1);
  EXPECT_TRUE(printer.received.endsWith("ZS\r\n")) << printer.received.toStdString();

  peer.settle();
  EXPECT_EQ(peer.connections, 0);
  EXPECT_EQ(peer.received, QByteArray());
  EXPECT_TRUE(answers.shown.isEmpty()) << answers.shown.join('\n').toStdString();

  // The Send button still sends.
  files.selectFiles({"FORMAT.CMD"});
  child<QPushButton>(files, "CmdSendAFile")->click();
  QTest::qWaitFor([&] { return peer.received.size() >= 1; }, 10000);
  EXPECT_FALSE(peer.received.isEmpty());
}

// 400 characters with long numbers: broken between words, never inside a
// number, and the message window fits the screen.
TEST_F(OperatorWindows, LongMessageWrapsBetweenWordsAndFits) {
  QString text;
  for (int i = 0; text.size() < 400; ++i)
    text += QStringLiteral("The link stopped taking data (%1 of %2 bytes) acknowledged. ")
                .arg(14724 + i)
                .arg(8206952);
  Remark remark;
  remark.Prepare(Remark::Mode::Message, QStringLiteral("Not sent whole"), text);
  const QString shown = child<QLabel>(remark, "Remark2")->text();
  ASSERT_GT(shown.count('\n'), 2);
  for (const QString &line : shown.split('\n')) EXPECT_LE(line.size(), 100) << line.toStdString();
  // Every word on one line: the text comes back with the breaks as blanks.
  EXPECT_EQ(QString(shown).replace('\n', ' ').trimmed(), text.trimmed());
  remark.show();
  const QRect room = remark.screen()->availableGeometry();
  EXPECT_LE(remark.frameGeometry().width(), room.width());
  EXPECT_LE(remark.frameGeometry().height(), room.height());
}

// A failed send of a file deep in long folder names: the window keeps its
// size on the small offscreen screen, its end message elided with the whole
// text at hand, and the progress bar says how far it got.
TEST_F(OperatorWindows, FileWindowStaysOnTheScreenAfterAFailedSend) {
  Peer peer(true);
  linkTo(peer.server.serverPort());
  QString deep = dir.path();
  for (int i = 0; i < 6; ++i) {
    deep += "/" + QString(40, QChar('a' + i));
    QDir().mkpath(deep);
  }
  QByteArray firmware(4 * 1024 * 1024, 'x');
  put(deep + "/MAIN.HEX", firmware);
  ManageFile editor(settings, session, nullptr);
  FrmFiles files(editor, settings, deep);
  files.show();
  const QRect room = files.screen()->availableGeometry();
  ASSERT_LE(files.frameGeometry().width(), room.width());
  files.selectFiles({"MAIN.HEX"});
  files.CmdSendAFile_Click();
  QApplication::processEvents();
  auto *end = child<StatusLabel>(files, "LoadedTime");
  ASSERT_NE(end, nullptr);
  EXPECT_FALSE(end->text().isEmpty());
  EXPECT_LE(files.frameGeometry().width(), room.width());
  EXPECT_LE(files.minimumSizeHint().width(), room.width());
  EXPECT_LE(files.sizeHint().width(), room.width());
  // The whole text stays: elided on the screen when it is longer.
  if (end->fontMetrics().horizontalAdvance(end->text()) > end->width())
    EXPECT_NE(end->shownText(), end->text());
  auto *bar = child<QProgressBar>(files, "SendProgress");
  EXPECT_EQ(bar->text(), Tr(4187).arg(bar->value() * 100 / bar->maximum())) << bar->text().toStdString();

  // Sent whole: the bar says so.
  session.close();
  Peer good;
  linkTo(good.server.serverPort());
  put(deep + "/SMALL.HEX", "small");
  ManageFile editor2(settings, session, nullptr);
  FrmFiles files2(editor2, settings, deep);
  files2.selectFiles({"SMALL.HEX"});
  files2.CmdSendAFile_Click();
  auto *bar2 = child<QProgressBar>(files2, "SendProgress");
  EXPECT_EQ(bar2->text(), Tr(4185));
  EXPECT_EQ(bar2->value(), bar2->maximum());
  EXPECT_EQ(good.received, "small");
}

// Folders that can be opened, and nothing else.
TEST_F(OperatorWindows, FolderListHidesDeviceLinksAndHiddenFolders) {
  QDir(dir.path()).mkdir("real");
  QDir(dir.path()).mkdir(".hidden");
  ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("null")));
  ASSERT_TRUE(QFile::link(dir.filePath("real"), dir.filePath("to-real")));
  FolderList list;
  list.setFolder(dir.path());
  QStringList names;
  for (int i = 0; i < list.count(); ++i) names << list.item(i)->text().trimmed();
  EXPECT_TRUE(names.contains("real"));
  EXPECT_TRUE(names.contains("to-real"));
  EXPECT_FALSE(names.contains("null")) << names.join(',').toStdString();
  EXPECT_FALSE(names.contains(".hidden")) << names.join(',').toStdString();
}

// Each message names its object: the reply file that could not be written,
// the empty file of a preview; a new file starts with the default form.
TEST_F(OperatorWindows, MessagesNameTheirObject) {
  const QString replyFile = dir.filePath("no/such/folder/Print.txt");
  EXPECT_FALSE(WriteReplyFile(replyFile, QStringLiteral("OK")));
  ASSERT_EQ(answers.shown.size(), 1);
  EXPECT_TRUE(answers.shown[0].contains(replyFile)) << answers.shown[0].toStdString();

  ManageFile editor(settings, session, nullptr);
  put(dir.filePath("esc.cmd"), "\x1bZS\r\n");
  editor.OpenFile(dir.path(), "esc.cmd");
  EXPECT_TRUE(child<QRadioButton>(editor, "FileForm(1)")->isChecked());
  editor.NewFile();
  EXPECT_TRUE(child<QRadioButton>(editor, "FileForm(0)")->isChecked());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.preview()->pending(); }, 10000));
  editor.preview()->render({});
  EXPECT_EQ(editor.preview()->errorText(), Tr(4150) + QLatin1Char(' ') + Tr(4188));
  EXPECT_TRUE(editor.preview()->errorText().endsWith(QLatin1String("the file is empty")));
}

}  // namespace
}  // namespace vastrel
