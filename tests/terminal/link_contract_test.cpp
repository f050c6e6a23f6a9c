// What every printer link does, the same over serial and TCP/IP: each case
// runs against a printer on the far end of a pseudo-terminal and one on a
// loopback connection.
#include "link/event_wait.h"
#include "link/reply_end.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link_test_support.h"
#include "support/when_ready.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace links;
using linktest::Step;

namespace {

// A scripted printer and the links that reach it.
class FarPrinter {
 public:
  // Each scripted printer is reached through a fresh link per test case. received accumulates
  // across links, so cases compare only what came after a recorded size.
  virtual ~FarPrinter() = default;
  virtual std::unique_ptr<PrinterLink> link(int timeoutSeconds) = 0;
  // Each step once the printer has received `after` bytes in all.
  virtual void answer(std::vector<Step> script) = 0;
  virtual QByteArray received() = 0;
  virtual bool waitReceived(qsizetype count) = 0;
  // Sizes past what the link keeps on its way at once.
  virtual qsizetype longCommand() const = 0;
  virtual qsizetype fileSize() const = 0;
};

class PtyFar final : public FarPrinter {
 public:
  // Maps serial port number 5 onto the pseudo-terminal, so a SerialLink opened on port 5 reaches
  // the scripted printer.
  PtyFar() { ports.map(kPort, printer.device()); }
  std::unique_ptr<PrinterLink> link(int timeoutSeconds) override {
    ClassSerialHigh port;
    port.NumPort = kPort;
    ClassGeneralComm general;
    general.iTimeOutInSeconds = timeoutSeconds;
    return std::make_unique<SerialLink>(port, general);
  }
  void answer(std::vector<Step> script) override { printer.run(std::move(script)); }
  QByteArray received() override { return QByteArray::fromStdString(printer.received()); }
  bool waitReceived(qsizetype count) override { return printer.waitReceived(std::size_t(count)); }
  // The serial case uses three 8192-byte blocks plus a remainder, so the command cannot go out in
  // one piece.
  qsizetype longCommand() const override { return 3 * 8192 + 777; }
  qsizetype fileSize() const override { return 100000; }

 private:
  static constexpr int16_t kPort = 5;
  linktest::PtyPrinter printer;
  linktest::PortMap ports;
};

class LoopbackFar final : public FarPrinter {
 public:
  std::unique_ptr<PrinterLink> link(int timeoutSeconds) override {
    ClassTcpIp settings;
    settings.SetValues(printer.port(), QStringLiteral("127.0.0.1"));
    return std::make_unique<TcpLink>(settings, timeoutSeconds);
  }
  void answer(std::vector<Step> script) override {
    // Converts the shared steps into the TCP printer's form, with the byte count narrowed to int.
    std::vector<linktest::TcpPrinter::Step> steps;
    for (const Step &s : script)
      steps.push_back({int(s.after), s.pauseMs, QByteArray::fromStdString(s.send)});
    printer.run(std::move(steps));
  }
  QByteArray received() override { return printer.received; }
  bool waitReceived(qsizetype count) override {
    QElapsedTimer t;
    t.start();
    while (printer.received.size() < count && t.elapsed() < 20000) EventWait::sleep(10);
    return printer.received.size() >= count;
  }
  // Three TCP windows plus a remainder, so the link must wait for room several times.
  qsizetype longCommand() const override { return 3 * TcpLink::kWindow + 777; }
  qsizetype fileSize() const override { return 1000000; }

 private:
  linktest::TcpPrinter printer;
};

enum class Far { Pty, Loopback };

const char *farName(Far far) { return far == Far::Pty ? "Pty" : "Loopback"; }
// Lets the test framework print the parameter by name rather than as a raw enum value.
void PrintTo(Far far, std::ostream *out) { *out << farName(far); }

class LinkContract : public ::testing::TestWithParam<Far> {
 protected:
  // Picks the far end from the test parameter. appFirst is declared before far, so it is
  // constructed first.
  LinkContract() {
    if (GetParam() == Far::Pty)
      far = std::make_unique<PtyFar>();
    else
      far = std::make_unique<LoopbackFar>();
  }

  linktest::AppFirst appFirst;
  std::unique_ptr<FarPrinter> far;
};

}  // namespace

