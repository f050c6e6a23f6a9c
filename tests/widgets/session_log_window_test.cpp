// The operator's view of a session against the printer simulator over TCP:
// the session log, its hex toggle, the command history, the error check, the
// templates that are not sent, a refused long command, the message window
// that fits the screen and a language change that reaches the editor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <signal.h>

#include <fstream>

#include <user_store.h>

#include "e2e/simulator_support.h"
#include "files/command_text.h"
#include "files/forms/manage_file.h"
#include "shell/dialogs.h"
#include "shell/forms/form1.h"
#include "shell/forms/remark.h"
#include "shell/forms/session_log_view.h"
#include "shell/language_texts.h"
#include "shell/main_module.h"
#include "shell/program_folder.h"
#include "shell/session_log.h"
#include "shell/ziva_library.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vastrel {

namespace {

class Recorded final : public Dialogs {
 public:
  void ShowMessage(const std::string &a, const std::string &b) override { shown.push_back(a + "|" + b); }
  bool AskYesNo(const std::string &, const std::string &) override { return false; }
  int AskYesNoCancel(const std::string &, const std::string &) override { return 0; }
  void MessageBox(const std::string &a, const std::string &b) override { shown.push_back(a + "|" + b); }
  std::vector<std::string> shown;
};

std::string repoRoot() {
  QDir dir(QStringLiteral(ZIVA_TEST_DATA_DIR));
  for (int up = 0; up < 4 && !QDir(dir.filePath("terminal/lang")).exists(); ++up)
    dir.setPath(QDir::cleanPath(dir.filePath("..")));
  return dir.path().toStdString();
}

class OperatorView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.started());
    previousFolder_ = ProgramFolder();
    setProgramFolder(dir_.path().toStdString());
    platform::setUserStoreFolder(store_.path());
    InstallDialogs(&dialogs);
    MainModule() = {};
    ZivaLibrary::instance().setPath(ZIVA_LIBRARY_FILE);
    Language().Reset();
    const QDir lang(QString::fromStdString(repoRoot() + "/terminal/lang"));
    for (const auto &f : lang.entryList({"*.ini", "*.lng"}, QDir::Files))
      QFile::copy(lang.filePath(f), dir_.filePath(f));
    std::ofstream(dir_.filePath("XDQ_Term.ini").toStdString(), std::ios::binary)
        << "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n127.0.0.1\r\n"
        << "[TcpIpPortNumberClient]\r\n"
        << sim.port() << "\r\n[CheckNetwork]\r\nFalse\r\n[TimeOutInSeconds]\r\n30\r\n";
    window = std::make_unique<Form1>();
    window->Load();
    window->resize(1100, 760);
    window->show();
  }
  void TearDown() override {
    window.reset();
    InstallDialogs(nullptr);
    setProgramFolder(previousFolder_);
    Language().Reset();
  }
  template <class T = QWidget>
  T *child(const char *name) {
    return window->findChild<T *>(QString::fromLatin1(name));
  }
  void send(const QString &body) {
    child<QLineEdit>("CommandToSend")->setText(body);
    child<QAbstractButton>("CmdSend")->click();
  }
  QString cell(int row, int column) {
    SessionLog &log = window->sessionLog();
    return log.data(log.index(row, column), Qt::DisplayRole).toString();
  }

  e2e::SimulatorProcess sim;
  QTemporaryDir dir_;
  QTemporaryDir store_;
  std::string previousFolder_;
  Recorded dialogs;
  std::unique_ptr<Form1> window;
};

