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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <user_store.h>
#include <winsock_control.h>

#include "link/link_session.h"
#include "link/serial_link.h"
#include "link_test_support.h"
#include "looptest/loop_test.h"
#include "settings/cgen.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/language_texts.h"
#include "shell/ziva_library.h"
#include "shell_support.h"
#include "support/bound_port.h"

namespace vastrel {
namespace {

using linktest::PtyPrinter;

// Records what the loop writes into the view and supplies the inputs each test sets. client
// defaults to true, so the TCP tests act as client unless one clears it.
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

// ready is polled on each turn of the loop, and an empty ready counts as met.
struct Step {
  std::function<bool()> ready;  // nothing: act at once
  std::function<void()> act;
};

// Runs `start` (a loop) while the steps play out on its turns; the last
// step's action should end the loop. A script that stalls ends the loop
// after a generous deadline and fails.
void runScript(LoopTest &loop, std::vector<Step> steps, const std::function<void()> &start) {
  // advance runs on every turned signal and plays each consecutive step whose condition holds, so
  // several steps can fire in one turn. The 30 s deadline counts from the start and is checked
  // only while steps remain. start blocks until the loop ends.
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
  // The lambda captures next, steps and the clock by reference; the disconnect below keeps later
  // turns from reaching them after return.
  auto c = QObject::connect(&loop, &LoopTest::turned, advance);
  start();
  QObject::disconnect(c);
  EXPECT_FALSE(stalled) << "stalled before step " << next;
}

class SerialLoop : public ::testing::Test {
 protected:
  // COM3 is mapped to the pseudo-terminal, and ExportToClassComm passes the text port "3" to the
  // link settings. The line-control hook records each (handle, function) pair and still calls
  // EscapeCommFunction, so the device sees the change.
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
  bool portOpen() { return session.link().isOpen(); }
  platform::HANDLE handle() { return dynamic_cast<links::SerialLink &>(session.link()).handle(); }