// Whether a reply is complete decides whether the wait ends before the
// time-out; the bytes that came are the reply either way.
TEST_P(LinkContract, ReplyEndRules) {
  struct Row {
    uint8_t flags;
    std::string send;
    ExchangeEnd end;
  } rows[] = {
      {kReplyOkLf, "xOK\nmore", ExchangeEnd::Complete},
      {kReplyOkLf, "OK\r", ExchangeEnd::TimedOut},
      {kReplyEscDoneReady, "abc\x1bREADY\r", ExchangeEnd::Complete},
      {kReplyEscDoneReady,
       "abc\x1b"
       "DONE",
       ExchangeEnd::Complete},
      {kReplyEscDoneReady, "OK\n", ExchangeEnd::TimedOut},
      {kReplyAtOnce, "x", ExchangeEnd::Complete},
      {kReplyWhileEmpty, "", ExchangeEnd::Complete},
      {kReplyWhileEmpty | kReplyEscDoneReady, "", ExchangeEnd::Complete},
  };
  // Each row opens a new 2-second link. The answer is scripted to come once the printer holds 4
  // more bytes, that is, once the whole "ZS\r\n" has arrived.
  for (const Row &row : rows) {
    const std::unique_ptr<PrinterLink> link = far->link(2);
    // open returns a failure value that is empty on success.
    ASSERT_FALSE(link->open({}));
    const qsizetype before = far->received().size();
    if (!row.send.empty()) far->answer({{std::size_t(before) + 4, 0, row.send}});
    const ExchangeResult r = link->exchange("ZS\r\n", row.flags, {});
    const QByteArray sent = QByteArray::fromStdString(row.send);
    EXPECT_EQ(r.end, row.end) << int(row.flags) << " " << row.send;
    // A timed-out wait returns everything that came. A complete one may stop early, so its reply
    // need only be a prefix of what was sent and must satisfy the rule.
    if (row.end == ExchangeEnd::TimedOut) {
      EXPECT_EQ(r.reply, sent) << int(row.flags);
    } else {
      // The wait ends where the rule first holds: what follows may come later.
      EXPECT_TRUE(sent.startsWith(r.reply)) << int(row.flags) << " " << r.reply.toStdString();
      EXPECT_TRUE(ReplyIsComplete(bytesToText(r.reply), row.flags)) << int(row.flags);
    }
    EXPECT_TRUE(far->waitReceived(before + 4));
    EXPECT_EQ(far->received().mid(before), "ZS\r\n");
  }
}

// Pauses shorter than the time-out, no end text: every piece is collected,
// though together they take longer than the time-out, which counts from the
// last piece.
TEST_P(LinkContract, ReplyInPiecesAndTimeOutFromTheLastPiece) {
  // The time-out is 3 seconds and the pieces are 1.7 seconds apart, 3.4 seconds in all. All three
  // pieces are still collected, and the callback sees each piece as it comes.
  const std::unique_ptr<PrinterLink> link = far->link(3);
  ASSERT_FALSE(link->open({}));
  far->answer({{2, 0, "AB"}, {2, 1700, "CD"}, {2, 1700, "EF"}});
  QByteArray shown;
  const ExchangeResult r = link->exchange("ZS", kReplyOkLf, {}, [&](const QByteArray &p) { shown += p; });
  EXPECT_EQ(r.end, ExchangeEnd::TimedOut);
  EXPECT_EQ(r.reply, "ABCDEF");
  EXPECT_EQ(shown, "ABCDEF");
  EXPECT_FALSE(r.failure);
}

// The far end answers after all 256 bytes have come, echoing them plus "OK\n", so every byte value
// is carried in both directions.
TEST_P(LinkContract, AllByteValuesBothWays) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  const std::unique_ptr<PrinterLink> link = far->link(20);
  ASSERT_FALSE(link->open({}));
  far->answer({{256, 0, bytes + "OK\n"}});
  const ExchangeResult r = link->exchange(QByteArray::fromStdString(bytes), kReplyOkLf, {});
  EXPECT_EQ(r.end, ExchangeEnd::Complete);
  EXPECT_EQ(far->received(), QByteArray::fromStdString(bytes));
  EXPECT_EQ(r.reply, QByteArray::fromStdString(bytes + "OK\n"));
}

