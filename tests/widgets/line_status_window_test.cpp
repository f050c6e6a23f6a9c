// "Printers on this line" against the printer simulator with printers 1, 2
// and 5 on the line and a network names list that also names printer 9: the
// rows in words, a new error marked at the next poll, a double-click that
// chooses the printer, the operator's send in the middle of a cycle, and
// the one printer of the settings without a list, re-captioned in
// another language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>

#include <user_store.h>

#include "e2e/simulator_support.h"
#include "shell/dialogs.h"
#include "shell/forms/form1.h"
#include "shell/forms/line_status_window.h"
#include "shell/language_texts.h"
#include "shell/line_poll.h"
#include "shell/main_module.h"
#include "shell/program_folder.h"
#include "shell/session_log.h"
#include "shell/ziva_library.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vastrel {

namespace {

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

class LineWindow : public ::testing::Test {
 protected:
  // `names`: the PrinterNameNN lines of the network names file, none for no file.
  void open(const std::vector<std::pair<int, std::string>> &names, bool checkNetwork) {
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
    if (!names.empty()) {
      std::ofstream nwk(dir_.filePath("PZL2.NWK").toStdString(), std::ios::binary);
      nwk << "[NetworkPrinters]\r\n";
      for (const auto &[number, name] : names)
        nwk << "PrinterName" << (number < 10 ? "0" : "") << number << "=" << name << "\r\n";
    }
    // A short time-out: a silent printer costs one second a cycle.
    std::ofstream(dir_.filePath("XDQ_Term.ini").toStdString(), std::ios::binary)
        << "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n127.0.0.1\r\n"
        << "[TcpIpPortNumberClient]\r\n"
        << sim.port() << "\r\n[CheckNetwork]\r\n"
        << (checkNetwork ? "True" : "False") << "\r\n[TimeOutInSeconds]\r\n1\r\n";
    window = std::make_unique<Form1>();
    window->Load();
    window->findChild<QCheckBox *>(QStringLiteral("CheckErrors"))->setChecked(false);
    window->show();
    window->ShowLineStatus();
    line = window->lineStatusWindow();
    ASSERT_NE(line, nullptr);
  }
  void TearDown() override {
    window.reset();
    InstallDialogs(nullptr);
    if (!previousFolder_.empty()) setProgramFolder(previousFolder_);
    Language().Reset();
  }
  // Waits for the end of the cycle that runs (or the next one).
  bool cycle() {
    QSignalSpy ended(&line->poller(), &LinePoller::cycleEnded);
    return ended.wait(30000);
  }
  QString text(int row, int column) {
    const QTableWidgetItem *item = line->table()->item(row, column);
    return item ? item->text() : QString();
  }
  void send(const QString &body) {
    window->findChild<QLineEdit *>(QStringLiteral("CommandToSend"))->setText(body);
    window->findChild<QAbstractButton *>(QStringLiteral("CmdSend"))->click();
  }

  e2e::SimulatorProcess sim{{QStringLiteral("--printers"), QStringLiteral("1,2,5")}};
  QTemporaryDir dir_;
  QTemporaryDir store_;
  std::string previousFolder_;
  Silent dialogs;
  std::unique_ptr<Form1> window;
  LineStatusWindow *line = nullptr;
};

const std::vector<std::pair<int, std::string>> kLine = {
    {1, "Filler"}, {2, "Wrapper"}, {5, "Packing"}, {9, "Spare"}};

TEST_F(LineWindow, RowsInWordsANewErrorMarkedAndADoubleClickChooses) {
  open(kLine, true);
  ASSERT_TRUE(cycle());
  ASSERT_EQ(line->table()->rowCount(), 4);
  const QString numbers[] = {"01", "02", "05", "09"};
  for (int row = 0; row < 4; ++row)
    EXPECT_TRUE(text(row, LineStatusWindow::ColNumber).endsWith(numbers[row]));
  EXPECT_EQ(text(1, LineStatusWindow::ColName), "Wrapper");
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(text(row, LineStatusWindow::ColStatus), "on line: ready") << row;
    EXPECT_EQ(text(row, LineStatusWindow::ColErrors), "0 no error") << row;
    EXPECT_FALSE(text(row, LineStatusWindow::ColTime).isEmpty());
    EXPECT_FALSE(line->poller().rows()[size_t(row)].changed);
  }
  EXPECT_EQ(text(3, LineStatusWindow::ColStatus), "no reply");
  EXPECT_TRUE(line->poller().rows()[3].changed);
  EXPECT_EQ(line->poller().rows()[3].severity(), PollSeverity::NoReply);

