// The main window sends to a printer on a pseudo-terminal: the reply, its
// summary, the stop of the wait, the stored fields and the command buttons.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QStatusBar>
#include <QTimer>

#include <fstream>
#include <sstream>

#include <user_store.h>

#include "link/link_globals.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/dialogs.h"
#include "shell/forms/form1.h"
#include "shell/language_texts.h"
#include "shell/main_module.h"
#include "shell/program_folder.h"
#include "shell/ziva_library.h"
#include "terminal/link_test_support.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vastrel {
namespace {

constexpr int kPort = 7;
const std::string ESC(1, '\x1b');

class Silent final : public Dialogs {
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

std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class SendFromWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFolder_ = ProgramFolder();
    setProgramFolder(folder());
    platform::setUserStoreFolder(store_.path());
    InstallDialogs(&dialogs);
    MainModule() = {};
    ZivaLibrary::instance().setPath(ZIVA_LIBRARY_FILE);
    Language().Reset();
    const QDir lang(QString::fromStdString(repoRoot() + "/terminal/lang"));
    for (const auto &f : lang.entryList({"*.ini", "*.lng"}, QDir::Files))
      QFile::copy(lang.filePath(f), QString::fromStdString(file(f.toStdString())));
    ports.map(kPort, printer.device());
    settings(false);
  }
  void TearDown() override {
    InstallDialogs(nullptr);
    setProgramFolder(previousFolder_);
    Language().Reset();
    platform::DeleteSetting(platform::applicationTitle(), "DirizUrevu");
    links::setGlobWaitClicked(false);
  }
  // Serial link on the printer's pty, no network addressing, plus `more`.
  void settings(bool network) {
    std::ofstream(file("XDQ_Term.ini"), std::ios::binary)
        << "[CommunicationUsed]\r\n1001\r\n[CurrentPort]\r\n"
        << kPort << "\r\n[CheckNetwork]\r\n"
        << (network ? "True" : "False") << "\r\n[TimeOutInSeconds]\r\n30\r\n";
  }
  std::string folder() const { return dir_.path().toStdString(); }
  std::string file(const std::string &name) const { return folder() + "/" + name; }
  template <class T = QWidget>
  T *child(const char *name) {
    return window->findChild<T *>(QString::fromLatin1(name));
  }
  void open() {
    window = std::make_unique<Form1>();
    window->Load();
    // These printers answer what the tests say, and no error list.
    child<QCheckBox>("CheckErrors")->setChecked(false);
    window->resize(1000, 700);
    window->show();
  }
  // A button on a tab not shown cannot take a mouse click; click() is the same action.
  void click(const char *name) { child<QAbstractButton>(name)->click(); }
  void type(const char *field, const QString &text) { child<QLineEdit>(field)->setText(text); }

  QTemporaryDir dir_;
  QTemporaryDir store_;
  std::string previousFolder_;
  Silent dialogs;
  linktest::PortMap ports;
  linktest::PtyPrinter printer;
  std::unique_ptr<Form1> window;
};

