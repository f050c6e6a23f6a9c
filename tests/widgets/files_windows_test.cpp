// The command file editor and the file window under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <user_store.h>

#include "files/command_text.h"
#include "files/forms/frm_files.h"
#include "files/forms/manage_file.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "settings/cgen.h"
#include "shell/dialogs.h"
#include "shell/program_folder.h"
#include "support/temp_folder.h"

namespace vastrel {
namespace {

// Stands in for every dialog while it lives, installing itself on construction and removing itself
// on destruction. It records each message as "a|b" and returns `yes` and `threeWay` as the
// answers, so a test sets these before the action that asks.
class Answers final : public Dialogs {
 public:
  Answers() { InstallDialogs(this); }
  ~Answers() override { InstallDialogs(nullptr); }
  void ShowMessage(const std::string &a, const std::string &b) override {
    shown << QString::fromStdString(a) + "|" + QString::fromStdString(b);
  }
  bool AskYesNo(const std::string &a, const std::string &b) override {
    ShowMessage(a, b);
    return yes;
  }
  int AskYesNoCancel(const std::string &a, const std::string &b) override {
    ShowMessage(a, b);
    return threeWay;
  }
  // The arguments are recorded in reverse order, b before a, unlike the other three methods.
  void MessageBox(const std::string &a, const std::string &b) override { ShowMessage(b, a); }
  QStringList shown;
  bool yes = true;
  int threeWay = 2;
};

// Builds 256 bytes holding each value from 0 to 255 once, in order, so one file covers every byte.
QByteArray allBytes() {
  QByteArray b;
  for (int i = 0; i < 256; ++i) b += char(i);
  return b;
}

// A failed open stops only this helper, through the gtest fatal assertion, and leaves the file
// unwritten while the calling test goes on.
void put(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// An unreadable or missing file reads as empty bytes.
QByteArray read(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FilesWindows : public ::testing::Test {
 protected:
  // Points the user store, program folder, default folder and settings file at this test's
  // temporary folders, and clears the stop-to-send and wait flags so nothing carries over from an
  // earlier test.
  void SetUp() override {
    platform::setUserStoreFolder(store.path());
    setProgramFolder(program.path().toStdString());
    settings.DefaultDirectory = dir.path().toStdString();
    settings.GLB_FileSaveSettings = program.filePath(kSettingsFileName).toStdString();
    files::ClearStopToSend();
    links::waitFlags() = {};
  }
  // Closes the link session before the members are destroyed, and clears the wait flags that a
  // send may have set.
  void TearDown() override {
    session.close();
    links::waitFlags() = {};
  }
  // The printer at a loopback port, each line framed as ESC, line, CR LF.
  void linkTo(quint16 port) {
    settings.CommunicationUsed = links::kLinkTcpIp;
    settings.TcpIpAdress = "127.0.0.1";
    settings.TcpIpPortNumberClient = std::to_string(port);
    settings.StartCode1 = "<ESC>";
    settings.EndCode1 = "<CR><LF>";
    settings.MiddleCode1.clear();
    settings.MiddleCode2.clear();
    settings.CheckNetwork = false;
    // Twenty seconds covers the five-second pause after the programming-mode switch and the
    // 70000-byte transfer.
    settings.cCommGeneral.iTimeOutInSeconds = 20;
  }
  template <typename T>
  T *child(QObject &o, const char *name) {
    return o.findChild<T *>(QString::fromLatin1(name));
  }

  // Declaration order matters here: `temp` must exist before `tmpdir` reads its path, and
  // `answers` is destroyed before the folders.
  QTemporaryDir store, program, dir, temp;
  // The editor puts a selection's file in the temporary folder: this test's own.
  testsupport::ScopedEnv tmpdir{"TMPDIR", temp.path().toStdString()};
  Answers answers;
  CGen settings;
  links::LinkSession session;
};

// Each case is written, opened, saved under another name and compared byte for byte; on a mismatch
// the hex of the case is printed.
TEST_F(FilesWindows, EveryByteOpensAndSavesUnchanged) {
  // Line ends must not be normalised: the cases hold CR LF lines, LF-only lines, and a lone CR
  // followed by CR LF next to 0xa0 and an escape.
  const QByteArray cases[] = {allBytes(), allBytes() + "\r\nZS\r\nZM\r\n", "one\ntwo\n", "\xa0\x1b\r\r\n"};
  ManageFile editor(settings, session, nullptr);
  for (const auto &bytes : cases) {
    put(dir.filePath("in.cmd"), bytes);
    editor.OpenFile(dir.path(), "in.cmd");
    EXPECT_FALSE(editor.fileModified());
    ASSERT_TRUE(editor.SaveTheFile(dir.filePath("out.cmd")));
    EXPECT_EQ(read(dir.filePath("out.cmd")), bytes) << bytes.toHex().constData();
    // A file that holds an escape is sent unchanged.
    EXPECT_EQ(child<QRadioButton>(editor, "FileForm(1)")->isChecked(), bytes.contains('\x1b'));
  }
}

TEST_F(FilesWindows, EditorFlagNewAndSave) {
  ManageFile editor(settings, session, nullptr);
  // A fresh editor is named NEW.TXT, and saving stays disabled until a file is opened.
  EXPECT_EQ(editor.CurrentFileWithoutPath(), "NEW.TXT");
  EXPECT_FALSE(child<QPushButton>(editor, "ButtonSaveFile")->isEnabled());
  editor.RichTextBox1()->insertPlainText("ZS");
  EXPECT_TRUE(editor.fileModified());

  // New with the change unsaved: the answer "no" keeps the text.
  answers.yes = false;
  // With unsaved text, NewFile asks first; the answer no leaves the text as it was.
  editor.NewFile();
  EXPECT_EQ(editor.RichTextBox1()->toPlainText(), "ZS");
  answers.yes = true;
  editor.NewFile();
  EXPECT_TRUE(editor.RichTextBox1()->toPlainText().isEmpty());
  EXPECT_FALSE(editor.fileModified());

  put(dir.filePath("a.cmd"), "ZS\r\n");
  editor.OpenFile(dir.path(), "a.cmd");
  EXPECT_TRUE(child<QPushButton>(editor, "ButtonSaveFile")->isEnabled());
  editor.RichTextBox1()->moveCursor(QTextCursor::End);
  // The trailing line end of the file and the inserted newline are each saved as CR LF, giving
  // "ZS\r\n\r\nZM".
  editor.RichTextBox1()->insertPlainText("\nZM");
  editor.SaveFile();
  EXPECT_FALSE(editor.fileModified());
  EXPECT_EQ(read(dir.filePath("a.cmd")), "ZS\r\n\r\nZM");

  // A folder that cannot be written: reported, still modified.
  editor.RichTextBox1()->insertPlainText("X");
  // A path under a folder that does not exist makes the save fail: one message, and the modified
  // flag stays set.
  editor.setCurrentFile(dir.filePath("no/such"), "a.cmd");
  answers.shown.clear();
  editor.SaveFile();
  EXPECT_TRUE(editor.fileModified());
  EXPECT_EQ(answers.shown.size(), 1);
}

TEST_F(FilesWindows, ControlCharacterHelperAndCharacterUnderTheCursor) {
  ManageFile editor(settings, session, nullptr);
  auto *code = child<QLineEdit>(editor, "SpecialChar");
  auto *character = child<QLineEdit>(editor, "SpecialChar1");
  // The helper starts at code 27 with that character beside it.
  EXPECT_EQ(code->text(), "27");
  EXPECT_EQ(character->text(), QString(QChar(27)));
  const struct {
    const char *typed;
    QString code, character;
  } cases[] = {{"256", "", ""}, {"0", "0", QString(QChar(0))}, {"65", "65", "A"}, {"x", "", ""}};
  for (const auto &c : cases) {
    code->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(code->text(), c.code) << c.typed;
    EXPECT_EQ(character->text(), c.character) << c.typed;
  }

  // The length 4 is needed because a char pointer alone would stop the bytes at the NUL.
  put(dir.filePath("c.cmd"), QByteArray("A\0\r\n", 4));
  editor.OpenFile(dir.path(), "c.cmd");
  auto *value = child<QLineEdit>(editor, "DecimalValue");
  const struct {
    int at;
    const char *shown;
  } at[] = {{1, "<NULL>"}, {0, "A=<65>"}, {2, "\r=<13>"}, {3, ""}};
  for (const auto &c : at) {
    QTextCursor cursor = editor.RichTextBox1()->textCursor();
    cursor.setPosition(c.at);
    editor.RichTextBox1()->setTextCursor(cursor);
    EXPECT_EQ(value->text(), QString::fromLatin1(c.shown)) << c.at;
  }
}

TEST_F(FilesWindows, FileWindowBrowsesSelectsAndDeletes) {
  for (const char *name : {"a.cmd", "b.cmd", "fw.hex", "c.cmd"}) put(dir.filePath(name), "ZS");
  ManageFile editor(settings, session, nullptr);
  FrmFiles files(editor, settings, dir.path());
  auto *list = child<QListWidget>(files, "File1");
  // The list holds all four files, the .hex one included.
  EXPECT_EQ(list->count(), 4);

  // The ".HEX" rule, letter case ignored.
  EXPECT_TRUE(child<QRadioButton>(files, "FileForm(0)")->isChecked());
  // Selecting a lowercase ".hex" file still switches the form to unchanged sending.
  files.selectFiles({"fw.hex"});
  EXPECT_TRUE(child<QRadioButton>(files, "FileForm(1)")->isChecked());

  // One question, every selected file.
  files.selectFiles({"a.cmd", "b.cmd"});
  EXPECT_EQ(files.selectedFiles().size(), 2);
  // Answering no deletes nothing; answering yes deletes both selected files after a single
  // question.
  answers.yes = false;
  files.CmdDelete_Click();
  EXPECT_EQ(list->count(), 4);
  answers.yes = true;
  answers.shown.clear();
  files.CmdDelete_Click();
  EXPECT_EQ(answers.shown.size(), 1);
  EXPECT_EQ(list->count(), 2);
  EXPECT_FALSE(QFile::exists(dir.filePath("a.cmd")));
  EXPECT_TRUE(QFile::exists(dir.filePath("c.cmd")));

  // Edit opens the file in the editor and remembers the folder.
  settings.DefaultDirectory = "/";
  files.selectFiles({"c.cmd"});
  files.CmdEdit_Click();
  EXPECT_EQ(editor.CurrentFileWithoutPath(), "c.cmd");
  EXPECT_EQ(editor.CurrentPathOnly(), QDir::cleanPath(dir.path()));
  EXPECT_EQ(QString::fromStdString(settings.DefaultDirectory), QDir::cleanPath(dir.path()));
  EXPECT_TRUE(QFile::exists(program.filePath(kSettingsFileName)));

  // A folder that does not exist falls back to the home folder.
  FrmFiles other(editor, settings, dir.filePath("absent"));
  EXPECT_EQ(other.folder(), QDir::homePath());
}

// A printer on a loopback port that keeps what it receives.
class Peer : public QObject {
 public:
  Peer() {
    server.listen(QHostAddress::LocalHost, 0);
    connect(&server, &QTcpServer::newConnection, this, [this] {
      auto *s = server.nextPendingConnection();
      connect(s, &QTcpSocket::readyRead, this, [this, s] { received += s->readAll(); });
    });
  }
  // Runs the event loop in slices of up to 50 ms for at most 30 seconds; true once at least n
  // bytes have arrived.
  bool waitReceived(qsizetype n) {
    QElapsedTimer t;
    t.start();
    while (received.size() < n && t.elapsed() < 30000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return received.size() >= n;
  }
  QTcpServer server;
  QByteArray received;
};

TEST_F(FilesWindows, FirmwareAfterProgrammingModeWithTheSendTime) {
  Peer peer;
  linkTo(peer.server.serverPort());

  QByteArray firmware;
  // 70000 bytes, more than 65536, with values char(i*13) cycling through the byte range.
  for (int i = 0; i < 70000; ++i) firmware += char(i * 13);
  put(dir.filePath("MAIN.Hex"), firmware);
  put(dir.filePath("NEXT.Hex"), "next");
  ManageFile editor(settings, session, nullptr);
  FrmFiles files(editor, settings, dir.path());
  files.selectFiles({"MAIN.Hex"});
  answers.threeWay = 2;  // yes: programming mode first
  QElapsedTimer clock;
  clock.start();
  files.CmdSendAFile_Click();
  // The pause after the switch lasted its five seconds.
  EXPECT_GE(clock.elapsed(), 4900);
  // Only the switch command is framed as ESC, text, CR LF; the firmware goes out raw, without
  // framing.
  const QByteArray expected = QByteArray(
                                  "\x1b"
                                  "CIPROG\r\n") +
                              firmware;
  ASSERT_TRUE(peer.waitReceived(expected.size()));
  EXPECT_EQ(peer.received, expected);
  // The send time reads as minutes, an apostrophe, seconds, two apostrophes and a full stop, for
  // example "0'7''.".
  EXPECT_TRUE(QRegularExpression("\\d+'\\d+''\\.$").match(files.LoadedTime()).hasMatch())
      << files.LoadedTime().toStdString();
  EXPECT_FALSE(editor.fileModified());
  // The sent file stays in the editor under its own name.
  EXPECT_EQ(editor.CurrentFileWithoutPath(), "MAIN.Hex");
  EXPECT_EQ(editor.boxBytes(editor.RichTextBox1()), firmware);

  // Cancel in the three-way question sends nothing: the next send's bytes
  // are all that arrives.
  peer.received.clear();
  // The answer 1 is cancel, so this send puts nothing on the wire.
  answers.threeWay = 1;
  files.CmdSendAFile_Click();
  files.selectFiles({"NEXT.Hex"});
  answers.threeWay = 0;  // no: without programming mode
  files.CmdSendAFile_Click();
  ASSERT_TRUE(peer.waitReceived(4));
  EXPECT_EQ(peer.received, "next");
}

TEST_F(FilesWindows, EditorSendsItsTextAndItsSelection) {
  Peer peer;
  linkTo(peer.server.serverPort());

  ManageFile editor(settings, session, nullptr);
  // setPlainText marks the editor modified, so the send first asks whether to save.
  editor.RichTextBox1()->setPlainText("ZS\nZM");
  ASSERT_TRUE(editor.fileModified());
  // Not saved, and the answer is no: nothing goes out (the next send's
  // bytes are all that arrives).
  answers.yes = false;
  editor.SendTheFile();
  answers.yes = true;
  editor.SendTheFile();
  // Each line of the text is framed on its own: ESC, ZS, CR LF, then ESC, ZM, CR LF.
  const QByteArray whole(
      "\x1b"
      "ZS\r\n\x1b"
      "ZM\r\n");
  ASSERT_TRUE(peer.waitReceived(whole.size()));
  EXPECT_EQ(peer.received, whole);
  // The temporary command file used for the send is removed afterwards.
  EXPECT_FALSE(QFile::exists(program.filePath(files::kTempCommandFile)));

  peer.received.clear();
  QTextCursor cursor = editor.RichTextBox1()->textCursor();
  // In "ZS\nZM", positions 3 to 5 select "ZM".
  cursor.setPosition(3);
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  editor.RichTextBox1()->setTextCursor(cursor);
  const auto selectionFiles = [] {
    // Counts selection files in the temporary folder, which the fixture's TMPDIR makes private to
    // this test.
    return QDir::temp().entryList({QStringLiteral("SELECTION_*.CMD")}, QDir::Files).size();
  };
  const auto before = selectionFiles();
  editor.SendSelection();
  ASSERT_TRUE(peer.waitReceived(5));
  EXPECT_EQ(peer.received, QByteArray("\x1b"
                                      "ZM\r\n"));
  // The selection went through a temporary file of its own, gone after the send.
  EXPECT_EQ(selectionFiles(), before);
  // Sending a selection leaves the editor text as it was.
  EXPECT_EQ(editor.RichTextBox1()->toPlainText(), "ZS\nZM");
}

// A character Windows-1252 lacks is neither saved nor sent: it is selected
// and named with its line; the euro sign goes out as the printer's 0x80.
TEST_F(FilesWindows, EditorRefusesACharacterWindows1252Lacks) {
  Peer peer;
  linkTo(peer.server.serverPort());

  put(dir.filePath("a.cmd"), "ZS\r\n");
  ManageFile editor(settings, session, nullptr);
  editor.OpenFile(dir.path(), "a.cmd");
  editor.RichTextBox1()->moveCursor(QTextCursor::End);
  // U+03A9 has no Windows-1252 byte.
  editor.RichTextBox1()->insertPlainText(QStringLiteral("ZP\u03A9"));
  answers.shown.clear();
  // The save is refused and the file on disk keeps its old bytes.
  EXPECT_FALSE(editor.SaveTheFile(dir.filePath("a.cmd")));
  EXPECT_EQ(read(dir.filePath("a.cmd")), "ZS\r\n");
  ASSERT_EQ(answers.shown.size(), 1);
  EXPECT_TRUE(answers.shown[0].contains(QStringLiteral("(U+03A9) has no place in Windows-1252, line 2: ") +
                                        dir.filePath("a.cmd")))
      << answers.shown[0].toStdString();
  // The refused character is left selected, so the operator sees where it is.
  EXPECT_EQ(editor.RichTextBox1()->textCursor().selectedText(), QStringLiteral("\u03A9"));

  answers.shown.clear();
  editor.SendTheFile();
  EXPECT_TRUE(answers.shown.join('\n').contains(QStringLiteral("U+03A9")))
      << answers.shown.join('\n').toStdString();
  // The same refusal for a selection that holds it.
  QTextCursor cursor = editor.RichTextBox1()->textCursor();
  cursor.setPosition(3);
  // In "ZS\nZP" plus U+03A9, positions 3 to 6 select the second line with the refused character.
  cursor.setPosition(6, QTextCursor::KeepAnchor);
  editor.RichTextBox1()->setTextCursor(cursor);
  answers.shown.clear();
  editor.SendSelection();
  EXPECT_TRUE(answers.shown.join('\n').contains(QStringLiteral("Windows-1252, line 2")))
      << answers.shown.join('\n').toStdString();

  // Mended, the text goes out: nothing of the refused sends came before it.
  editor.RichTextBox1()->setPlainText(QStringLiteral("ZP\u20AC"));
  editor.SendTheFile();
  // The euro sign U+20AC goes out as Windows-1252 byte 0x80, framed like any other line.
  const QByteArray sent("\x1bZP\x80\r\n");
  ASSERT_TRUE(peer.waitReceived(sent.size()));
  EXPECT_EQ(peer.received, sent);
}

}  // namespace
}  // namespace vastrel