  // Printer 2 refuses a command the operator sends it.
  window->SelectNetworkPrinter(2);
  EXPECT_TRUE(window->networkChoice().startsWith("2-"));
  send(QStringLiteral("QQQ"));
  line->poller().pollNow();
  ASSERT_TRUE(cycle());
  const LineRow &wrapper = line->poller().rows()[1];
  EXPECT_TRUE(wrapper.changed);
  EXPECT_EQ(wrapper.severity(), PollSeverity::Error);
  EXPECT_TRUE(text(1, LineStatusWindow::ColNumber).startsWith(QChar(0x25cf)));
  EXPECT_TRUE(text(1, LineStatusWindow::ColErrors).startsWith("1034 unknown command"))
      << text(1, LineStatusWindow::ColErrors).toStdString();
  EXPECT_FALSE(line->poller().rows()[0].changed);
  EXPECT_FALSE(line->poller().rows()[2].changed);
  // The next poll finds nothing new: the row goes back to fine, still marked
  // until the operator looks.
  line->poller().pollNow();
  ASSERT_TRUE(cycle());
  EXPECT_EQ(text(1, LineStatusWindow::ColErrors), "0 no error");
  EXPECT_TRUE(line->poller().rows()[1].changed);
  line->table()->setCurrentCell(1, 0);
  EXPECT_FALSE(line->poller().rows()[1].changed);

  // The polls stay out of the log until the operator asks for them.
  EXPECT_EQ(window->sessionLog().count(), 1);

  // Asked for, they go into the log too.
  line->findChild<QCheckBox *>(QStringLiteral("LogPolls"))->setChecked(true);
  line->poller().pollNow();
  ASSERT_TRUE(cycle());
  EXPECT_EQ(window->sessionLog().count(), 1 + 3 * 2 + 1);

  // Enter on printer 5's row chooses it in the main window, and so does a
  // double-click on printer 1's.
  QTableWidget *table = line->table();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(line));
  table->setFocus();
  table->setCurrentCell(2, LineStatusWindow::ColName);
  QTest::keyClick(table, Qt::Key_Return);
  EXPECT_TRUE(window->networkChoice().startsWith("5-")) << window->networkChoice().toStdString();
  const QRect cell = table->visualItemRect(table->item(0, LineStatusWindow::ColName));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_TRUE(window->networkChoice().startsWith("1-")) << window->networkChoice().toStdString();
}

TEST_F(LineWindow, AnOperatorsSendGoesOutInTheMiddleOfACycle) {
  // Four silent printers after the three that answer: a cycle of some seconds.
  auto names = kLine;
  for (int n : {10, 11, 12}) names.push_back({n, "Spare"});
  open(names, true);
  ASSERT_TRUE(cycle());
  window->SelectNetworkPrinter(1);
  QSignalSpy ended(&line->poller(), &LinePoller::cycleEnded);
  // Once printer 5 has answered in the next cycle, the silent ones follow:
  // the operator sends while printer 9's poll waits for its time-out.
  bool sent = false;
  QObject::connect(&line->poller(), &LinePoller::rowChanged, window.get(), [&](int row) {
    if (row != 2 || sent) return;
    sent = true;
    QTimer::singleShot(200, window.get(), [&] { send(QStringLiteral("ZS")); });
  });
  line->poller().pollNow();
  SessionLog &log = window->sessionLog();
  // The polls are not logged: the one entry is the operator's.
  ASSERT_TRUE(QTest::qWaitFor([&] { return log.count() > 0; }, 30000));
  EXPECT_TRUE(ended.isEmpty()) << "the send waited for the cycle";
  EXPECT_EQ(log.at(0).sent, QByteArray("\x1b"
                                       "01,0ZS\r\n"));
  EXPECT_EQ(log.at(0).end, ExchangeEnd::Complete);
  EXPECT_TRUE(log.at(0).reply.contains("Line ON")) << log.at(0).reply.toStdString();
  ASSERT_TRUE(ended.wait(30000));
  // The printer whose poll gave way was asked again: every row has its answer.
  EXPECT_EQ(text(3, LineStatusWindow::ColStatus), "no reply");
  EXPECT_EQ(text(6, LineStatusWindow::ColStatus), "no reply");
  EXPECT_EQ(text(0, LineStatusWindow::ColStatus), "on line: ready");
  EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front();
}

TEST_F(LineWindow, WithoutANamesListTheOnePrinterOfTheSettings) {
  open({}, false);
  ASSERT_TRUE(cycle());
  ASSERT_EQ(line->table()->rowCount(), 1);
  EXPECT_EQ(text(0, LineStatusWindow::ColName), "the printer of the settings");
  // Unaddressed, printer 1 of the line answers.
  EXPECT_EQ(text(0, LineStatusWindow::ColStatus), "on line: ready");
  EXPECT_EQ(line->poller().rows()[0].severity(), PollSeverity::Fine);

  // Another language re-captions the window, its rows included.
  EXPECT_EQ(line->windowTitle(), "Printers on this line");
  ZivaLibrary::instance().LanguageSetSection(Language().listFile(), "Deutsch");
  Language().Reset();
  window->ApplyCaptions();
  EXPECT_EQ(line->windowTitle(), "Drucker dieser Linie");
  EXPECT_EQ(line->table()->horizontalHeaderItem(LineStatusWindow::ColStatus)->text(), "Status");
  EXPECT_EQ(text(0, LineStatusWindow::ColStatus), "online: bereit");
  EXPECT_EQ(text(0, LineStatusWindow::ColName), "der Drucker der Einstellungen");
}

}  // namespace
}  // namespace vastrel
