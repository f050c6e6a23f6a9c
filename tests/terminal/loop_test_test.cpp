// The loop test against a printer on a pseudo-terminal and peers on
// loopback TCP. Each test drives the running loop from its turns: a script
// of steps, each waiting for its condition before it acts.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <user_store.h>
#include <winsock_control.h>

#include "link/comm_all_devices.h"
#include "link/comm_serial.h"
#include "link/comm_tcpip.h"
#include "link_test_support.h"
#include "looptest/loop_test.h"
#include "settings/cgen.h"
#include "shell/code_page.h"
#include "shell/language_texts.h"
#include "shell/ziva_library.h"
#include "shell_support.h"
#include "support/bound_port.h"

namespace vastrel {
namespace {

using linktest::PtyPrinter;

class FakeView : public LoopView {
 public:
  void appendData(const QString &text) override { data += text; }
  void clearData() override { data.clear(); }
  QString dataText() override { return data; }
  void setMessage(const QString &text) override { messages << text; }
  void setLoopCaption(const QString &text) override { caption = text; }
  QString commandText() override { return command; }
  bool directToFile() override { return toFile; }
  QString fileName() override { return file; }
  bool clientRole() override { return client; }

  QString data;
  QStringList messages;
  QString caption;
  QString command;
  bool toFile = false;
  QString file;
  bool client = true;
};

struct Step {
  std::function<bool()> ready;  // nothing: act at once
  std::function<void()> act;
};

// Runs `start` (a loop) while the steps play out on its turns; the last
// step's action should end the loop. A script that stalls ends the loop
// after a generous deadline and fails.
void runScript(LoopTest &loop, std::vector<Step> steps, const std::function<void()> &start) {
  std::size_t next = 0;
  QElapsedTimer clock;
  clock.start();
  bool stalled = false;
  auto advance = [&] {
    while (next < steps.size() && (!steps[next].ready || steps[next].ready())) {
      if (steps[next].act) steps[next].act();
      ++next;
    }
    if (next < steps.size() && clock.elapsed() > 30000) {
      stalled = true;
      loop.Exit();
    }
  };
  auto c = QObject::connect(&loop, &LoopTest::turned, advance);
  start();
  QObject::disconnect(c);
  EXPECT_FALSE(stalled) << "stalled before step " << next;
}

class SerialLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setUserStoreFolder(store.path());
    ports.map(3, printer.device());
    g.NumPort = "3";
    g.ExportToClassComm();
    loop.setLineControl([this](platform::HANDLE h, platform::DWORD f) {
      lines.push_back({h, f});
      return platform::EscapeCommFunction(h, f);
    });
  }
  // The links keep pointers to the settings they were handed; ours go now.
  void TearDown() override { links::AllDevices_Release(); }
  bool portOpen() const { return links::commSerial().Serial_Handle != 0; }

  linktest::AppFirst appFirst;
  QTemporaryDir store;
  testing::ScratchFolder folder;
  PtyPrinter printer;
  linktest::PortMap ports;
  linktest::MessageCapture shown;
  testing::RecordingDialogs dialogs;
  CGen g;
  FakeView view;
  platform::WinsockControl client, server;
  LoopTest loop{view, g, &client, &server};
  std::vector<std::pair<platform::HANDLE, platform::DWORD>> lines;
};

TEST_F(SerialLoop, BytesShownInArrivalOrder) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  all += std::string(5000, 'x') + "END";
  runScript(loop,
            {{[&] { return portOpen(); }, [&] { printer.write(all); }},
             {[&] { return view.data.size() >= int(all.size()); }, [&] { loop.Exit(); }}},
            [&] { loop.LoopReceiveData(); });
  EXPECT_EQ(links::textToBytes(view.data).toStdString(), all);
  EXPECT_TRUE(view.messages.contains(Tr(1805)));
  EXPECT_EQ(view.messages.last(), Tr(501));
  EXPECT_FALSE(portOpen());
  EXPECT_EQ(view.caption, Tr(502));
}

TEST_F(SerialLoop, FileCaptureHasNoSeparators) {
  view.toFile = true;
  view.file = QString::fromStdString(folder.file("capture.txt"));
  loop.CheckDirectToFile_Click(true);
  EXPECT_TRUE(QFile::exists(view.file));
  runScript(loop,
            {{[&] { return portOpen(); }, [&] { printer.write("first\r\n"); }},
             {[&] { return QFile(view.file).size() >= 7; }, [&] { printer.write("second"); }},
             {[&] { return QFile(view.file).size() >= 13; }, [&] { loop.Exit(); }}},
            [&] { loop.LoopReceiveData(); });
  EXPECT_EQ(testing::readFile(folder.file("capture.txt")), "first\r\nsecond");
  EXPECT_TRUE(view.data.isEmpty());
  // Clear empties the file too.
  loop.ButtonClear_Click();
  EXPECT_TRUE(QFile::exists(view.file));
  EXPECT_EQ(QFile(view.file).size(), 0);
}