TEST_F(SendFromWindow, ReplyAndSummaryShownAndFieldsStored) {
  open();
  const std::string frame = ESC + ",0ZS\r\n";
  printer.run({{frame.size(), 0, "STA"}, {frame.size(), 150, "TUS\r\nOK\n"}});
  type("CommandToSend", "ZS");
  click("CmdSend");
  EXPECT_EQ(printer.received(), frame);
  EXPECT_EQ(child<QPlainTextEdit>("Label1")->toPlainText(), "STATUS\nOK\n");
  EXPECT_EQ(child<QLineEdit>("InfoSize")->text(), "11 characters, 2 LF");
  EXPECT_FALSE(child("MsgWait")->isVisible());
  const QString app = platform::applicationTitle();
  struct Stored {
    const char *key, *value;
  } stored[] = {{"CommandBefore1", "<ESC>"},
                {"CommandMiddle1", ","},
                {"CommandMiddle2", "0"},
                {"CommandToSend", "ZS"},
                {"CommandAfter1", "<CR><LF>"}};
  for (const auto &s : stored)
    EXPECT_EQ(platform::GetSetting(app, "DirizUrevu", s.key, "absent"), s.value) << s.key;
  EXPECT_TRUE(dialogs.shown.empty());

  // The next reply replaces the shown one; the display file gets it whole.
  printer.run({{2 * frame.size(), 0, "A\n\nB OK\n"}});
  click("CmdSend");
  EXPECT_EQ(child<QPlainTextEdit>("Label1")->toPlainText(), "A\n\nB OK\n");
  EXPECT_EQ(child<QLineEdit>("InfoSize")->text(), "8 characters, 3 LF");
  type("FullFileName", QString::fromStdString(file("reply.txt")));
  click("SendToFile");
  EXPECT_EQ(readAll(file("reply.txt")), "A\n\nB OK\n\r\n");

  // A file that cannot be created is told with text 400; no name, nothing.
  type("FullFileName", QString::fromStdString(file("no-such-folder/reply.txt")));
  click("SendToFile");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_NE(dialogs.shown[0].find("Cannot open the file"), std::string::npos) << dialogs.shown[0];
  type("FullFileName", "");
  click("SendToFile");
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

// The euro sign typed in the command and in the start code goes out as
// Windows-1252 byte 0x80; a character the code page lacks is refused.
TEST_F(SendFromWindow, TextGoesOutAsWindows1252) {
  open();
  const std::string frame = ESC + "\x80,0ZS\x80\r\n";
  printer.run({{frame.size(), 0, "OK\n"}});
  type("CommandBefore1", QString::fromUtf8("<ESC>\u20AC"));
  type("CommandToSend", QString::fromUtf8("ZS\u20AC"));
  click("CmdSend");
  EXPECT_EQ(printer.received(), frame);
  EXPECT_TRUE(dialogs.shown.empty());

  type("CommandToSend", QString::fromUtf8("ZS\u03A9"));
  click("CmdSend");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_NE(dialogs.shown[0].find("U+03A9"), std::string::npos) << dialogs.shown[0];
  EXPECT_EQ(printer.received(), frame);
}

TEST_F(SendFromWindow, MsgWaitStopsTheWait) {
  open();
  const std::string frame = ESC + ",0ZS\r\n";
  printer.run({{frame.size(), 0, "partial"}});
  // Stop once the piece is on screen: the printer never completes it.
  QTimer poll;
  poll.setInterval(20);
  QString note;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (child<QPlainTextEdit>("Label1")->toPlainText() == "partial") {
      poll.stop();
      // A second send while the first waits does not start, and says why.
      click("CmdSend");
      note = window->statusBar()->currentMessage();
      click("MsgWait");
    }
  });
  poll.start();
  type("CommandToSend", "ZS");
  QElapsedTimer clock;
  clock.start();
  click("CmdSend");
  EXPECT_LT(clock.elapsed(), 25000);
  EXPECT_TRUE(links::waitFlags().GlobWaitClicked);
  EXPECT_EQ(child<QLineEdit>("InfoSize")->text(), "7 characters, 0 LF");
  EXPECT_FALSE(child("MsgWait")->isVisible());
  EXPECT_EQ(printer.received(), frame);
  EXPECT_EQ(note, "waiting for the reply to ZS - Esc stops it");
}

TEST_F(SendFromWindow, MsgWaitAlsoStopsAWaitThroughTheLinkFront) {
  open();
  const std::string frame = ESC + ",0ZS\r\n";
  printer.run({{frame.size(), 0, "partial"}});
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (printer.received().size() >= frame.size() && child("MsgWait")->isVisible()) {
      poll.stop();
      QTimer::singleShot(200, [&] { click("MsgWait"); });
    }
  });
  poll.start();
  child<QCheckBox>("CheckDirectToFile")->setChecked(true);
  type("FullFileName", "");
  type("CommandToSend", "ZS");
  QElapsedTimer clock;
  clock.start();
  click("CmdSend");
  EXPECT_LT(clock.elapsed(), 25000);
  EXPECT_EQ(child<QLineEdit>("InfoSize")->text(), "7 characters 0LF");
  // The stop ended this wait only: later waits of the front are not cancelled.
  EXPECT_FALSE(links::WaitCancelled());
}