TEST_F(OperatorView, FiveCommandsLeaveFiveEntriesWithHexAndHistory) {
  child<QCheckBox>("CheckErrors")->setChecked(false);
  const QString bodies[] = {"ZS", "ZF", "ZI", "ZE", "ZV"};
  for (const QString &b : bodies) send(b);
  SessionLog &log = window->sessionLog();
  ASSERT_EQ(log.count(), 5);
  const QString link = QStringLiteral("TCP/IP 127.0.0.1:%1").arg(sim.port());
  for (int i = 0; i < 5; ++i) {
    const LogEntry &e = log.at(i);
    EXPECT_EQ(e.sent, "\x1b,0" + bodies[i].toLatin1() + "\r\n");
    EXPECT_TRUE(e.reply.endsWith("OK\n")) << e.reply.toStdString();
    EXPECT_EQ(e.end, ExchangeEnd::Complete);
    EXPECT_EQ(cell(i, SessionLog::ColPrinter), link);
    EXPECT_EQ(cell(i, SessionLog::ColSent), "<ESC>,0" + bodies[i] + "<CR><LF>");
    // A long reply's cell is cut; its tokens show all the same.
    EXPECT_TRUE(cell(i, SessionLog::ColReply).contains("<LF>"));
    // Nobody asked the printer whether it took the command.
    EXPECT_EQ(cell(i, SessionLog::ColResult), "reply received, not checked");
    if (i) EXPECT_LE(log.at(i - 1).time, e.time);
  }
  EXPECT_TRUE(child<QLabel>("WaitStatus")->text().contains("reply received, not checked"));
  // The summary line shows this reply's size, not an earlier one.
  EXPECT_TRUE(child<QLineEdit>("InfoSize")->text().startsWith(QString::number(log.at(4).reply.size())));

  child<QCheckBox>("CheckLogHex")->setChecked(true);
  EXPECT_EQ(cell(0, SessionLog::ColSent), "1B 2C 30 5A 53 0D 0A");
  child<QCheckBox>("CheckLogHex")->setChecked(false);
  EXPECT_EQ(cell(0, SessionLog::ColSent), "<ESC>,0ZS<CR><LF>");

  auto *field = child<QLineEdit>("CommandToSend");
  field->setText("draft");
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Up);
  EXPECT_EQ(field->text(), "ZV");
  QTest::keyClick(field, Qt::Key_Up);
  EXPECT_EQ(field->text(), "ZE");
  QTest::keyClick(field, Qt::Key_Down);
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(field->text(), "draft");

  // Append to the stored file: one plain line per entry.
  const QString file = dir_.filePath("session.log");
  platform::SaveSetting(platform::applicationTitle(), SessionLogView::kStoreSection,
                        SessionLogView::kStoreKey, file);
  window->sessionLogView()->appendToFile();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().count("\r\n"), 5);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(OperatorView, EachCommandIsBlamedOnlyForTheErrorsItAdded) {
  // On without a stored choice.
  ASSERT_TRUE(child<QCheckBox>("CheckErrors")->isChecked());
  SessionLog &log = window->sessionLog();
  auto severity = [&](int row) {
    return log.data(log.index(row, SessionLog::ColResult), SessionLog::SeverityRole).toInt();
  };
  // "Q" outside a format is a command the printer refuses. The list is read
  // before it (nothing read it yet) and after it.
  send("QQ");
  ASSERT_EQ(log.count(), 3);
  EXPECT_TRUE(log.at(0).errorCheck);
  EXPECT_EQ(log.at(1).sent, "\x1b,0QQ\r\n");
  EXPECT_EQ(log.at(2).sent, "\x1b,0ZZ\r\n");
  EXPECT_TRUE(log.at(2).errorCheck);
  const QString result = cell(1, SessionLog::ColResult);
  EXPECT_TRUE(result.contains("1034 unknown command")) << result.toStdString();
  EXPECT_EQ(severity(1), int(SessionLog::Severity::Failed));
  EXPECT_EQ(severity(2), int(SessionLog::Severity::Failed));
  EXPECT_TRUE(child<QLabel>("WaitStatus")->text().contains("1034"))
      << child<QLabel>("WaitStatus")->text().toStdString();
  // The reply display keeps the command's own reply, not the check's.
  EXPECT_FALSE(child<QPlainTextEdit>("Label1")->toPlainText().contains("Z1034"));

  // The next good command is not blamed for the error still in the list;
  // the last reading is current, so only the check follows it.
  send("ZS");
  ASSERT_EQ(log.count(), 5);
  EXPECT_EQ(log.at(3).sent, "\x1b,0ZS\r\n");
  EXPECT_FALSE(cell(3, SessionLog::ColResult).contains("1034"))
      << cell(3, SessionLog::ColResult).toStdString();
  EXPECT_EQ(severity(3), int(SessionLog::Severity::Fine));
  EXPECT_EQ(severity(4), int(SessionLog::Severity::Fine));
  EXPECT_TRUE(cell(4, SessionLog::ColResult).contains("1034"));  // the reading itself names the list

  // Fifteen more refusals fill the list with 1034: each is still told.
  for (int i = 0; i < 15; ++i) send("QQ");
  ASSERT_EQ(log.count(), 35);
  EXPECT_EQ(severity(33), int(SessionLog::Severity::Failed));
  // A list full of one number reads the same after one more: that cannot be told.
  send("QQ");
  ASSERT_EQ(log.count(), 37);
  EXPECT_TRUE(cell(35, SessionLog::ColResult).contains("could not tell"))
      << cell(35, SessionLog::ColResult).toStdString();
  EXPECT_EQ(severity(35), int(SessionLog::Severity::Doubtful));

  // Asked for directly, the error request's numbers carry their meaning too.
  child<QCheckBox>("CheckErrors")->setChecked(false);
  send("ZZ");
  ASSERT_EQ(log.count(), 38);
  EXPECT_TRUE(cell(37, SessionLog::ColResult).contains("1034 unknown command"));
  // Without the check a refused command is not called "OK".
  send("QQ");
  ASSERT_EQ(log.count(), 39);
  EXPECT_EQ(cell(38, SessionLog::ColResult), "reply received, not checked");

  // Checked again after an unchecked command: the list is read before the
  // next one, so the unchecked refusal is not blamed on it.
  child<QCheckBox>("CheckErrors")->setChecked(true);
  send("DZ");
  send("ZS");
  ASSERT_EQ(log.count(), 44);
  EXPECT_EQ(log.at(39).sent, "\x1b,0ZZ\r\n");
  EXPECT_EQ(log.at(40).sent, "\x1b,0DZ\r\n");
  EXPECT_EQ(severity(40), int(SessionLog::Severity::Fine));
  EXPECT_EQ(cell(42, SessionLog::ColResult), "OK \u2014 0 no error");
}

