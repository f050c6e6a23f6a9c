/*
 * Gives the link-independent parts: an acknowledgement counter that splits incoming bytes into
 * lines, a file sender built on send and flush, the turn-by-turn reply wait, the wait for
 * acknowledgements and a failure's text. sendFile and awaitAcknowledgements use only the virtual
 * PrinterLink calls, so they work on any link.
 */
#include "link/printer_link.h"

#include "link/event_wait.h"
#include "link/link_globals.h"

#include <QFile>

#include <algorithm>

namespace links {

namespace {
constexpr qint64 kFilePiece = 16384;
constexpr int kLongestReplyLine = 4096;
}  // namespace

QString bytesToText(const QByteArray &bytes) { return QString::fromLatin1(bytes); }

QByteArray textToBytes(QStringView text) { return text.toLatin1(); }

// Bytes before a line feed collect in line_ across calls, so a line split between pieces counts
// once; past 4096 bytes the rest of a line is dropped, but its end still counts.
void AckCounter::feed(const QByteArray &bytes) {
  for (const char c : bytes) {
    if (c != '\n') {
      if (line_.size() < kLongestReplyLine) line_ += c;
      continue;
    }
    QByteArray line = line_;
    line_.clear();
    if (line.endsWith('\r')) line.chop(1);
    // For "T20OK\r\n" the count rises and "T20" is kept; a bare "OK" leaves nothing to keep.
    if (line.endsWith("OK")) {
      ++acks_;
      line.chop(2);
    }
    // A reply in front of an "OK" on the same line is a reply too.
    if (line.startsWith('\x1b')) line.remove(0, 1);
    if (line.isEmpty()) continue;
    if (others_.size() >= kKeptReplies) {
      others_.removeFirst();
      ++dropped_;
    }
    others_.append(QString::fromLatin1(line));
  }
}

Delivery PrinterLink::sendFile(const QString &path, const StopToken &stop, const DeliveryProgress &progress,
                               qint64 lines) {
  Delivery result;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.failure = {kLinkWriteFailed, kTextFileNotOpened, file.errorString() + QStringLiteral(": ") + path};
    return result;
  }
  result.total = file.size();
  // Progress is counted from the link's totals at the start, so earlier traffic on the link does
  // not count.
  const qint64 base = delivered();
  const qint64 handedBase = handedOn();
  auto report = [&] {
    result.delivered = std::clamp<qint64>(delivered() - base, 0, result.total);
    if (progress) progress(result.delivered, result.total);
  };
  while (!file.atEnd()) {
    if (stop && stop()) {
      result.stopped = true;
      report();
      return result;
    }
    const QByteArray piece = file.read(kFilePiece);
    if (piece.isEmpty()) {
      result.failure = {kLinkWriteFailed, kTextFileNotOpened,
                        file.errorString() + QStringLiteral(": ") + path};
      break;
    }
    // The file's lines are declared once, with its first piece.
    const Delivery d = send(piece, stop, file.pos() == piece.size() || lines < 0 ? lines : 0);
    report();
    if (d.failure || d.stopped) {
      result.failure = d.failure;
      result.stopped = d.stopped;
      return result;
    }
  }
  if (!result.failure) {
    const Delivery d = flush(stop, [&](qint64, qint64) { report(); });
    result.failure = d.failure;
    result.stopped = d.stopped;
  }
  report();
  // Bytes handed on before a failure but never delivered are not counted.
  result.delivered = std::min(result.delivered, handedOn() - handedBase);
  return result;
}

ReplyWait::ReplyWait(uint8_t replyFlags, const StopToken &stop, const ReplyPiece &onPiece)
    : flags_(replyFlags), stop_(stop), onPiece_(onPiece) {
  sinceData_.start();
}

// New bytes go to onPiece and restart the quiet timer before the end test; with kReplyWhileEmpty
// the test also runs when nothing new came.
std::optional<ExchangeEnd> ReplyWait::turn(const QByteArray &received) {
  if (received.size() > seen_) {
    if (onPiece_) onPiece_(received.mid(seen_));
    seen_ = received.size();
    sinceData_.restart();
    if (watch_.isComplete(received, flags_)) return ExchangeEnd::Complete;
  } else if ((flags_ & kReplyWhileEmpty) && watch_.isComplete(received, flags_)) {
    return ExchangeEnd::Complete;
  }
  if (stop_ && stop_()) return ExchangeEnd::Stopped;
  return std::nullopt;
}

// 0 s gives 0 ms; 1 s or more gives 1000 ms.
int closeGraceMs(int timeoutSeconds) { return std::clamp(timeoutSeconds * 1000, 0, 1000); }

AckWaitEnd awaitAcknowledgements(PrinterLink &link, qint64 expected, qint64 quietMs, const StopToken &stop) {
  constexpr qint64 kLongestSleepMs = 1000;
  QElapsedTimer quiet;
  quiet.start();
  qint64 seen = -1;
  for (;;) {
    // Reading is what feeds the counter.
    link.takeReceived();
    const AckCounter &acks = link.acknowledgements();
    // Any acknowledgement or kept reply line changes this sum, even once the list is full, so any
    // reply restarts the quiet time.
    const qint64 now = acks.acknowledged() + acks.otherReplies().size() + acks.droppedReplies();
    if (now != seen) {
      seen = now;
      quiet.restart();
    }
    if (acks.acknowledged() >= expected) return AckWaitEnd::AllAcknowledged;
    if (!link.isOpen()) return AckWaitEnd::PrinterGone;
    if (stop && stop()) return AckWaitEnd::Stopped;
    if (quiet.elapsed() >= quietMs) return AckWaitEnd::Quiet;
    // Sleeps at most 1000 ms, or until the quiet time would run out.
    EventWait::sleep(int(std::clamp<qint64>(quietMs - quiet.elapsed(), 0, kLongestSleepMs)));
  }
}

QString failureText(const LinkFailure &failure) {
  if (!failure) return {};
  if (failure.detail.isEmpty()) return languageText(failure.textNumber);
  return languageText(failure.textNumber) + QStringLiteral(": ") + failure.detail;
}

}  // namespace links
