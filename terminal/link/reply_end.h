// The reply-end test of both links.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace links {

enum ReplyFlag : uint8_t {
  kReplyOkLf = 0,          // no flag: "OK" followed by LF
  kReplyEscDoneReady = 1,  // ESC "DONE" or ESC "READY"
  kReplyAtOnce = 2,
  kReplyWhileEmpty = 8,
};

bool ReplyIsComplete(const QString &text, uint8_t replyFlags);

// ReplyIsComplete for a reply that grows while it is watched: each part is
// searched once (plus the few characters an end text can straddle), so a
// long reply arriving in small pieces costs linear, not quadratic, time.
class ReplyEndWatch {
 public:
  bool isComplete(const QString &reply, uint8_t replyFlags);
  // The same for a reply held as bytes.
  bool isComplete(const QByteArray &reply, uint8_t replyFlags);

 private:
  qsizetype scanned = 0;
};

}  // namespace links