// A printer that sends no "OK": the silence after its last data ends each
// reply, the error list's too, and the check still tells refusals apart.
TEST_F(OperatorView, TheErrorCheckReadsAPrinterWithoutOk) {
  e2e::SimulatorProcess quiet({"--no-ok"});
  ASSERT_TRUE(quiet.started());
  std::ofstream(dir_.filePath("XDQ_Term.ini").toStdString(), std::ios::binary)
      << "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n127.0.0.1\r\n"
      << "[TcpIpPortNumberClient]\r\n"
      << quiet.port() << "\r\n[CheckNetwork]\r\nFalse\r\n[TimeOutInSeconds]\r\n1\r\n";
  window->LoadAllSettings();
  SessionLog &log = window->sessionLog();
  send("QQ");
  send("ZS");
  ASSERT_EQ(log.count(), 5);
  EXPECT_TRUE(cell(1, SessionLog::ColResult).contains("1034 unknown command"))
      << cell(1, SessionLog::ColResult).toStdString();
  EXPECT_EQ(log.data(log.index(1, SessionLog::ColResult), SessionLog::SeverityRole).toInt(),
            int(SessionLog::Severity::Failed));
  EXPECT_TRUE(log.at(3).reply.startsWith("\x1bS"));
  EXPECT_FALSE(cell(3, SessionLog::ColResult).contains("1034"))
      << cell(3, SessionLog::ColResult).toStdString();
  EXPECT_TRUE(cell(3, SessionLog::ColResult).contains("0 no error"))
      << cell(3, SessionLog::ColResult).toStdString();
}