TEST_F(SerialLoop, CommandOnTwoLinesGoesOutAsOne) {
  view.command = QStringLiteral("<ESC>07,0Z\r\nS<CR><LF>");
  const std::string expected =
      "\x1b"
      "07,0ZS\r\n";
  runScript(loop,
            {{[&] { return portOpen(); },
              [&] {
                view.data = QStringLiteral("old");
                loop.SendCommandToPort_Click();
              }},
             {[&] { return printer.received().size() >= expected.size(); }, [&] { loop.Exit(); }}},
            [&] { loop.LoopReceiveData(); });
  EXPECT_EQ(printer.received(), expected);
  EXPECT_TRUE(view.data.isEmpty());
  // The command typed is kept for the next time, as typed.
  EXPECT_EQ(LoadLoopCommand(), view.command);
}

TEST_F(SerialLoop, TwoTogglesReopenWithLinesRaised) {
  platform::HANDLE first = 0;
  runScript(loop,
            {{[&] { return portOpen(); },
              [&] {
                first = links::commSerial().Serial_Handle;
                loop.ButtonLoop_Click();
              }},
             {[&] { return !portOpen(); },
              [&] {
                EXPECT_EQ(view.caption, Tr(503));
                EXPECT_EQ(view.messages.last(), Tr(1809));
                lines.clear();
                loop.ButtonLoop_Click();
              }},
             {[&] { return portOpen(); }, [&] { printer.write("again"); }},
             {[&] { return view.data == QLatin1String("again"); }, [&] { loop.Exit(); }}},
            [&] { loop.LoopReceiveData(); });
  ASSERT_NE(first, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].second, platform::SETDTR);
  EXPECT_EQ(lines[1].second, platform::SETRTS);
  EXPECT_NE(lines[0].first, 0);
  EXPECT_EQ(view.caption, Tr(502));
}

TEST_F(SerialLoop, PortThatDoesNotOpenIsToldAndRetried) {
  g.NumPort = "4";  // nothing there
  ports.map(4, folder.file("no-such-device"));
  g.ExportToClassComm();
  runScript(loop,
            {{[&] { return !shown.lines.isEmpty(); },
              [&] {
                EXPECT_EQ(view.messages.last(), Tr(501));
                shown.lines.clear();
                view.command = QStringLiteral("ZS");
                loop.SendCommandToPort_Click();
              }},
             {[&] { return !shown.lines.isEmpty(); },
              [&] {
                // Nothing to send on: the link says so.
                EXPECT_EQ(shown.lines.value(0), links::languageText(1806));
                ports.map(4, printer.device());
                loop.ButtonLoop_Click();
                loop.ButtonLoop_Click();
              }},
             {[&] { return portOpen(); }, [&] { loop.Exit(); }}},
            [&] { loop.LoopReceiveData(); });
}

TEST_F(SerialLoop, SaveToFileReplacesTheFile) {
  view.file = QString::fromStdString(folder.file("saved.txt"));
  testing::writeFile(folder.file("saved.txt"), "older and longer");
  view.data = QStringLiteral("shown");
  loop.SendToFile_Click();
  EXPECT_EQ(testing::readFile(folder.file("saved.txt")), "shown");
  view.file = QString::fromStdString(folder.file("no/such/folder/x.txt"));
  loop.SendToFile_Click();
  ASSERT_FALSE(dialogs.shown.empty());
  EXPECT_EQ(
      dialogs.shown.back().line2.rfind(GetLanguageText(400) + ":" + folder.file("no/such/folder/x.txt"), 0),
      0u);
}

TEST(LoopCommand, LineBreaksRemovedTokensTranslated) {
  const struct {
    QString typed;
    QString sent;
  } cases[] = {
      {"ZS", "ZS"},
      {"Z\r\nS", "ZS"},
      {"Z\nS\r", "ZS"},
      {"<Esc>A<Cr><Lf><FF><Ff>",
       "\x1b"
       "A\r\n\x0c\x0c"},
      {"<esc>", "<esc>"},
  };
  for (const auto &c : cases) EXPECT_EQ(PrepareLoopCommand(c.typed), c.sent) << c.typed.toStdString();
}

class TcpLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setUserStoreFolder(store.path());
    // The shipped language files: the state words come from them.
    ZivaLibrary::instance().setPath(ZIVA_LIBRARY_FILE);
    Language().Reset();
    QDir lang(QStringLiteral(ZIVA_TEST_DATA_DIR));
    for (int up = 0; up < 4 && !QDir(lang.filePath("terminal/lang")).exists(); ++up)
      lang.setPath(QDir::cleanPath(lang.filePath("..")));
    lang.setPath(lang.filePath("terminal/lang"));
    for (const auto &f : lang.entryList({"*.ini", "*.lng"}, QDir::Files))
      QFile::copy(lang.filePath(f), QString::fromStdString(folder.file(f.toStdString())));
  }
  void TearDown() override {
    Language().Reset();
    links::commTcpIp().TcpIp_ClientWinsock = nullptr;
    links::commTcpIp().TcpIp_ServerWinsock = nullptr;
    links::AllDevices_Release();
  }
  // A port for the loop test's server, held until the test ends; the
  // server listens on it beside this socket.
  testsupport::BoundPort serverPort{testsupport::BoundPort::ForServer};

  linktest::AppFirst appFirst;
  QTemporaryDir store;
  testing::ScratchFolder folder;
  testing::RecordingDialogs dialogs;
  CGen g;
  FakeView view;
  platform::WinsockControl client, server;
  LoopTest loop{view, g, &client, &server};
};

TEST_F(TcpLoop, ClientReceivesAndSends) {
  QTcpServer printer;
  ASSERT_TRUE(printer.listen(QHostAddress::LocalHost, 0));
  g.TcpIpAdress = "127.0.0.1";
  g.TcpIpPortNumberClient = std::to_string(printer.serverPort());
  QTcpSocket *peer = nullptr;
  QByteArray got;
  QObject::connect(&printer, &QTcpServer::newConnection, [&] {
    peer = printer.nextPendingConnection();
    QObject::connect(peer, &QTcpSocket::readyRead, [&] { got += peer->readAll(); });
    peer->write("status OK\n");
  });
  view.command = QStringLiteral("Z\r\nS<CR><LF>");
  runScript(loop,
            {{[&] { return view.data == QLatin1String("status OK\n"); },
              [&] {
                EXPECT_EQ(view.messages.last(), QStringLiteral("State: client[ 7]"));
                loop.SendCommandToPort_Click();
              }},
             {[&] { return got == "ZS\r\n"; }, [&] { peer->write("second"); }},
             {[&] { return view.data == QLatin1String("second"); }, [&] { loop.Exit(); }}},
            [&] { loop.LoopReceiveData_TcpIP(); });
  EXPECT_EQ(view.caption, Tr(502));
  EXPECT_EQ(client.State(), platform::WinsockControl::sckClosed);
}

TEST_F(TcpLoop, ServerGreetsAndListensAgainAfterThePeerCloses) {
  view.client = false;
  const quint16 port = serverPort.port();
  g.TcpIpPortNumberClient = std::to_string(port);
  std::unique_ptr<QTcpSocket> peer;
  QByteArray greeting;
  auto connectPeer = [&] {
    peer = std::make_unique<QTcpSocket>();
    greeting.clear();
    QObject::connect(peer.get(), &QTcpSocket::readyRead, [&] { greeting += peer->readAll(); });
    peer->connectToHost(QHostAddress::LocalHost, port);
  };
  runScript(
      loop,
      {{[&] { return server.State() == platform::WinsockControl::sckListening; },
        [&] {
          EXPECT_EQ(view.messages.last(), QStringLiteral("State: server[ 2]"));
          connectPeer();
        }},
       {[&] { return greeting == "connected...OK\n"; }, [&] { peer->write("from peer"); }},
       {[&] { return view.data == QLatin1String("from peer"); }, [&] { peer->close(); }},
       {[&] { return server.State() == platform::WinsockControl::sckListening; }, [&] { connectPeer(); }},
       {[&] { return greeting == "connected...OK\n"; }, [&] { loop.Exit(); }}},
      [&] { loop.LoopReceiveData_TcpIP(); });
  EXPECT_EQ(server.State(), platform::WinsockControl::sckClosed);
}

TEST_F(TcpLoop, StopClosesAndReceiveConnectsAgain) {
  QTcpServer printer;
  ASSERT_TRUE(printer.listen(QHostAddress::LocalHost, 0));
  g.TcpIpAdress = "127.0.0.1";
  g.TcpIpPortNumberClient = std::to_string(printer.serverPort());
  int accepted = 0;
  QObject::connect(&printer, &QTcpServer::newConnection, [&] {
    ++accepted;
    printer.nextPendingConnection();
  });
  using W = platform::WinsockControl;
  runScript(loop,
            {{[&] { return client.State() == W::sckConnected; }, [&] { loop.ButtonLoop_Click(); }},
             {[&] { return client.State() == W::sckClosed; },
              [&] {
                EXPECT_EQ(view.caption, Tr(503));
                loop.ButtonLoop_Click();
              }},
             {[&] { return client.State() == W::sckConnected && accepted == 2; }, [&] { loop.Exit(); }}},
            [&] { loop.LoopReceiveData_TcpIP(); });
}

}  // namespace
}  // namespace vastrel
