// The settings dialog and the loop test window on the main window, under
// the offscreen platform, with the shipped language files and the library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>

#include <fstream>
#include <functional>

#include <platform/serial.h>
#include <platform/profile.h>
#include <user_store.h>

#include "link/link_session.h"
#include "looptest/forms/form_loop.h"
#include "settings/forms/comm_settings_dialog.h"
#include "shell/code_page.h"
#include "shell/dialogs.h"
#include "shell/forms/form1.h"
#include "shell/session_log.h"
#include "shell/language_texts.h"
#include "shell/program_folder.h"
#include "shell/ziva_library.h"

namespace vastrel {
namespace {

// Records message and box texts as "line1|line2". Questions are answered no (or 0) and are not
// recorded.
class Messages final : public Dialogs {
 public:
  void ShowMessage(const std::string &a, const std::string &b) override { shown.push_back(a + "|" + b); }
  bool AskYesNo(const std::string &, const std::string &) override { return false; }
  int AskYesNoCancel(const std::string &, const std::string &) override { return 0; }
  void MessageBox(const std::string &a, const std::string &b) override { shown.push_back(a + "|" + b); }
  std::vector<std::string> shown;
};

// Returns the file's bytes unchanged; a file that cannot be opened gives an empty string.
std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Calls `step` on every pass of the event loop until it returns true; for
// code that runs while a modal dialog or the loop test holds the stack.
[[nodiscard]] std::unique_ptr<QTimer> whileRunning(std::function<bool()> step) {
  // The timer fires every 10 ms inside whatever event loop is running, including a modal dialog's
  // own loop.
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(10);
  QTimer *t = timer.get();
  // The timer stops itself once step succeeds, so isActive() afterwards tells whether the script
  // reached its end. The returned unique_ptr owns the timer; dropping it would delete the timer
  // before it ever fires.
  QObject::connect(t, &QTimer::timeout, [t, step] {
    if (step()) t->stop();
  });
  timer->start();
  return timer;
}

// Brings the tab page holding `w` to the front, so that clicks reach it.
void showPageOf(QWidget *w) {
  // For w and each of its ancestors, the inner loop finds the nearest tab widget above it and
  // makes that ancestor current if it is one of its pages. The break stops at that nearest tab
  // widget, so pages nested in tabs inside tabs are each brought forward.
  for (QWidget *page = w; page; page = page->parentWidget())
    for (QWidget *up = page->parentWidget(); up; up = up->parentWidget())
      if (auto *tabs = qobject_cast<QTabWidget *>(up)) {
        if (tabs->indexOf(page) >= 0) tabs->setCurrentWidget(page);
        break;
      }
}

// Each test gets an empty program folder and user store, the serial-port file inside that folder,
// the real library, and the shipped language files copied in.
class SettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved so TearDown can give the previous program folder back.
    previous_ = ProgramFolder();
    setProgramFolder(dir_.path().toStdString());
    platform::setUserStoreFolder(store_.path());
    platform::setSerialPortsFile(file("Vastrel.ini"));
    // Removed again in TearDown, before messages is destroyed with the fixture.
    InstallDialogs(&messages);
    ZivaLibrary::instance().setPath(ZIVA_LIBRARY_FILE);
    Language().Reset();
    // Climbs at most four levels up from ZIVA_TEST_DATA_DIR to find terminal/lang; if it is not
    // found, nothing is copied.
    QDir dir(QStringLiteral(ZIVA_TEST_DATA_DIR));
    for (int up = 0; up < 4 && !QDir(dir.filePath("terminal/lang")).exists(); ++up)
      dir.setPath(QDir::cleanPath(dir.filePath("..")));
    const QDir lang(dir.filePath("terminal/lang"));
    for (const auto &f : lang.entryList({"*.ini", "*.lng"}, QDir::Files))
      QFile::copy(lang.filePath(f), QString::fromStdString(file(f.toStdString())));
  }
  void TearDown() override {
    InstallDialogs(nullptr);
    platform::setSerialPortsFile({});
    setProgramFolder(previous_);
    Language().Reset();
  }
  // Builds a path inside the scratch program folder, where the dialog reads and writes its ini
  // files.
  std::string file(const std::string &name) const { return dir_.path().toStdString() + "/" + name; }
  template <class T>
  static T *child(QWidget &w, const char *name) {
    // Looks the widget up by object name; a name that is absent gives null.
    return w.findChild<T *>(QString::fromLatin1(name));
  }
  // Clicks the single list item with exactly this text, at its centre, so the dialog reacts as it
  // would to a user's click. The test fails if there are zero or several matches.
  static void clickModel(CommSettings &d, const char *model) {
    auto *list = child<QListWidget>(d, "ListAllPrinters");
    showPageOf(list);
    const auto items = list->findItems(QString::fromLatin1(model), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
  }

  Messages messages;

 private:
  QTemporaryDir dir_;
  QTemporaryDir store_;
  std::string previous_;
};

// Showing the stored model selects it but keeps the stored middle code 7. Clicking a model, even
// the one already selected, applies that model's framing.
TEST_F(SettingsDialog, ModelClicksSetTheFraming) {
  CGen g;
  g.DeviceName = "ZL_218M";
  g.MiddleCode2 = "7";
  CommSettings d(g);
  d.show();
  // Showing the stored model keeps the stored framing.
  EXPECT_EQ(child<QListWidget>(d, "ListAllPrinters")->currentItem()->text(), QStringLiteral("ZL_218M"));
  EXPECT_EQ(child<QLineEdit>(d, "MiddleCode2")->text(), QStringLiteral("7"));
  // Clicking ZL_218M turns the network box on and sets the middle codes to "," and "0", replacing
  // the stored 7.
  clickModel(d, "ZL_218M");
  EXPECT_TRUE(child<QCheckBox>(d, "CheckNetwork")->isChecked());
  EXPECT_EQ(child<QLineEdit>(d, "MiddleCode1")->text(), QStringLiteral(","));
  EXPECT_EQ(child<QLineEdit>(d, "MiddleCode2")->text(), QStringLiteral("0"));
  // Other Printer clears the network box and both middle codes, and gives <ESC> as start and
  // <CR><LF> as end.
  clickModel(d, "Other Printer");
  EXPECT_FALSE(child<QCheckBox>(d, "CheckNetwork")->isChecked());
  EXPECT_EQ(child<QLineEdit>(d, "MiddleCode1")->text(), QString());
  EXPECT_EQ(child<QLineEdit>(d, "MiddleCode2")->text(), QString());
  EXPECT_EQ(child<QLineEdit>(d, "StartCode1")->text(), QStringLiteral("<ESC>"));
  EXPECT_EQ(child<QLineEdit>(d, "EndCode1")->text(), QStringLiteral("<CR><LF>"));
  // A model chosen with the keyboard frames the commands the same way.
  auto *list = child<QListWidget>(d, "ListAllPrinters");
  list->setFocus();
  // A row changed from code or by key, with no click, applies the framing too: row 0 turns the
  // network box on, and End reaches Other Printer as the last row.
  list->setCurrentRow(0);
  EXPECT_TRUE(child<QCheckBox>(d, "CheckNetwork")->isChecked());
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Other Printer"));
  EXPECT_FALSE(child<QCheckBox>(d, "CheckNetwork")->isChecked());
  EXPECT_EQ(child<QLineEdit>(d, "MiddleCode2")->text(), QString());
  // The network box alone sets the first middle code.
  showPageOf(child<QCheckBox>(d, "CheckNetwork"));
  // Ticking and unticking the box changes only MiddleCode1, between "," and empty.
  QTest::mouseClick(child<QCheckBox>(d, "CheckNetwork"), Qt::LeftButton);
  EXPECT_EQ(child<QLineEdit>(d, "MiddleCode1")->text(), QStringLiteral(","));
  QTest::mouseClick(child<QCheckBox>(d, "CheckNetwork"), Qt::LeftButton);
  EXPECT_EQ(child<QLineEdit>(d, "MiddleCode1")->text(), QString());
}

// A default CGen chooses serial, so only the serial frame is enabled until the TCP/IP option is
// clicked. The title and the list counts come from the shipped language files and the dialog's own
// lists.
TEST_F(SettingsDialog, LinkChoiceEnablesItsFrame) {
  CGen g;
  CommSettings d(g);
  d.show();
  EXPECT_TRUE(child<QWidget>(d, "FrameSerial")->isEnabled());
  EXPECT_FALSE(child<QWidget>(d, "FrameTcpIp")->isEnabled());
  QTest::mouseClick(child<QRadioButton>(d, "OptionCommunication(1)"), Qt::LeftButton);
  EXPECT_FALSE(child<QWidget>(d, "FrameSerial")->isEnabled());
  EXPECT_TRUE(child<QWidget>(d, "FrameTcpIp")->isEnabled());
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Communication settings"));
  EXPECT_EQ(child<QListWidget>(d, "ListLanguages")->count(), 3);
  EXPECT_EQ(child<QListWidget>(d, "ListLanguages")->currentItem()->text(), QStringLiteral("English"));
  EXPECT_EQ(child<QComboBox>(d, "PortlNumber")->count(), 19);
  EXPECT_EQ(child<QComboBox>(d, "ListSpeed")->count(), 11);
}

// A name that is not in the list selects no item. OK keeps the name and writes it under
// [PrinterVersion], and the dialog need not be shown for this.
TEST_F(SettingsDialog, UnknownModelKeepsItsNameThroughOk) {
  CGen g;
  g.DeviceName = "ZL_SOMETHING";
  CommSettings d(g);
  EXPECT_TRUE(child<QListWidget>(d, "ListAllPrinters")->selectedItems().isEmpty());
  child<QPushButton>(d, "cmdOK")->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(g.DeviceName, "ZL_SOMETHING");
  EXPECT_NE(readAll(file("XDQ_Term.ini")).find("[PrinterVersion]\r\nZL_SOMETHING\r\n"), std::string::npos);
}

TEST_F(SettingsDialog, CancelChangesNothing) {
  Form1 main;
  // Wires the main window to open the settings dialog, which CallSettings then runs modally.
  ConnectCommSettings(main);
  main.Load();
  const std::string before = readAll(file("XDQ_Term.ini"));
  const std::string settings = main.GlobalSettings.SettingsText();
  // CallSettings blocks in the modal dialog's loop, so the changes are scripted beforehand and the
  // timer applies them once the dialog is the active modal widget.
  const auto script = whileRunning([&] {
    auto *d = qobject_cast<CommSettings *>(QApplication::activeModalWidget());
    if (!d) return false;
    QTest::mouseClick(child<QRadioButton>(*d, "OptionCommunication(1)"), Qt::LeftButton);
    clickModel(*d, "Other Printer");
    child<QLineEdit>(*d, "TextTimeoutInSeconds")->setText("99");
    child<QListWidget>(*d, "ListLanguages")->setCurrentRow(2);
    child<QPushButton>(*d, "cmdCancel")->click();
    return true;
  });
  // After Cancel, none of the changes made above may reach the settings file, the settings text or
  // the chosen language, and no message may appear.
  main.CallSettings();
  EXPECT_EQ(readAll(file("XDQ_Term.ini")), before);
  EXPECT_EQ(main.GlobalSettings.SettingsText(), settings);
  EXPECT_EQ(Language().section(), "English");
  EXPECT_TRUE(messages.shown.empty());
  // A stopped timer shows that the script did reach the Cancel click.
  EXPECT_FALSE(script->isActive());
}

TEST_F(SettingsDialog, TcpIpChosenSavesAndTheNextExchangeUsesIt) {
  QTcpServer printer;
  // Port 0 lets the system pick a free port, which is read back with serverPort().
  ASSERT_TRUE(printer.listen(QHostAddress::LocalHost, 0));
  QByteArray got;
  // Gathers whatever any connection sends, so the bytes the link sends can be compared.
  QObject::connect(&printer, &QTcpServer::newConnection, [&] {
    QTcpSocket *peer = printer.nextPendingConnection();
    QObject::connect(peer, &QTcpSocket::readyRead, [&got, peer] { got += peer->readAll(); });
  });
  Form1 main;
  ConnectCommSettings(main);
  main.Load();
  const auto script = whileRunning([&] {
    auto *d = qobject_cast<CommSettings *>(QApplication::activeModalWidget());
    if (!d) return false;
    QTest::mouseClick(child<QRadioButton>(*d, "OptionCommunication(1)"), Qt::LeftButton);
    child<QLineEdit>(*d, "TextTcpIpAdress")->setText("127.0.0.1");
    child<QLineEdit>(*d, "TextTcpIpPortNumber")->setText(QString::number(printer.serverPort()));
    child<QPushButton>(*d, "cmdOK")->click();
    return true;
  });
  main.CallSettings();
  // TCP/IP is saved as 1000 under [CommunicationUsed] and in the loaded settings.
  EXPECT_NE(readAll(file("XDQ_Term.ini")).find("[CommunicationUsed]\r\n1000\r\n"), std::string::npos);
  EXPECT_EQ(main.GlobalSettings.cComm.GlobTypeCommunication, 1000);
  // The main window's session follows the new settings.
  links::LinkSession &session = main.linkSession();
  EXPECT_EQ(session.settings().choice, links::kLinkTcpIp);
  links::PrinterLink &link = session.link();
  EXPECT_EQ(link.address(), QStringLiteral("127.0.0.1:%1").arg(printer.serverPort()));
  // The link opens to the address typed in the dialog, with no further call to setSettings.
  ASSERT_FALSE(link.open({}));
  EXPECT_FALSE(link.send("ZS\r\n", {}).failure);
  // qWaitFor runs the event loop so the server's readyRead handler can collect the bytes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return got == "ZS\r\n"; }, 20000));
  // Closes the link while the server still exists.
  session.close();
}

// Timeouts "eight", "0" and "40000" are refused with text 4330, and ports "70000" and "port" with
// text 4331. The dialog then stays open with result 0, shows one message made of the text and the
// typed value, focuses the field with all its text selected, leaves the CGen as it was and writes
// no file.
TEST_F(SettingsDialog, NumbersThatDoNotFitAreRefusedAtTheirField) {
  const struct {
    const char *field, *text;
    int message;
  } cases[] = {
      {"TextTimeoutInSeconds", "eight", 4330}, {"TextTimeoutInSeconds", "0", 4330},
      {"TextTimeoutInSeconds", "40000", 4330}, {"TextTcpIpPortNumber", "70000", 4331},
      {"TextTcpIpPortNumber", "port", 4331},
  };
  for (const auto &c : cases) {
    CGen g;
    const std::string settings = g.SettingsText();
    CommSettings d(g);
    d.show();
    messages.shown.clear();
    // The port field sits in the TCP/IP frame, which is disabled until that option is chosen.
    if (c.message == 4331)
      QTest::mouseClick(child<QRadioButton>(d, "OptionCommunication(1)"), Qt::LeftButton);
    auto *field = child<QLineEdit>(d, c.field);
    field->setText(QString::fromLatin1(c.text));
    child<QPushButton>(d, "cmdOK")->click();
    EXPECT_EQ(d.result(), 0) << c.text;
    EXPECT_TRUE(d.isVisible()) << c.text;
    ASSERT_EQ(messages.shown.size(), 1u) << c.text;
    EXPECT_EQ(messages.shown[0], GetLanguageText(c.message) + "|" + c.text);
    EXPECT_EQ(d.focusWidget(), field) << c.text;
    EXPECT_EQ(field->selectedText(), QString::fromLatin1(c.text));
    EXPECT_EQ(g.SettingsText(), settings) << c.text;
    EXPECT_FALSE(FileExists(file("XDQ_Term.ini")));
  }
}

// Characters that Windows-1252 holds are stored as its bytes: the euro sign as 0x80 and the double
// dagger as 0x87. The file gets those bytes, and a new dialog shows the characters as they were
// typed.
TEST_F(SettingsDialog, CodesAreKeptAsWindows1252AndACharacterItLacksIsRefused) {
  {
    CGen g;
    CommSettings d(g);
    child<QLineEdit>(d, "StartCode1")->setText(QStringLiteral("\u20AC<ESC>"));
    child<QLineEdit>(d, "EndCode1")->setText(QStringLiteral("\u2021<CR><LF>"));
    child<QPushButton>(d, "cmdOK")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(g.StartCode1, "\x80<ESC>");
    EXPECT_EQ(g.EndCode1, "\x87<CR><LF>");
    EXPECT_NE(readAll(file("XDQ_Term.ini")).find("[StartCode1]\r\n\x80<ESC>\r\n"), std::string::npos);
    // Shown again as typed.
    CommSettings again(g);
    EXPECT_EQ(child<QLineEdit>(again, "StartCode1")->text(), QStringLiteral("\u20AC<ESC>"));
    EXPECT_EQ(child<QLineEdit>(again, "EndCode1")->text(), QStringLiteral("\u2021<CR><LF>"));
  }
  // Deleting the file written above lets the checks below prove that a refused OK writes nothing.
  QFile::remove(QString::fromStdString(file("XDQ_Term.ini")));
  for (const char *name : {"StartCode1", "MiddleCode1", "EndCode1", "TextTcpIpAdress"}) {
    CGen g;
    const std::string settings = g.SettingsText();
    CommSettings d(g);
    d.show();
    messages.shown.clear();
    if (name == std::string("TextTcpIpAdress"))
      QTest::mouseClick(child<QRadioButton>(d, "OptionCommunication(1)"), Qt::LeftButton);
    auto *field = child<QLineEdit>(d, name);
    // Omega has no byte in Windows-1252, so each of the four fields refuses it with a message that
    // names U+03A9 and keeps the focus on the field.
    field->setText(QStringLiteral("A\u03A9"));
    child<QPushButton>(d, "cmdOK")->click();
    EXPECT_EQ(d.result(), 0) << name;
    ASSERT_EQ(messages.shown.size(), 1u) << name;
    EXPECT_NE(messages.shown[0].find("(U+03A9) has no place in Windows-1252"), std::string::npos)
        << messages.shown[0];
    EXPECT_EQ(d.focusWidget(), field) << name;
    EXPECT_EQ(g.SettingsText(), settings) << name;
    EXPECT_FALSE(FileExists(file("XDQ_Term.ini"))) << name;
  }
}

TEST_F(SettingsDialog, LanguageChangeReappliesTheMainCaptions) {
  Form1 main;
  ConnectCommSettings(main);
  main.Load();
  EXPECT_EQ(child<QPushButton>(main, "CmdSend")->text(), QStringLiteral("&Send"));
  // An exchange's end in the status line (a command too long, refused).
  child<QLineEdit>(main, "CommandToSend")->setText(QString(100000, 'Z'));
  main.CmdSend_Click();
  ASSERT_EQ(main.sessionLog().count(), 1);
  auto *status = child<QLabel>(main, "WaitStatus");
  const QString english = status->text();
  // The status line shows text 5219 filled with the logged result.
  EXPECT_EQ(english, Tr(5219).arg(main.sessionLog().resultText(main.sessionLog().at(0))));
  const auto script = whileRunning([&] {
    auto *d = qobject_cast<CommSettings *>(QApplication::activeModalWidget());
    if (!d) return false;
    auto *list = child<QListWidget>(*d, "ListLanguages");
    // Picking Deutsch and pressing OK must re-apply the main window's captions and the status line
    // in German.
    list->setCurrentItem(list->findItems("Deutsch", Qt::MatchExactly).value(0));
    child<QPushButton>(*d, "cmdOK")->click();
    return true;
  });
  main.CallSettings();
  EXPECT_EQ(Language().section(), "Deutsch");
  EXPECT_EQ(child<QPushButton>(main, "CmdSend")->text(), QStringLiteral("&Senden"));
  // "Last exchange: ..." follows the language too.
  EXPECT_NE(status->text(), english);
  EXPECT_EQ(status->text(), Tr(5219).arg(main.sessionLog().resultText(main.sessionLog().at(0))));
  // The choice is the library's: a new start reads it from the list file.
  Language().Reset();
  EXPECT_EQ(GetLanguageText(1406), "&Senden");
}

TEST_F(SettingsDialog, RegistersTheTerminalInTheLabelSoftware) {
  std::ofstream(file("cs.ini"), std::ios::binary) << "[tools]\r\n";
  CGen g;
  CommSettings d(g);
  // Adds an entry starting "2=widget_tests ...," to the existing cs.ini, and reports this in at
  // least one message.
  child<QPushButton>(d, "CmdSetCS")->click();
  EXPECT_NE(readAll(file("cs.ini")).find("2=widget_tests ...,"), std::string::npos)
      << readAll(file("cs.ini"));
  EXPECT_FALSE(messages.shown.empty());
}

TEST_F(SettingsDialog, ChosenDeviceIsRecordedForItsPort) {
  CGen g;
  CommSettings d(g);
  // Index 4 is port 5: NumPort becomes "5", and the device offered by default is /dev/ttyS4.
  child<QComboBox>(d, "PortlNumber")->setCurrentIndex(4);
  auto *device = child<QComboBox>(d, "SerialDevice");
  EXPECT_EQ(device->currentText(), QStringLiteral("/dev/ttyS4"));
  // A typed device path is recorded for port 5 in the [SerialPorts] file set up in SetUp.
  device->setEditText(QString::fromStdString(file("printer-pty")));
  child<QPushButton>(d, "cmdOK")->click();
  EXPECT_EQ(g.NumPort, "5");
  EXPECT_EQ(platform::serialDeviceForPort(5), file("printer-pty"));
  EXPECT_NE(readAll(file("Vastrel.ini")).find("[SerialPorts]"), std::string::npos);
  // An unchanged device writes nothing.
  CommSettings again(g);
  EXPECT_EQ(child<QComboBox>(again, "SerialDevice")->currentText(),
            QString::fromStdString(file("printer-pty")));
  const std::string before = readAll(file("Vastrel.ini"));
  // OK with the same device leaves Vastrel.ini byte for byte as it was.
  child<QPushButton>(again, "cmdOK")->click();
  EXPECT_EQ(readAll(file("Vastrel.ini")), before);
}

TEST_F(SettingsDialog, LoopTestTakesTheMainConnectionAndGivesItBack) {
  QTcpServer printer;
  ASSERT_TRUE(printer.listen(QHostAddress::LocalHost, 0));
  QList<QTcpSocket *> peers;
  QObject::connect(&printer, &QTcpServer::newConnection, [&] { peers << printer.nextPendingConnection(); });
  // True once the server side of connection i has become unconnected, that is, once the program
  // has closed it.
  auto closedByUs = [&](int i) {
    return peers.size() > i && peers[i]->state() == QAbstractSocket::UnconnectedState;
  };
  // Written before Load so the main window starts with TCP/IP to this server.
  std::ofstream(file("XDQ_Term.ini"), std::ios::binary)
      << "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n127.0.0.1\r\n[TcpIpPortNumberClient]\r\n"
      << printer.serverPort() << "\r\n";
  // Stores "ZS" as the loop command, which the loop window must show when it opens.
  platform::SaveSetting(platform::applicationTitle(), "DirizUrevu", "TextCommandToSend", "ZS");
  Form1 main;
  main.Load();
  links::LinkSession &session = main.linkSession();
  session.setSettings(links::LinkSettingsOf(main.GlobalSettings));
  // This open makes connection 0, the main window's own.
  ASSERT_FALSE(session.link().open({}));

  bool sawLoop = false;
  // The script waits for the visible loop window, for connection 0 to be closed, for a second
  // connection to arrive and for the link to be open again. Only then does it check the window and
  // press Exit.
  const auto script = whileRunning([&] {
    auto *loop = main.findChild<FormLoop *>();
    if (!loop || !loop->isVisible()) return false;
    auto *command = child<QPlainTextEdit>(*loop, "TextCommandToSend");
    EXPECT_EQ(command->toPlainText(), QStringLiteral("ZS"));
    // The main window's connection went before the test's own came.
    if (!closedByUs(0) || peers.size() < 2 || !session.link().isOpen()) return false;
    sawLoop = true;
    EXPECT_EQ(loop->windowTitle(), QStringLiteral("Loop test"));
    EXPECT_TRUE(child<QWidget>(*loop, "FrameSockType")->isVisible());
    // Nothing else runs on the link meanwhile.
    EXPECT_TRUE(session.busy());
    child<QPushButton>(*loop, "ButtonExit")->click();
    return true;
  });
  OpenLoopTest(main);
  EXPECT_TRUE(sawLoop);
  EXPECT_FALSE(session.busy());
  // After Exit the session is free again, and the loop test's own connection (1) is closed.
  EXPECT_TRUE(QTest::qWaitFor([&] { return closedByUs(1); }, 20000));
  // The next use opens the program's link again.
  EXPECT_FALSE(session.link().open({}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return peers.size() == 3; }, 20000));
  session.close();
  // Removes the stored loop command, so later tests do not start with it.
  platform::DeleteSetting(platform::applicationTitle(), "DirizUrevu");
}

