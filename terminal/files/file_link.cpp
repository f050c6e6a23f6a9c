/*
 * Carries command-file sends over the program's link session and counts the command lines the
 * printer should acknowledge. Texts and payloads collect in a buffer that is handed on to the
 * PrinterLink once it reaches kGather bytes, and before any file, request, wait, finish or close.
 * DeliveredLines records the link offset of every command-line LF and counts it once the link
 * reports those bytes delivered. A send runs open, the sends, then ask, finish and
 * awaitAcknowledgements as needed, then close or abandon, and each step checks running_ first.
 * tally combines the link's counters with the marks taken at the last ask, and after close it
 * returns the copy saved then.
 */
#include "files/file_link.h"

#include <QFile>

#include <algorithm>

#include "link/printer_link.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "settings/cgen.h"
#include "shell/command_compose.h"

namespace vastrel::files {

namespace {
// The operator's own request, separate from the link-level flag that the link may raise when it
// ends a file.
bool operatorStop = false;
}

void RequestStopToSend() {
  operatorStop = true;
  links::setStopToSend(true);
}

void ClearStopToSend() {
  operatorStop = false;
  links::setStopToSend(false);
}

bool StopToSendRequested() { return operatorStop; }

void DeliveredLines::handedOn(qint64 at, const QByteArray &bytes) {
  // Each LF is stored at its link offset: with at = 100 and "A\nB\n", the offsets stored are 101
  // and 103.
  for (qsizetype i = bytes.indexOf('\n'); i >= 0; i = bytes.indexOf('\n', i + 1)) onTheWay_.push_back(at + i);
  handed_ += bytes.count('\n');
}

qint64 DeliveredLines::delivered(qint64 deliveredBytes) {
  // An offset below deliveredBytes is delivered; continuing the example, 102 delivered removes 101
  // and sets done_ to 1, leaving 103 in the list.
  while (!onTheWay_.empty() && onTheWay_.front() < deliveredBytes) {
    onTheWay_.pop_front();
    ++done_;
  }
  return done_;
}

struct SessionFileLink::Running {
  std::unique_ptr<links::LinkSession::Activity> activity;
};

SessionFileLink::SessionFileLink(links::LinkSession &session, CGen &settings)
    : session_(session), settings_(settings) {}

SessionFileLink::~SessionFileLink() { close(); }

bool SessionFileLink::open() {
  failure_.clear();
  // A second open keeps the running send and its counters and only clears the last failure.
  if (running_) return true;
  lines_.reset();
  acksAtMark_ = othersAtMark_ = 0;
  reachedAtMost_ = -1;
  printerGone_ = false;
  closedTally_.reset();
  auto activity = session_.begin(QStringLiteral("sending a command file"));
  if (!activity) {
    // begin fails while another operation holds the session; no link is opened then.
    session_.refuse();
    return false;
  }
  session_.setSettings(links::LinkSettingsOf(settings_));
  const links::LinkFailure f =
      session_.link().open([this] { return StopToSendRequested() || session_.stopRequested(); });
  if (f) {
    failure_ = links::failureText(f);
    links::showMessage(links::languageText(f.textNumber), f.detail);
    return false;
  }
  // running_ owns the session activity for as long as the link is open; resetting it ends the
  // operation.
  running_ = std::make_unique<Running>();
  running_->activity = std::move(activity);
  return true;
}

bool SessionFileLink::delivered(bool stopped, bool failed, const QString &reason) {
  if (failed) {
    failure_ = reason;
    return false;
  }
  // A stop is not a failure here; finish checks the stop itself.
  Q_UNUSED(stopped);
  return true;
}

bool SessionFileLink::sendString(const QString &text) { return sendLines(text, -1); }

bool SessionFileLink::sendLines(const QString &text, qint64 lines) {
  if (!running_) {
    failure_ = QStringLiteral("the link is not open");
    return false;
  }
  QChar missing;
  const std::optional<QByteArray> bytes = ToWindows1252(text, &missing);
  if (!bytes) {
    failure_ = MissingCharacterText(missing);
    return false;
  }
  // The text goes out only when every character has a Windows-1252 byte; otherwise the first
  // missing character is named.
  return gather(*bytes, lines, true);
}

bool SessionFileLink::gather(const QByteArray &bytes, qint64 lines, bool command) {
  // Offsets are the link's handed-on total plus what is already gathered, so they match the link's
  // count once handed on. Payload bytes are not counted as command lines.
  if (command) lines_.handedOn(session_.link().handedOn() + gathered_.size(), bytes);
  gathered_ += bytes;
  // Once a text of unknown lines is among them, the piece's lines are unknown.
  gatheredLines_ = gatheredLines_ < 0 || lines < 0 ? -1 : gatheredLines_ + lines;
  // Bytes are handed on only once the buffer holds kGather (16384) bytes or more.
  return gathered_.size() < kGather || handOn();
}

bool SessionFileLink::sendPayload(const QByteArray &bytes) {
  if (!running_) {
    failure_ = QStringLiteral("the link is not open");
    return false;
  }
  return gather(bytes, 0, false);
}

bool SessionFileLink::handOn() {
  // With nothing gathered, the result reports whether a failure is already pending.
  if (gathered_.isEmpty()) return failure_.isEmpty();
  const links::Delivery d = session_.link().send(
      gathered_, [this] { return StopToSendRequested() || session_.stopRequested(); }, gatheredLines_);
  // The buffer is emptied even after a failure, so the same bytes are never handed on twice.
  gathered_.resize(0);
  gatheredLines_ = 0;
  // Line ends delivered leave the count's list of those on their way.
  lines_.delivered(d.delivered);
  return delivered(d.stopped, bool(d.failure), links::failureText(d.failure));
}

bool SessionFileLink::sendFile(const QString &path, const Progress &progress) {
  return sendWholeFile(path, progress, false);
}

bool SessionFileLink::sendCommandFile(const QString &path, const Progress &progress) {
  return sendWholeFile(path, progress, true);
}

bool SessionFileLink::sendWholeFile(const QString &path, const Progress &progress, bool command) {
  if (!running_) {
    failure_ = QStringLiteral("the link is not open");
    return false;
  }
  // What was gathered goes first, so the file follows the earlier texts in order.
  if (!handOn()) return false;
  links::PrinterLink &link = session_.link();
  // A command file's line ends are noted as its bytes are handed on, read
  // a second time alongside the link, so only those on their way are held.
  QFile counted(path);
  const bool counting = command && counted.open(QIODevice::ReadOnly);
  const qint64 base = link.handedOn();
  auto note = [&] {
    // The file is read a second time, in pieces of at most 64 KiB, only up to what the link has
    // handed on, so the deque holds just the LFs of bytes already in flight.
    while (counting && counted.pos() < link.handedOn() - base) {
      const qint64 at = counted.pos();
      const QByteArray piece = counted.read(std::min<qint64>(link.handedOn() - base - at, 1 << 16));
      if (piece.isEmpty()) break;
      lines_.handedOn(base + at, piece);
    }
    lines_.delivered(link.delivered());
  };
  const links::Delivery d = link.sendFile(
      path, [this] { return StopToSendRequested() || session_.stopRequested(); },
      [&](qint64 sent, qint64 total) {
        note();
        if (progress) progress(sent, total);
      },
      command ? -1 : 0);
  note();
  // A stop that ended the file without failure becomes the operator's stop, so StopToSendRequested
  // reports it to later steps.
  if (d.stopped && !d.failure) RequestStopToSend();
  return delivered(d.stopped, bool(d.failure), links::failureText(d.failure));
}

qint64 SessionFileLink::othersSeen() const {
  const links::AckCounter &c = session_.link().acknowledgements();
  // Dropped replies are counted too, so the mark stays right after the list loses entries.
  return c.otherReplies().size() + c.droppedReplies();
}

std::optional<QByteArray> SessionFileLink::ask(const QByteArray &request) {
  if (!running_ || !handOn()) return std::nullopt;
  links::PrinterLink &link = session_.link();
  const links::ExchangeResult r = link.exchange(
      request, links::kReplyOkLf, [this] { return StopToSendRequested() || session_.stopRequested(); });
  // The marks are taken even when the exchange fails, so tally counts only replies that come after
  // this request.
  acksAtMark_ = link.acknowledgements().acknowledged();
  othersAtMark_ = othersSeen();
  if (r.end != links::ExchangeEnd::Complete) return std::nullopt;
  return r.reply;
}

bool SessionFileLink::awaitAcknowledgements() {
  if (!running_ || !handOn()) return false;
  links::PrinterLink &link = session_.link();
  // Acknowledgements expected are those at the mark plus the command lines delivered since.
  const qint64 expected = acksAtMark_ + lines_.delivered(link.delivered());
  // The quiet time is the setting in seconds turned into milliseconds: 5 gives 5000.
  const qint64 quietMs = qint64(session_.settings().general.iTimeOutInSeconds) * 1000;
  const links::AckWaitEnd end = links::awaitAcknowledgements(
      link, expected, quietMs, [this] { return StopToSendRequested() || session_.stopRequested(); });
  const qint64 acks = link.acknowledgements().acknowledged() - acksAtMark_;
  // A printer that went away without acknowledging anything since the mark is not flagged.
  printerGone_ = end == links::AckWaitEnd::PrinterGone && acks > 0;
  return end == links::AckWaitEnd::AllAcknowledged;
}

bool SessionFileLink::finish() {
  if (!running_ || !handOn()) return false;
  const links::Delivery d =
      session_.link().flush([this] { return StopToSendRequested() || session_.stopRequested(); });
  // A stop makes this false even when nothing failed.
  return delivered(d.stopped, bool(d.failure), links::failureText(d.failure)) && !d.stopped;
}

void SessionFileLink::close() {
  if (!running_) return;
  // Gathered bytes go out first, and the tally is saved before the link closes and forgets its
  // counters.
  handOn();
  closedTally_ = tally();
  session_.link().close();
  running_.reset();
}

void SessionFileLink::abandon() {
  if (!running_) return;
  // Stop means stop: what was gathered never goes, and what waits in the
  // link's queues is thrown away.
  gathered_.resize(0);
  gatheredLines_ = 0;
  // closeDiscarding's result becomes the upper bound of bytes the printer may have received.
  reachedAtMost_ = session_.link().closeDiscarding();
  closedTally_ = tally();
  running_.reset();
}

SendTally SessionFileLink::tally() {
  if (!running_ && closedTally_) return *closedTally_;
  SendTally t;
  links::PrinterLink &link = session_.link();
  t.handedOn = link.handedOn();
  t.delivered = link.delivered();
  t.reachedAtMost = reachedAtMost_;
  const links::AckCounter &c = link.acknowledgements();
  t.acknowledged = c.acknowledged() - acksAtMark_;
  const qint64 fresh = othersSeen() - othersAtMark_;
  // Only the newest replies since the mark are kept, clamped to what the list still holds: with 5
  // new replies but 3 in the list, the last 3 are taken.
  const qint64 kept = std::min<qint64>(fresh, c.otherReplies().size());
  t.otherReplies = c.otherReplies().mid(c.otherReplies().size() - kept);
  t.linesHandedOn = lines_.handed();
  // After abandon, lines are counted up to the upper bound rather than up to the delivered count.
  t.linesDelivered = lines_.delivered(reachedAtMost_ >= 0 ? reachedAtMost_ : t.delivered);
  t.printerGone = printerGone_;
  t.address = link.address();
  return t;
}

QString SessionFileLink::failureText() const { return failure_; }

}  // namespace vastrel::files
