/*
 * Holds the shared receive, exchange and delivery logic of a link, built on members it calls such
 * as readArrived, isOpen, sendCommand and delivered. Received bytes accumulate in received_ and
 * feed the acknowledgement counter. exchange clears them, sends the command, then loops until
 * ReplyWait ends the turn, the link closes or the quiet time reaches timeoutMs.
 */
#include "link/link_base.h"

#include "link/event_wait.h"
#include "link/link_globals.h"

#include <algorithm>

namespace links {

// Example: 2500 ms left gives 1000, and a negative value gives 0.
int linkSleepMs(qint64 left) {
  constexpr int kLongestSleepMs = 1000;
  return int(std::clamp<qint64>(left, 0, kLongestSleepMs));
}

void LinkBase::keep(const QByteArray &bytes) {
  if (bytes.isEmpty()) return;
  acks_.feed(bytes);
  received_ += bytes;
  // Outside an exchange only the last kReceivedBound bytes are kept, while during one the reply is
  // kept whole; acks_ sees every byte either way.
  if (!exchanging_ && received_.size() > kReceivedBound)
    received_.remove(0, received_.size() - kReceivedBound);
}

void LinkBase::resetCounts() {
  received_.clear();
  acks_.reset();
  handed_ = linesSent_ = 0;
  linesUnknown_ = false;
}

void LinkBase::countLines(qint64 lines) {
  if (lines < 0)
    linesUnknown_ = true;
  else
    linesSent_ += lines;
}

void LinkBase::forgetAwaitedLines() {
  linesUnknown_ = false;
  // The lines still owed become those already acknowledged, so none are outstanding.
  linesSent_ = acks_.acknowledged();
}

// Reads what is pending first, then hands over and empties the buffer.
QByteArray LinkBase::takeReceived() {
  readArrived();
  return std::exchange(received_, QByteArray());
}

ExchangeResult LinkBase::exchange(const QByteArray &command, uint8_t replyFlags, const StopToken &stop,
                                  const ReplyPiece &onPiece) {
  ExchangeResult result;
  if (!isOpen()) {
    result.end = ExchangeEnd::Failed;
    result.failure = notOpenFailure();
    return result;
  }
  // What came before the command is no part of its reply.
  readArrived();
  received_.clear();
  if (!command.isEmpty()) {
    const Delivery d = sendCommand(command, stop);
    if (d.failure || d.stopped) {
      result.end = d.stopped ? ExchangeEnd::Stopped : ExchangeEnd::Failed;
      result.failure = d.failure;
      return result;
    }
  }
  exchanging_ = true;
  ReplyWait wait(replyFlags, stop, onPiece);
  result.end = ExchangeEnd::TimedOut;
  while (true) {
    const bool there = readArrived();
    if (const auto end = wait.turn(received_)) {
      result.end = *end;
      break;
    }
    // A turn in which readArrived reports nothing counts as the peer having closed.
    if (!there || !isOpen()) {
      result.end = ExchangeEnd::PeerClosed;
      result.failure = lostFailure();
      break;
    }
    if (wait.quietMs() >= timeoutMs()) break;
    EventWait::sleep(linkSleepMs(timeoutMs() - wait.quietMs()));
  }
  exchanging_ = false;
  result.reply = std::exchange(received_, QByteArray());
  // A reply that ended by its rule answered every line before it; any
  // other end leaves unknown what the printer still owes.
  if (result.end == ExchangeEnd::Complete)
    forgetAwaitedLines();
  else
    linesUnknown_ = true;
  return result;
}

Delivery LinkBase::awaitDelivered(qint64 window, const StopToken &stop, const DeliveryProgress &progress) {
  Delivery result;
  result.total = handed_;
  StallWatch stall = stallWatch();
  while (true) {
    result.delivered = delivered();
    if (progress) progress(result.delivered, result.total);
    // Ends once at most window are handed over but undelivered: with 1000 handed and a window of
    // 200, it stops at 800 delivered.
    if (result.total - result.delivered <= window) break;
    if (stop && stop()) {
      result.stopped = true;
      break;
    }
    if (!isOpen()) {
      result.failure = lostFailure();
      break;
    }
    // Any progress restarts the stall clock, so only a full timeoutMs_ with no delivery fails.
    if (stall.stalled(result.delivered)) {
      result.failure = stallFailure();
      break;
    }
    EventWait::sleep(queuePollMs(stall.leftMs()));
    readArrived();
  }
  result.delivered = delivered();
  return result;
}

bool LinkBase::StallWatch::stalled(qint64 delivered) {
  if (delivered > last_) {
    last_ = delivered;
    since_.restart();
    return false;
  }
  return since_.elapsed() >= timeoutMs_;
}

LinkFailure LinkBase::stallFailure() const {
  return {kLinkWriteFailed, kTextSendError,
          QStringLiteral("the printer took nothing for %1 s (%2)").arg(timeoutSeconds_).arg(address())};
}

}  // namespace links