TEST_F(SettingsDialog, LoopTestIsRefusedAloudWhileTheLinkIsBusy) {
  Form1 main;
  main.Load();
  // send holds the session's activity until the test ends, keeping the link busy for the whole
  // test.
  const auto send = main.linkSession().begin(QStringLiteral("waiting for the reply to ZS"));
  ASSERT_TRUE(send);
  // While the link is busy, no loop window is made; the status bar and one Refused log entry carry
  // the activity text followed by " - Esc stops it".
  OpenLoopTest(main);
  EXPECT_EQ(main.findChild<FormLoop *>(), nullptr);
  EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("waiting for the reply to ZS - Esc stops it"));
  // The session log keeps the refusal with the same words.
  ASSERT_EQ(main.sessionLog().count(), 1);
  EXPECT_EQ(main.sessionLog().at(0).end, ExchangeEnd::Refused);
  EXPECT_EQ(main.sessionLog().at(0).detail, QStringLiteral("waiting for the reply to ZS - Esc stops it"));
}

TEST_F(SettingsDialog, EnterInTheLoopCommandSendsShiftEnterBreaksTheLine) {
  CGen g;
  links::LinkSession session;
  // With this default CGen and false, the socket-type frame is hidden, unlike the TCP/IP case
  // above.
  FormLoop loop(g, session, false);
  loop.show();
  EXPECT_FALSE(child<QWidget>(loop, "FrameSockType")->isVisible());
  auto *command = child<QPlainTextEdit>(loop, "TextCommandToSend");
  command->setFocus();
  QTest::keyClicks(command, "Z");
  // Shift+Return adds a line break and sends nothing, so no command is stored yet.
  QTest::keyClick(command, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(command, "S");
  EXPECT_EQ(command->toPlainText(), QStringLiteral("Z\nS"));
  EXPECT_EQ(LoadLoopCommand(), QString());
  // Plain Return sends, and the command is stored with its line break.
  QTest::keyClick(command, Qt::Key_Return);
  // Sending stores the command, as typed.
  EXPECT_EQ(LoadLoopCommand(), QStringLiteral("Z\nS"));
  EXPECT_EQ(child<QPushButton>(loop, "ButtonLoop")->text(), Tr(503));
}

TEST_F(SettingsDialog, LoopDisplayTakesPiecesInBatches) {
  CGen g;
  links::LinkSession session;
  FormLoop loop(g, session, false);
  loop.show();
  auto *data = child<QPlainTextEdit>(loop, "LabelData");
  int updates = 0;
  // Counts document changes so the test can show that the 500 pieces arrive in the display in one
  // update.
  QObject::connect(data->document(), &QTextDocument::contentsChanged, [&] { ++updates; });
  QString all;
  for (int i = 0; i < 500; ++i) {
    const QString piece = QStringLiteral("piece %1;").arg(i);
    all += piece;
    loop.appendData(piece);
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return data->toPlainText() == all; }, 20000));
  EXPECT_EQ(updates, 1);
  loop.appendData(QStringLiteral("+"));
  // dataText() includes pieces not yet on screen, so the newest "+" is already part of it.
  EXPECT_EQ(loop.dataText(), all + "+");  // what is pending is shown first
  // The text to save is the bytes as received, CR kept.
  loop.appendData(QStringLiteral("a\rb\r\n"));
  // Carriage returns are kept in the saved text exactly as received.
  EXPECT_EQ(loop.dataText(), all + "+a\rb\r\n");
  loop.clearData();
  EXPECT_EQ(loop.dataText(), QString());
}

}  // namespace
}  // namespace vastrel