TEST_F(OperatorView, EachWaitSaysHowItEnded) {
  // A printer that never sends "OK": the wait ends by time-out or by a stop.
  e2e::SimulatorProcess quiet({"--no-ok"});
  ASSERT_TRUE(quiet.started());
  auto pointAt = [this](quint16 port, int timeout) {
    std::ofstream(dir_.filePath("XDQ_Term.ini").toStdString(), std::ios::binary)
        << "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n127.0.0.1\r\n"
        << "[TcpIpPortNumberClient]\r\n"
        << port << "\r\n[CheckNetwork]\r\nFalse\r\n[TimeOutInSeconds]\r\n"
        << timeout << "\r\n";
    window->LoadAllSettings();
  };
  SessionLog &log = window->sessionLog();
  child<QCheckBox>("CheckErrors")->setChecked(false);
  pointAt(quiet.port(), 1);
  send("ZS");
  ASSERT_EQ(log.count(), 1);
  EXPECT_EQ(log.at(0).end, ExchangeEnd::TimedOut);
  EXPECT_TRUE(log.at(0).reply.startsWith("\x1bS"));  // what came is kept
  EXPECT_EQ(cell(0, SessionLog::ColResult), "time-out after 1 s");

  // The operator stops a long wait.
  pointAt(quiet.port(), 60);
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [this] {
    if (child("MsgWait")->isVisible() && child<QLabel>("WaitStatus")->text().contains("s left"))
      child<QAbstractButton>("MsgWait")->click();
  });
  stopper.start(20);
  send("ZS");
  stopper.stop();
  ASSERT_EQ(log.count(), 2);
  EXPECT_EQ(log.at(1).end, ExchangeEnd::Stopped);
  EXPECT_EQ(cell(1, SessionLog::ColResult), "stopped");

  // Nobody listens any more: a link error in the link's own words.
  const quint16 gone = quiet.port();
  quiet.stop(SIGTERM);
  pointAt(gone, 2);
  send("ZS");
  ASSERT_EQ(log.count(), 3);
  EXPECT_EQ(log.at(2).end, ExchangeEnd::LinkError);
  EXPECT_FALSE(log.at(2).detail.isEmpty());
  EXPECT_EQ(log.data(log.index(2, SessionLog::ColResult), SessionLog::SeverityRole).toInt(),
            int(SessionLog::Severity::Failed));
}

TEST_F(OperatorView, PlaceholderButtonFillsAndDoesNotSend) {
  child<QCheckBox>("CheckErrors")->setChecked(false);
  child<QCheckBox>("SendDirectly")->setChecked(true);
  child<QAbstractButton>("CommandReq1Form")->click();
  auto *field = child<QLineEdit>("CommandToSend");
  EXPECT_EQ(field->text(), "ZF<Name>");
  EXPECT_EQ(field->selectedText(), "<Name>");
  EXPECT_EQ(window->sessionLog().count(), 0);
  // Typing replaces the placeholder; then it goes.
  QTest::keyClicks(field, "LABEL1");
  EXPECT_EQ(field->text(), "ZFLABEL1");
  child<QAbstractButton>("CommandReqStatus")->click();
  ASSERT_EQ(window->sessionLog().count(), 1);
  EXPECT_EQ(window->sessionLog().at(0).sent, "\x1b,0ZS\r\n");
}

TEST_F(OperatorView, CommandOverTheLimitIsRefusedWhole) {
  const QString body(int(kMaxCommandBytes), QLatin1Char('A'));
  child<QLineEdit>("CommandToSend")->setText(body);
  EXPECT_EQ(child<QLineEdit>("CommandToSend")->text().size(), body.size());  // not cut by the field
  child<QAbstractButton>("CmdSend")->click();
  ASSERT_EQ(window->sessionLog().count(), 1);
  EXPECT_EQ(window->sessionLog().at(0).end, ExchangeEnd::Refused);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_NE(dialogs.shown[0].find(std::to_string(kMaxCommandBytes + 5)), std::string::npos)
      << dialogs.shown[0];
  EXPECT_FALSE(sim.log().contains("AAAA"));
}