TEST_P(LinkContract, LongCommandGoesOutInOrder) {
  QByteArray command;
  // A repeating A to Z pattern, so bytes that are lost or reordered show up in the comparison.
  for (qsizetype i = 0; i < far->longCommand(); ++i) command += char('A' + i % 26);
  const std::unique_ptr<PrinterLink> link = far->link(20);
  ASSERT_FALSE(link->open({}));
  // send may leave bytes in transit; flush must then report the whole command delivered, matching
  // the handed-on count.
  const Delivery d = link->send(command, {});
  EXPECT_FALSE(d.failure);
  EXPECT_FALSE(d.stopped);
  const Delivery flushed = link->flush({});
  EXPECT_TRUE(flushed.complete());
  EXPECT_EQ(flushed.delivered, command.size());
  EXPECT_EQ(link->handedOn(), command.size());
  ASSERT_TRUE(far->waitReceived(command.size()));
  EXPECT_EQ(far->received(), command);
}

TEST_P(LinkContract, StopEndsTheWaitKeepingWhatCame) {
  const std::unique_ptr<PrinterLink> link = far->link(30);
  ASSERT_FALSE(link->open({}));
  far->answer({{2, 0, "par"}});
  QByteArray shown;
  bool stop = false;
  // Sets stop once "par" has been shown. With a 30-second time-out, only the stop can end this
  // wait in time.
  testsupport::WhenReady stopOnce([&] { return shown == "par"; }, [&] { stop = true; });
  const ExchangeResult r = link->exchange(
      "ZS", kReplyOkLf, [&] { return stop; }, [&](const QByteArray &p) { shown += p; });
  EXPECT_EQ(r.end, ExchangeEnd::Stopped);
  EXPECT_EQ(r.reply, "par");
  EXPECT_FALSE(r.failure);
}

// A file goes out whole in pieces; a stop says how far it got; a file that
// cannot be read is named.
TEST_P(LinkContract, FileSentInPiecesAndAStopSaysHowFarItGot) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("content.bin");
  QByteArray content;
  // char(i * 13) varies the bytes so that a misplaced piece changes the content.
  for (qsizetype i = 0; i < far->fileSize(); ++i) content += char(i * 13);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  const std::unique_ptr<PrinterLink> link = far->link(20);
  ASSERT_FALSE(link->open({}));
  std::vector<qint64> seen;
  const Delivery whole =
      link->sendFile(path, {}, [&](qint64 delivered, qint64) { seen.push_back(delivered); });
  EXPECT_TRUE(whole.complete());
  EXPECT_EQ(whole.delivered, content.size());
  EXPECT_EQ(whole.total, content.size());
  EXPECT_GT(seen.size(), 1u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  ASSERT_TRUE(far->waitReceived(content.size()));
  EXPECT_EQ(far->received(), content);

  // Stopped once the first piece has been reported.
  bool reported = false;
  // The stop predicate turns true after the first progress report. The far end must then receive
  // exactly the delivered prefix, appended after the first whole copy.
  const Delivery part = link->sendFile(
      path, [&] { return reported; }, [&](qint64, qint64) { reported = true; });
  EXPECT_TRUE(part.stopped);
  EXPECT_FALSE(part.complete());
  EXPECT_EQ(part.total, content.size());
  EXPECT_LT(part.delivered, part.total);
  ASSERT_TRUE(far->waitReceived(content.size() + part.delivered));
  EXPECT_EQ(far->received().mid(content.size(), part.delivered), content.left(part.delivered));

  // A file that cannot be opened fails with kTextFileNotOpened, and the failure's detail ends with
  // the file's path.
  const Delivery missing = link->sendFile(folder.filePath("missing.bin"), {}, {});
  EXPECT_TRUE(missing.failure);
  EXPECT_EQ(missing.failure.textNumber, kTextFileNotOpened);
  EXPECT_TRUE(missing.failure.detail.endsWith(folder.filePath("missing.bin")));
}

// Runs every contract case over both the pseudo-terminal and the loopback connection, named Pty
// and Loopback.
INSTANTIATE_TEST_SUITE_P(Links, LinkContract, ::testing::Values(Far::Pty, Far::Loopback),
                         [](const auto &info) { return std::string(farName(info.param)); });
