/*
 * Wraps a LinkSession and its PrinterLink behind PrinterConnection. open() builds link settings
 * from the LinkTarget; for a device named by path, it first writes a private [SerialPorts] file
 * that maps COM1 to that device. exchange(), send() and flush() forward to the link with
 * interrupted() as the stop test and turn link failures into text, and send() and flush() keep
 * that text for failure(). markReplies() records the acknowledgement counter's totals, so
 * replies() and settle() count only what came after it. close() and abandon() drop the session and
 * set an empty serial ports file, and the destructor calls close().
 */
#include "printer_connection.h"

#include "cli.h"

#include "link/class_comm.h"
#include "link/event_wait.h"
#include "link/link_session.h"
#include "link/reply_end.h"
#include "platform/profile.h"
#include "platform/serial.h"

#include <QTemporaryDir>

#include <algorithm>

namespace ziva_cli {

namespace {

// A device named on the command line is opened as this COM number, through
// a [SerialPorts] file of our own.
constexpr int kNamedDevicePort = 1;

// Pairs a link failure code with the words put before its detail text.
struct FailureWords {
  int32_t code;
  const char *words;
};

constexpr FailureWords kFailureWords[] = {
    {links::kLinkNotOpen, "not open"},
    {links::kLinkOpenFailed, "cannot open the link"},
    {links::kLinkWriteFailed, "error while sending"},
    {links::kLinkLost, "communication error"},
    {links::kLinkStopped, "stopped"},
};

// Prefixes the detail with the words of its code, so kLinkLost with detail "reset" gives
// "communication error: reset"; a code not in the table yields the detail alone.
QString describe(const links::LinkFailure &f) {
  for (const FailureWords &row : kFailureWords)
    if (row.code == f.code) return QLatin1String(row.words) + QStringLiteral(": ") + f.detail;
  return f.detail;
}

// Every wait of the link ends early once the operator interrupts.
bool neverStop() { return interrupted(); }

}  // namespace

QString LinkTarget::address() const {
  return kind == Kind::Tcp ? host + QLatin1Char(':') + QString::number(port) : device;
}

// link points into session and is null whenever session is, so testing link is enough to know the
// connection is open.
struct PrinterConnection::Impl {
  LinkTarget target;
  // Holds the Vastrel.ini of a named device for as long as the connection lives, so the file
  // exists while the link may read it.
  QTemporaryDir portsFolder;
  std::unique_ptr<links::LinkSession> session;
  links::PrinterLink *link = nullptr;
  QString failure;
  // The counter's totals at the mark.
  qint64 acksAtMark = 0;
  // Counts both kept and dropped other replies, matching othersSeen().
  qint64 othersAtMark = 0;