TEST_F(SendFromWindow, ButtonFamiliesFillAndSend) {
  open();
  child<QCheckBox>("SendDirectly")->setChecked(true);
  // The engineer code opens the engineer commands.
  type("PasswordEngineer", "417263");
  struct Case {
    const char *button;
    bool request;
    const char *before;  // CommandToSend before the click
    const char *field;   // after it
    const char *sent;    // body sent, "" = nothing
    const char *reply;
  } cases[] = {
      // Family C in the example form sends the field as it stood.
      {"CommandErrorDel", false, "ZT", "ZT", "ZT", ""},
      {"CommandErrorDel", true, "ZT", "DZ", "DZ", "OK\n"},
      // Family B fills the field and never sends.
      {"CommandActiveForm", true, "ZT", "S<Name>", "", ""},
      {"CommandDelFonts", false, "ZT", "DA", "", ""},
      // The trailing blank goes out.
      {"CmdSysUpMod", true, "", "ZXSYSUPMOD ", "ZXSYSUPMOD ", "OK\n"},
      {"CommandReqMem", false, "", "M2048,1024", "M2048,1024", ""},
      {"AutoPrint", false, "", "GP", "GP", ""},
  };
  std::string expected;
  for (const auto &c : cases) {
    (c.request ? child<QRadioButton>("OptionCommand(0)") : child<QRadioButton>("OptionCommand(1)"))
        ->setChecked(true);
    type("CommandToSend", c.before);
    const std::string frame = ESC + ",0" + c.sent + "\r\n";
    if (*c.sent) {
      expected += frame;
      if (*c.reply) printer.run({{expected.size(), 0, c.reply}});
    }
    click(c.button);
    EXPECT_EQ(child<QLineEdit>("CommandToSend")->text(), c.field) << c.button;
    ASSERT_TRUE(printer.waitReceived(expected.size())) << c.button;
  }
  // Only the sends above reached the printer, in order.
  child<QRadioButton>("OptionCommand(1)")->setChecked(true);
  click("CommandReqStatus");
  expected += ESC + ",0ZS\r\n";
  ASSERT_TRUE(printer.waitReceived(expected.size()));
  EXPECT_EQ(printer.received(), expected);
}

TEST_F(SendFromWindow, ReplyThroughTheLinkFrontGoesToTheReplyFile) {
  open();
  const std::string frame = ESC + ",0ZS\r\n";
  printer.run({{frame.size(), 0, "ST"}, {frame.size(), 100, "ATUS\r\nOK\n"}});
  child<QCheckBox>("CheckDirectToFile")->setChecked(true);
  type("FullFileName", QString::fromStdString(file("out.txt")));
  type("CommandToSend", "ZS");
  click("CmdSend");
  EXPECT_EQ(readAll(file("out.txt")), "STATUS\r\nOK\n\r\n");
  EXPECT_EQ(child<QLineEdit>("InfoSize")->text(), "11 characters 2LF");
  EXPECT_EQ(MainModule().replyBuffer, "STATUS\r\nOK\n");
  EXPECT_EQ(platform::GetSetting(platform::applicationTitle(), "DirizUrevu", "CommandToSend"), "ZS");

  // An empty file name: the reply is collected, no file written.
  printer.run({{2 * frame.size(), 0, "OK\n"}});
  type("FullFileName", "");
  click("CmdSend");
  EXPECT_EQ(MainModule().replyBuffer, "OK\n");
  EXPECT_EQ(QDir(QString::fromStdString(folder())).entryList({"*.txt"}), QStringList({"out.txt"}));
}

TEST_F(SendFromWindow, ALinkThatDoesNotOpenStoresNothing) {
  ports.map(kPort, "/dev/does-not-exist");
  open();
  child<QCheckBox>("CheckDirectToFile")->setChecked(true);
  type("CommandToSend", "ZQ");
  click("CmdSend");
  EXPECT_FALSE(child("MsgWait")->isVisible());
  EXPECT_EQ(platform::GetSetting(platform::applicationTitle(), "DirizUrevu", "CommandToSend", "absent"),
            "absent");
}

TEST_F(SendFromWindow, CustomizedButtonsFromTheButtonFile) {
  std::ofstream(file("Vastrel.ini"), std::ios::binary)
      << "[ButtonsCustomized]\r\n0=Status,ZS,ZXSYSPPM\r\n2=Total,ZT\r\n5=Only\r\n";
  open();
  struct Case {
    int index;
    bool visible;
    const char *caption, *request, *example;
  } cases[] = {
      {0, true, "Status", "ZS", "ZXSYSPPM"},
      {1, false, "", "", ""},
      {2, true, "Total", "ZT", "ZT"},
      {5, true, "Only", "", ""},
      {15, false, "", "", ""},
  };
  child<QCheckBox>("SendDirectly")->setChecked(true);
  for (const auto &c : cases) {
    auto *b = window->findChild<QPushButton *>(QStringLiteral("CommandCustomized(%1)").arg(c.index));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(!b->isHidden(), c.visible) << c.index;
    if (!c.visible) continue;
    EXPECT_EQ(b->text(), c.caption);
    type("CommandToSend", "old");
    window->CommandCustomized_Click(c.index);
    EXPECT_EQ(child<QLineEdit>("CommandToSend")->text(), c.request) << c.index;
    child<QRadioButton>("OptionCommand(1)")->setChecked(true);
    window->CommandCustomized_Click(c.index);
    EXPECT_EQ(child<QLineEdit>("CommandToSend")->text(), c.example) << c.index;
    child<QRadioButton>("OptionCommand(0)")->setChecked(true);
  }
  EXPECT_FALSE(child<QGroupBox>("FrameCustomized")->isHidden());
  // They never send.
  EXPECT_EQ(printer.received(), "");
}