  // AppFirst comes first so the application exists before members that need the event loop. loop
  // is declared last because it holds view, g, session and server, and it is destroyed before
  // them.
  linktest::AppFirst appFirst;
  QTemporaryDir store;
  testing::ScratchFolder folder;
  PtyPrinter printer;
  linktest::PortMap ports;
  linktest::MessageCapture shown;
  testing::RecordingDialogs dialogs;
  CGen g;
  FakeView view;
  links::LinkSession session;
  platform::WinsockControl server;
  LoopTest loop{view, g, session, &server};
  std::vector<std::pair<platform::HANDLE, platform::DWORD>> lines;
};

// Every byte value followed by 5000 'x' and "END" must come back through textToBytes unchanged and
// in order. The view text holds one character per byte, so its length is compared with the byte
// count.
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

// Checking the box creates the file at once. Received data then goes only to the file, and the two
// writes join with nothing between: 7 bytes of "first\r\n" plus 6 of "second" make 13.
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

// The typed line break is dropped, <ESC> becomes 0x1b, and <CR><LF> become CR LF. Sending also
// clears the data shown.
TEST_F(SerialLoop, CommandOnTwoLinesGoesOutAsOne) {
  view.command = QStringLiteral("<ESC>07,0Z\r\nS<CR><LF>");
  // The literal is split because a hex escape takes every following hex digit, and "\x1b07" would
  // read as one escape.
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

// The first toggle closes the port, with caption 503 and message 1809; the second reopens it.
// lines is cleared in between, so only the reopen's calls are counted: DTR then RTS, on a non-zero
// handle.
TEST_F(SerialLoop, TwoTogglesReopenWithLinesRaised) {
  platform::HANDLE first = 0;
  runScript(loop,
            {{[&] { return portOpen(); },
              [&] {
                first = handle();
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

// COM4 points at a path that does not exist, so the open failure reaches the message sink. A later
// send reports a communication error naming COM4. After COM4 is remapped to the printer, two
// toggles in one turn restart the loop and the port opens.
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
                EXPECT_EQ(shown.lines.value(0), links::languageText(links::kTextCommunicationError));
                EXPECT_TRUE(shown.lines.value(1).contains(QStringLiteral("COM4")));
                ports.map(4, printer.device());
                loop.ButtonLoop_Click();
                loop.ButtonLoop_Click();
              }},
             {[&] { return portOpen(); }, [&] { loop.Exit(); }}},
            [&] { loop.LoopReceiveData(); });
}

// SendToFile_Click replaces the whole file, so "older and longer" leaves nothing behind. The text
// is turned back into bytes, so CR, 0x80 and 0xFF are written as received. A path in a missing
// folder shows a dialog whose second line starts with text 400, a colon and the path; rfind at 0
// tests that prefix.
TEST_F(SerialLoop, SaveToFileReplacesTheFile) {
  view.file = QString::fromStdString(folder.file("saved.txt"));
  testing::writeFile(folder.file("saved.txt"), "older and longer");
  view.data = QStringLiteral("shown");
  loop.SendToFile_Click();
  EXPECT_EQ(testing::readFile(folder.file("saved.txt")), "shown");
  // The bytes as received: CR kept, every high byte as it came.
  const QByteArray received("a\rb\r\n\x80\xff", 7);
  view.data = links::bytesToText(received);
  loop.SendToFile_Click();
  EXPECT_EQ(testing::readFile(folder.file("saved.txt")), received.toStdString());
  view.file = QString::fromStdString(folder.file("no/such/folder/x.txt"));
  loop.SendToFile_Click();
  ASSERT_FALSE(dialogs.shown.empty());
  EXPECT_EQ(
      dialogs.shown.back().line2.rfind(GetLanguageText(400) + ":" + folder.file("no/such/folder/x.txt"), 0),
      0u);
}

// The euro sign goes out as 0x80 and é as 0xE9. A character outside the code page refuses the
// whole command with text 1802 and the character's own text. The view is not cleared and nothing
// is sent, so "END" follows directly: 4 + 3 = 7 bytes.
TEST_F(SerialLoop, CommandsGoOutAsWindows1252) {
  std::size_t before = 0;
  runScript(loop,
            {{[&] { return portOpen(); },
              [&] {
                view.command = QStringLiteral("ZS\u20ac\u00e9");
                loop.SendCommandToPort_Click();
              }},
             {[&] { return printer.received().size() >= 4; },
              [&] {
                EXPECT_EQ(printer.received(), "ZS\x80\xe9");
                before = shown.lines.size();
                // Omega has no place in the code page: refused, nothing sent.
                view.command = QStringLiteral("A\u03a9B");
                view.data = QStringLiteral("kept");
                loop.SendCommandToPort_Click();
              }},
             {[&] { return qsizetype(shown.lines.size()) > qsizetype(before); },
              [&] {
                EXPECT_EQ(shown.lines.value(int(before)), links::languageText(1802));
                EXPECT_EQ(shown.lines.value(int(before) + 1), MissingCharacterText(QChar(0x03a9)));
                EXPECT_EQ(view.data, QStringLiteral("kept"));
                view.command = QStringLiteral("END");
                loop.SendCommandToPort_Click();
              }},
             {[&] { return printer.received().size() >= 7; }, [&] { loop.Exit(); }}},
            [&] { loop.LoopReceiveData(); });
  // Nothing of the refused command came between.
  EXPECT_EQ(printer.received(),
            "ZS\x80\xe9"
            "END");
}

// Once the printer hangs up after its data, the loop closes the port, shows caption 503 and
// message 501. Exit then adds exactly one message, so the vanished device was reported once.
TEST_F(SerialLoop, VanishedDeviceIsToldOnceAndClosed) {
  int turnsAfter = 0;
  runScript(loop,
            {{[&] { return portOpen(); }, [&] { printer.write("last words"); }},
             {[&] { return view.data == QLatin1String("last words"); }, [&] { printer.hangUp(); }},
             {[&] { return !portOpen(); },
              [&] {
                EXPECT_EQ(view.caption, Tr(503));
                EXPECT_EQ(view.messages.last(), Tr(501));
                turnsAfter = int(view.messages.size());
                loop.Exit();
              }}},
            [&] { loop.LoopReceiveData(); });
  EXPECT_EQ(view.data, QStringLiteral("last words"));
  // Said once: only the end of the loop follows.
  EXPECT_EQ(view.messages.size(), turnsAfter + 1);
}

// Typed CR and LF are dropped before tokens are translated. Tokens match all in capitals or with
// only the first letter capital, as <Esc>, <Cr>, <FF> and <Ff> do. An all-lower "<esc>" is sent as
// typed.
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

// The language folder is searched for in the test data folder and up to four parents. Its .ini and
// .lng files are copied into the scratch folder. TearDown resets the language so the next test
// does not keep these texts.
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
  void TearDown() override { Language().Reset(); }
  bool linkOpen() { return session.link().isOpen(); }
  // value returns an empty string when there are no messages, where the index is -1, instead of
  // indexing out of range.
  QString lastMessage() const { return view.messages.value(view.messages.size() - 1); }
  // A port for the loop test's server, held until the test ends; the
  // server listens on it beside this socket.
  testsupport::BoundPort serverPort{testsupport::BoundPort::ForServer};

  linktest::AppFirst appFirst;
  QTemporaryDir store;
  testing::ScratchFolder folder;
  testing::RecordingDialogs dialogs;
  linktest::MessageCapture shown;
  CGen g;
  FakeView view;
  links::LinkSession session;
  platform::WinsockControl server;
  LoopTest loop{view, g, session, &server};
};

// The printer greets on connect, and the first step waits for the greeting in the view before
// sending. "Z\r\nS<CR><LF>" arrives as "ZS\r\n". The send clears the view, so only "second" and
// then "last" remain. No message-sink line may appear.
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
             {[&] { return view.data == QLatin1String("second"); },
              [&] {
                peer->write("last");
                peer->disconnectFromHost();
              }},
             // The printer closed: shown as the control showed it, "closing".
             {[&] { return lastMessage() == QLatin1String("State: client[ 8]"); }, [&] { loop.Exit(); }}},
            [&] { loop.LoopReceiveData_TcpIP(); });
  EXPECT_EQ(view.data, QStringLiteral("secondlast"));
  EXPECT_EQ(view.caption, Tr(502));
  EXPECT_FALSE(linkOpen());
  EXPECT_TRUE(shown.lines.isEmpty()) << shown.lines.join('|').toStdString();
}