  // Adds the dropped count to the kept list's size, so the total keeps growing even when replies
  // fall out of the kept list.
  qint64 othersSeen() const {
    const links::AckCounter &c = link->acknowledgements();
    return c.otherReplies().size() + c.droppedReplies();
  }
};

// Only stores the target; nothing is opened until open().
PrinterConnection::PrinterConnection(const LinkTarget &target) : d_(std::make_unique<Impl>()) {
  d_->target = target;
}

PrinterConnection::~PrinterConnection() { close(); }

// Once open, the link's own address is reported; otherwise the target's.
QString PrinterConnection::address() const { return d_->link ? d_->link->address() : d_->target.address(); }

QString PrinterConnection::open() {
  Impl &d = *d_;
  const LinkTarget &t = d.target;
  links::LinkSettings settings;
  settings.general = t.general;
  if (t.kind == LinkTarget::Kind::Tcp) {
    settings.choice = links::kLinkTcpIp;
    settings.tcp.SetValues(t.port, t.host);
  } else {
    settings.choice = links::kLinkSerial;
    settings.serial = t.serial;
    // A zero or negative COM number is replaced below by kNamedDevicePort.
    settings.serial.NumPort = static_cast<int16_t>(t.comPort);
    // A device named by path is written as COM1 in the [SerialPorts] section of a private
    // Vastrel.ini; that file is handed to the platform layer and the link then opens COM1.
    if (t.comPort <= 0) {
      const std::string file = d.portsFolder.filePath(QStringLiteral("Vastrel.ini")).toStdString();
      // Fails before any session exists if the temporary folder could not be made or the entry
      // could not be written.
      if (!d.portsFolder.isValid() ||
          !platform::writeProfileString(file, "SerialPorts", "COM" + std::to_string(kNamedDevicePort),
                                        t.device.toStdString()))
        return QStringLiteral("cannot name %1 for the serial link in %2").arg(t.device, d.portsFolder.path());
      platform::setSerialPortsFile(file);
      settings.serial.NumPort = kNamedDevicePort;
    }
  }
  d.session = std::make_unique<links::LinkSession>(settings);
  d.link = &d.session->link();
  // On failure, the session is dropped at once so link stays null and later calls report the
  // connection as not open.
  if (const links::LinkFailure f = d.link->open(neverStop)) {
    d.session.reset();
    d.link = nullptr;
    return describe(f);
  }
  return {};
}

Reply PrinterConnection::exchange(const QByteArray &command) {
  Reply reply;
  // When the connection is not open, a Failed reply naming the address comes back without touching
  // the link.
  if (!d_->link) {
    reply.end = ReplyEnd::Failed;
    reply.failure = QStringLiteral("%1 is not open").arg(address());
    return reply;
  }
  const links::ExchangeResult r = d_->link->exchange(command, links::kReplyOkLf, neverStop);
  reply.bytes = r.reply;
  switch (r.end) {
    case links::ExchangeEnd::Complete: return reply;
    case links::ExchangeEnd::TimedOut:
      // A printer that sends no "OK" ends its reply by falling silent: the
      // time-out after its last data completes a reply, as in the main window.
      if (!reply.bytes.isEmpty()) return reply;
      // An empty time-out is a failure; with iTimeOutInSeconds 5 it reads "no complete reply from
      // host:2101 within 5 s".
      reply.end = ReplyEnd::TimedOut;
      reply.failure = QStringLiteral("no complete reply from %1 within %2 s")
                          .arg(address())
                          .arg(d_->target.general.iTimeOutInSeconds);
      return reply;
    case links::ExchangeEnd::PeerClosed: reply.end = ReplyEnd::PeerClosed; break;
    // An operator stop is reported as Failed, with its own message.
    case links::ExchangeEnd::Stopped:
      reply.end = ReplyEnd::Failed;
      reply.failure = QStringLiteral("stopped by the operator while waiting for %1").arg(address());
      return reply;
    case links::ExchangeEnd::Failed: reply.end = ReplyEnd::Failed; break;
  }
  // PeerClosed and Failed end here: a link failure is described; with none, the peer closing the
  // connection is reported.
  reply.failure = r.failure ? describe(r.failure) : QStringLiteral("%1 closed the connection").arg(address());
  return reply;
}

bool PrinterConnection::send(const QByteArray &bytes, qint64 lines) {
  if (!d_->link) return false;
  const links::Delivery delivery = d_->link->send(bytes, neverStop, lines);
  // Failure is tested before stopped, so the link's error wins when both are set.
  if (delivery.failure) {
    d_->failure = describe(delivery.failure);
    return false;
  }
  if (delivery.stopped) {
    d_->failure = QStringLiteral("stopped by the operator");
    return false;
  }
  return true;
}

bool PrinterConnection::flush() {
  if (!d_->link) return false;
  const links::Delivery delivery = d_->link->flush(neverStop);
  if (delivery.failure) {
    d_->failure = describe(delivery.failure);
    return false;
  }
  // A stop records its message but does not force false; the result comes from complete().
  if (delivery.stopped) d_->failure = QStringLiteral("stopped by the operator");
  return delivery.complete();
}

// Both counters read 0 while the connection is not open.
qint64 PrinterConnection::handedOn() const { return d_->link ? d_->link->handedOn() : 0; }

qint64 PrinterConnection::delivered() { return d_->link ? d_->link->delivered() : 0; }

// Takes and discards what has been received so far, then records the counter's totals that
// replies() and settle() measure from.
void PrinterConnection::markReplies() {
  if (!d_->link) return;
  d_->link->takeReceived();
  d_->acksAtMark = d_->link->acknowledgements().acknowledged();
  d_->othersAtMark = d_->othersSeen();
}

ReplyTally PrinterConnection::replies() const {
  ReplyTally tally;
  if (!d_->link) return tally;
  const links::AckCounter &c = d_->link->acknowledgements();
  // Acknowledgements are counted from the mark by subtracting the stored total.
  tally.acknowledged = c.acknowledged() - d_->acksAtMark;
  const qint64 fresh = d_->othersSeen() - d_->othersAtMark;
  // With othersAtMark 10, othersSeen 16 and 4 replies in the list: fresh is 6 and kept is 4, the
  // last 4 entries are returned, and 2 are counted as dropped.
  const qint64 kept = std::min<qint64>(fresh, c.otherReplies().size());
  tally.otherReplies = c.otherReplies().mid(c.otherReplies().size() - kept);
  tally.droppedReplies = fresh - kept;
  return tally;
}

PrinterConnection::Settled PrinterConnection::settle(qint64 expectedAcks) {
  Impl &d = *d_;
  if (!d.link) return Settled::PrinterGone;
  // The quiet period is the reply time-out in milliseconds, so 5 s gives 5000.
  const qint64 quietMs = qint64(d.target.general.iTimeOutInSeconds) * 1000;
  // The counter's total is compared with the mark plus expectedAcks, so only acknowledgements
  // since markReplies() count.
  switch (links::awaitAcknowledgements(*d.link, d.acksAtMark + expectedAcks, quietMs, neverStop)) {
    case links::AckWaitEnd::AllAcknowledged: return Settled::AllAcknowledged;
    case links::AckWaitEnd::Quiet: return Settled::Quiet;
    case links::AckWaitEnd::PrinterGone: return Settled::PrinterGone;
    // Stopped, like any value not listed, ends as Settled::Stopped.
    case links::AckWaitEnd::Stopped: break;
  }
  return Settled::Stopped;
}

// Tests session rather than link. The byte count is taken from closeDiscarding() before close()
// drops the session; not open returns 0.
qint64 PrinterConnection::abandon() {
  if (!d_->session) return 0;
  const qint64 reached = d_->link->closeDiscarding();
  close();
  return reached;
}

QString PrinterConnection::failure() const { return d_->failure; }

// Returns at once when there is no session, so the destructor may call it after an explicit close.
void PrinterConnection::close() {
  if (!d_->session) return;
  d_->session->close();
  d_->session.reset();
  d_->link = nullptr;
  // Sets an empty serial ports file so a later connection does not inherit this one's COM1
  // mapping.
  platform::setSerialPortsFile({});
}

}  // namespace ziva_cli