TEST_F(OperatorView, LongMessageStaysWithinTheScreen) {
  QStringList lines;
  for (int i = 0; i < 400; ++i) lines << QStringLiteral("line %1 ").arg(i) + QString(300, QLatin1Char('x'));
  const QString text = lines.join('\n');
  Remark box(window.get());
  box.Prepare(Remark::Mode::Message, "Cannot write the file", text);
  box.show();
  EXPECT_LE(box.height(), 1024);
  EXPECT_LE(box.width(), 1280);
  auto *details = box.findChild<QPushButton *>("CmdShowDetails");
  ASSERT_TRUE(details && details->isVisible());
  details->click();
  EXPECT_LE(box.height(), 1024);
  EXPECT_TRUE(box.findChild<QPlainTextEdit *>("TextDetails")->toPlainText().contains("line 399 "));
  // A short message has nothing behind a details button.
  Remark small(window.get());
  small.Prepare(Remark::Mode::Message, "Error", "short");
  small.show();
  EXPECT_FALSE(small.findChild<QPushButton *>("CmdShowDetails")->isVisible());
}

// A file sent from the editor is one row of the log: the file and its
// form, what was delivered, and the refused line with its meaning.
TEST_F(OperatorView, AFileSendIsOneRowOfTheLog) {
  child<QCheckBox>("CheckErrors")->setChecked(true);
  ConnectCommandFiles(*window);
  emit window->manageFileRequested();
  auto *editor = window->findChild<ManageFile *>();
  ASSERT_NE(editor, nullptr);
  // Written as the guide writes command files: each line after the device digit.
  editor->RichTextBox1()->setPlainText("0ZS\n0QQ\n0ZS\n");
  EXPECT_EQ(
      editor->SendAFileTo_({}, {}, QString::fromLatin1(files::kFormInterpreted), editor->RichTextBox1()),
      files::SendOutcome::Sent);
  SessionLog &log = window->sessionLog();
  ASSERT_EQ(log.count(), 1);
  // The editor's text goes out through a temporary copy; the row names the
  // file the editor shows, not that copy.
  EXPECT_TRUE(cell(0, SessionLog::ColSent).contains("NEW.TXT (interpreted)"))
      << cell(0, SessionLog::ColSent).toStdString();
  const QString result = cell(0, SessionLog::ColResult);
  EXPECT_TRUE(result.contains("3 lines delivered, 2 acknowledged without error, 1 refused"))
      << result.toStdString();
  EXPECT_TRUE(result.contains("1034 unknown command")) << result.toStdString();
  EXPECT_EQ(log.data(log.index(0, SessionLog::ColResult), SessionLog::SeverityRole).toInt(),
            int(SessionLog::Severity::Failed));

  // So for an opened file.
  QTemporaryDir folder;
  QFile named(folder.filePath("LINE3.TXT"));
  ASSERT_TRUE(named.open(QIODevice::WriteOnly));
  named.write("0ZS\r\n");
  named.close();
  editor->OpenFile(folder.path(), "LINE3.TXT");
  editor->SendAFileTo_({}, {}, QString::fromLatin1(files::kFormInterpreted), editor->RichTextBox1());
  ASSERT_EQ(log.count(), 2);
  EXPECT_TRUE(cell(1, SessionLog::ColSent).contains("LINE3.TXT (interpreted)"))
      << cell(1, SessionLog::ColSent).toStdString();
  editor->close();
}

TEST_F(OperatorView, LanguageChangeRecaptionsAnOpenEditor) {
  ConnectCommandFiles(*window);
  emit window->manageFileRequested();
  auto *editor = window->findChild<ManageFile *>();
  ASSERT_NE(editor, nullptr);
  auto *newFile = editor->findChild<QAbstractButton *>("ButtonNewFile");
  ASSERT_NE(newFile, nullptr);
  EXPECT_EQ(newFile->text(), "&New");
  ZivaLibrary::instance().LanguageSetSection(Language().listFile(), "Deutsch");
  Language().Reset();
  window->ApplyCaptions();
  EXPECT_EQ(newFile->text(), "&Neu");
  EXPECT_EQ(child<QAbstractButton>("CmdSend")->text(), "&Senden");
  EXPECT_EQ(window->sessionLog().headerData(SessionLog::ColReply, Qt::Horizontal, Qt::DisplayRole),
            "Antwort");
  editor->close();
}

}  // namespace
}  // namespace vastrel