TEST_F(SendFromWindow, NoCustomizedButtonsHidesTheirFrame) {
  open();
  EXPECT_TRUE(child<QGroupBox>("FrameCustomized")->isHidden());
  std::ofstream(file("Vastrel.ini"), std::ios::binary) << "[ButtonsCustomized]\r\n0=\r\n";
  window->DisplayCustomizedButtons();
  EXPECT_TRUE(child<QGroupBox>("FrameCustomized")->isHidden());
}

TEST_F(SendFromWindow, ButtonsSitInTheirFramesWithCaptionsAndTips) {
  open();
  struct Case {
    const char *button, *frame, *caption, *tip;
  } cases[] = {
      {"CommandReqStatus", "FrameRequest", "Status", "ZS"},
      {"Password1", "FrameEngineer", "Password 1", "ZXSYSPASS1  |  XSYSPASS1 0,LEVEL1,7468"},
      {"CommandIProg", "FrameEngineer", "IPROG", "CIPROG"},
      {"CmdSysUpMod", "FrameEngineer", "UPMOD", "ZXSYSUPMOD   |  XSYSUPMOD 0"},
      {"CommandDelFonts", "FrameDelete", "Delete all fonts", "DA"},
  };
  for (const auto &c : cases) {
    auto *b = child<QPushButton>(c.button);
    ASSERT_NE(b, nullptr) << c.button;
    EXPECT_TRUE(child<QGroupBox>(c.frame)->isAncestorOf(b)) << c.button;
    EXPECT_EQ(b->text(), c.caption);
    EXPECT_EQ(b->toolTip(), c.tip);
  }
  // Engineer commands stay out of reach without the code.
  EXPECT_FALSE(child<QPushButton>("CommandInit")->isEnabled());
}

TEST_F(SendFromWindow, ChoosingANetworkPrinterKeepsItsNumber) {
  ZivaLibrary library(ZIVA_LIBRARY_FILE);
  ASSERT_NE(library.bind("XDQ_GetSeparatedStringsVC_VB"), nullptr);
  ASSERT_NE(library.bind("XDQ_CONST_FirstNetworkPrinter_0"), nullptr);
  settings(true);
  std::ofstream(file("PZL2.NWK"), std::ios::binary) << "[NetworkPrinters]\r\nPrinterName07=Line 7\r\n";
  open();
  auto *combo = child<QComboBox>("ComboNetworkNames");
  ASSERT_GE(combo->count(), 7);
  combo->setCurrentIndex(6);
  emit combo->activated(6);
  EXPECT_EQ(window->GlobalSettings.CurrentNetwork, "7");
  EXPECT_EQ(CurrentNetworkNumberText(), "07");
  EXPECT_NE(readAll(file("XDQ_Term.ini")).find("[CurrentNetwork]\r\n7\r\n"), std::string::npos);

  // The number goes out after the start code.
  const std::string frame = ESC + "07,0ZS\r\n";
  printer.run({{frame.size(), 0, "OK\n"}});
  type("CommandToSend", "ZS");
  click("CmdSend");
  EXPECT_EQ(printer.received(), frame);
}

TEST_F(SendFromWindow, EndMarkInALargeLastPieceEndsTheWait) {
  open();
  const std::string frame = ESC + ",0ZS\r\n";
  // One write: a long reply and its end mark read together in big pieces.
  // Whole read pieces, so the one holding the end mark is a full one.
  // The serial link reads up to 64 KB at a time.
  std::string reply(10 * 65536 - 3, 'r');
  reply += "OK\n";
  printer.run({{frame.size(), 0, reply}});
  // Only if the end mark went unseen: a stop long before the 30 s time-out.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [this] { child<QAbstractButton>("MsgWait")->click(); });
  watchdog.start(15000);
  type("CommandToSend", "ZS");
  click("CmdSend");
  EXPECT_TRUE(watchdog.isActive()) << "the wait missed the end mark";
  watchdog.stop();
  ASSERT_EQ(window->sessionLog().count(), 1);
  EXPECT_EQ(window->sessionLog().at(0).replySize, qint64(reply.size()));
  EXPECT_EQ(window->sessionLog().at(0).end, ExchangeEnd::Complete);
}