TEST_F(TcpLoop, RefusedConnectionIsToldWithItsAddress) {
  testsupport::BoundPort closed;
  g.TcpIpAdress = "127.0.0.1";
  g.TcpIpPortNumberClient = std::to_string(closed.port());
  const QString address = QStringLiteral("127.0.0.1:%1").arg(closed.port());
  runScript(loop,
            {{[&] { return lastMessage() == QLatin1String("State: client[ 9]"); },
              [&] {
                EXPECT_TRUE(view.messages.contains(QStringLiteral("State: client[ 6]")));
                EXPECT_EQ(shown.lines.value(0), links::languageText(links::kTextOpenFailed));
                EXPECT_TRUE(shown.lines.value(1).contains(address)) << shown.lines.join('|').toStdString();
                shown.lines.clear();
                view.command = QStringLiteral("ZS");
                loop.SendCommandToPort_Click();
              }},
             // Nothing to send on: the link says so, naming the printer.
             {[&] { return !shown.lines.isEmpty(); },
              [&] {
                EXPECT_TRUE(shown.lines.value(1).contains(address)) << shown.lines.join('|').toStdString();
                loop.Exit();
              }}},
            [&] { loop.LoopReceiveData_TcpIP(); });
}

// A printer on its own thread that answers the first command with `head`,
// then, once told, with `rest`, and closes when the terminal has closed its
// side.
class ThreadPrinter {
 public:
  // Binding port 0 lets the system pick a free loopback port, read back with getsockname. If any
  // call fails, port_ stays 0.
  ThreadPrinter(QByteArray head, QByteArray rest) : head_(std::move(head)), rest_(std::move(rest)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(listener_, 1) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  // sendRest comes first so a run waiting on go_ can finish before the thread is joined.
  ~ThreadPrinter() {
    sendRest();
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  uint16_t port() const { return port_; }
  void sendRest() {
    // go_ uses the atomic wait and notify pair; run blocks in go_.wait(false) until this sets it.
    go_ = true;
    go_.notify_all();
  }
  bool done() const { return done_; }

 private:
  bool writeAll(int fd, const QByteArray &bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
      // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE in the test
      // process.
      const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += n;
    }
    return true;
  }
  // Serves one connection. It waits for any bytes of the command, sends head, waits for go_, sends
  // rest, and then reads until the terminal closes its side. Only then does it close and set
  // done_.
  void run() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    char buffer[4096];
    // The command first, then the answer.
    if (::recv(fd, buffer, sizeof buffer, 0) > 0 && writeAll(fd, head_)) {
      go_.wait(false);
      if (writeAll(fd, rest_))
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }
    ::close(fd);
    done_ = true;
  }
  QByteArray head_, rest_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> go_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// About 2 MiB of numbered lines follow "BEGIN\r\n". The stop click and the release of the rest
// happen in the same step, so the rest arrives as the loop stops. Once the link is closed, the
// view must hold all 7 + rest.size() bytes in order, and done shows the printer saw the terminal
// close.
TEST_F(TcpLoop, StopLosesNothingThePrinterSent) {
  QByteArray rest;
  // The lines are "0\r\n1\r\n…", added until the total reaches at least 2 MiB.
  for (int i = 0; rest.size() < 2 * 1024 * 1024; ++i) rest += QByteArray::number(i) + "\r\n";
  ThreadPrinter printer("BEGIN\r\n", rest);
  g.TcpIpAdress = "127.0.0.1";
  g.TcpIpPortNumberClient = std::to_string(printer.port());
  view.command = QStringLiteral("DUMP");
  QByteArray shownBytes;
  runScript(loop,
            {{[&] { return linkOpen(); }, [&] { loop.SendCommandToPort_Click(); }},
             // The printer answers as the operator stops.
             {[&] { return !view.data.isEmpty(); },
              [&] {
                loop.ButtonLoop_Click();
                printer.sendRest();
              }},
             {[&] { return view.caption == Tr(503) && !linkOpen(); },
              [&] {
                shownBytes = links::textToBytes(view.data);
                loop.Exit();
              }}},
            [&] { loop.LoopReceiveData_TcpIP(); });
  EXPECT_TRUE(printer.done());
  // All of it shown once the link has closed, not only when the window goes.
  EXPECT_EQ(shownBytes.size(), 7 + rest.size());
  EXPECT_TRUE(shownBytes == "BEGIN\r\n" + rest);
}

// In the server role the loop listens on serverPort's number, and each peer gets
// "connected...OK\n". When the first peer closes, the server must return to listening and greet a
// second peer. After Exit the server is closed.
TEST_F(TcpLoop, ServerGreetsAndListensAgainAfterThePeerCloses) {
  view.client = false;
  const quint16 port = serverPort.port();
  g.TcpIpPortNumberClient = std::to_string(port);
  std::unique_ptr<QTcpSocket> peer;
  QByteArray greeting;
  auto connectPeer = [&] {
    peer = std::make_unique<QTcpSocket>();
    greeting.clear();
    // greeting is cleared on each connect so the second greeting is compared on its own. peer is
    // captured by reference, so the slot reads the current socket.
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

// The first toggle closes the link, with caption 503 and state 0. The second toggle opens a new
// connection, so accepted reaches 2. Taking each pending connection off the queue lets the server
// keep accepting.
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
  runScript(loop,
            {{[&] { return linkOpen(); },
              [&] {
                EXPECT_EQ(lastMessage(), QStringLiteral("State: client[ 7]"));
                loop.ButtonLoop_Click();
              }},
             {[&] { return !linkOpen(); },
              [&] {
                EXPECT_EQ(view.caption, Tr(503));
                EXPECT_EQ(lastMessage(), QStringLiteral("State: client[ 0]"));
                loop.ButtonLoop_Click();
              }},
             {[&] { return linkOpen() && accepted == 2; },
              [&] {
                EXPECT_EQ(lastMessage(), QStringLiteral("State: client[ 7]"));
                loop.Exit();
              }}},
            [&] { loop.LoopReceiveData_TcpIP(); });
}

}  // namespace
}  // namespace vastrel