// A reply longer than the display keeps: the newest text shows, its first
// line says how much went before, and the reply itself stays whole.
TEST_F(SendFromWindow, ReplyDisplayKeepsTheNewestTextOfALongReply) {
  open();
  const std::string frame = ESC + ",0ZS\r\n";
  std::string reply;
  for (int i = 0; reply.size() < 1600000; ++i)
    reply += "line " + std::to_string(100000 + i) + " of the reply\r\n";
  reply += "last line\r\nOK\n";
  printer.run({{frame.size(), 0, reply}});
  type("CommandToSend", "ZS");
  click("CmdSend");
  ASSERT_EQ(window->sessionLog().count(), 1);
  EXPECT_EQ(window->sessionLog().at(0).replySize, qint64(reply.size()));
  const QString shown = child<QPlainTextEdit>("Label1")->toPlainText();
  EXPECT_LE(shown.size(), 1 << 20);
  EXPECT_GT(shown.size(), 1 << 19);
  // The first line names what went: the characters before the kept text.
  const QString first = shown.section('\n', 0, 0);
  const QString kept = shown.section('\n', 1);
  const QString all = QString::fromLatin1(reply.c_str()).replace("\r\n", "\n");
  EXPECT_TRUE(all.endsWith(kept));
  EXPECT_EQ(first, Tr(5250).arg(all.size() - kept.size()));
  // Whole lines only went.
  EXPECT_TRUE(kept.startsWith(QLatin1String("line "))) << kept.left(40).toStdString();
  EXPECT_TRUE(kept.endsWith(QLatin1String("last line\nOK\n")) ||
              kept.endsWith(QLatin1String("last line\nOK")));
}

TEST_F(SendFromWindow, DeletingAllGraphicsForgetsTheirRecord) {
  // A library of this test's own, so its record files are this test's too.
  ASSERT_TRUE(QFile::copy(ZIVA_LIBRARY_FILE, QString::fromStdString(file("libZiva_XDQ.so"))));
  ZivaLibrary::instance().setPath(file("libZiva_XDQ.so"));
  open();
  const std::string record = file("ZL_COM7_00.LGL");
  struct Case {
    const char *body;
    bool forgotten;
  } cases[] = {{"dv", false}, {"DV<Name>", false}, {"DV", true}};
  std::string expected;
  for (const auto &c : cases) {
    std::ofstream(record, std::ios::binary) << "logo\r\n";
    expected += ESC + ",0" + c.body + "\r\n";
    printer.run({{expected.size(), 0, "OK\n"}});
    type("CommandToSend", c.body);
    click("CmdSend");
    EXPECT_EQ(printer.received(), expected);
    EXPECT_EQ(FileExists(record), !c.forgotten) << c.body;
  }

  // A printer that had no graphics: nothing to forget, and no "Graphics
  // file missing" box from the library.
  static std::vector<std::string> boxes;
  boxes.clear();
  ASSERT_TRUE(ZivaLibrary::instance().SetMessageHandler(
      [](const char *caption, const char *text) { boxes.push_back(std::string(caption) + "|" + text); }));
  ASSERT_FALSE(FileExists(record));
  expected += ESC + ",0DV\r\n";
  printer.run({{expected.size(), 0, "OK\n"}});
  type("CommandToSend", "DV");
  click("CmdSend");
  EXPECT_EQ(printer.received(), expected);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ZivaLibrary::instance().SetMessageHandler(nullptr);
}

TEST_F(SendFromWindow, TcpIpPrinterAnswersTheWindowsOwnConnection) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QByteArray received;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket *peer = server.nextPendingConnection();
    QObject::connect(peer, &QTcpSocket::readyRead, [&received, peer] {
      received += peer->readAll();
      if (received.endsWith("\r\n")) {
        peer->write("ZS 0\r\n");
        peer->flush();
        peer->write("OK\n");
      }
    });
  });
  std::ofstream(file("XDQ_Term.ini"), std::ios::binary)
      << "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n127.0.0.1\r\n[TcpIpPortNumberClient]\r\n"
      << server.serverPort() << "\r\n[CheckNetwork]\r\nFalse\r\n[TimeOutInSeconds]\r\n30\r\n";
  open();
  type("CommandToSend", "ZS");
  click("CmdSend");
  EXPECT_EQ(received.toStdString(), ESC + ",0ZS\r\n");
  EXPECT_EQ(child<QPlainTextEdit>("Label1")->toPlainText(), "ZS 0\nOK\n");
  EXPECT_EQ(child<QLineEdit>("InfoSize")->text(), "9 characters, 2 LF");
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace vastrel
