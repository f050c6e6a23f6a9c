#include "link/reply_end.h"

#include <algorithm>

namespace links {

namespace {

const QString kEscDone = QStringLiteral(
    "\x1b"
    "DONE");
const QString kEscReady = QStringLiteral(
    "\x1b"
    "READY");
const QString kOkLf = QStringLiteral("OK\n");

// The rules on the text where a new end text can be (`searched`) and on the
// whole text (`whole`, for the empty rule).
bool complete(QStringView searched, const QString &whole, uint8_t replyFlags) {
  if ((replyFlags & kReplyEscDoneReady) && (searched.contains(kEscDone) || searched.contains(kEscReady)))
    return true;
  if (replyFlags & kReplyAtOnce) return true;
  if ((replyFlags & kReplyWhileEmpty) && whole.isEmpty()) return true;
  if (replyFlags == 0 && searched.contains(kOkLf)) return true;
  return false;
}

}  // namespace

bool ReplyIsComplete(const QString &text, uint8_t replyFlags) { return complete(text, text, replyFlags); }

bool ReplyEndWatch::isComplete(const QString &reply, uint8_t replyFlags) {
  // The longest end text, ESC "READY", can begin this many characters
  // before the part not searched yet.
  const qsizetype overlap = kEscReady.size() - 1;
  if (reply.size() < scanned) scanned = 0;  // the reply was started afresh
  const qsizetype from = std::max<qsizetype>(0, scanned - overlap);
  scanned = reply.size();
  return complete(QStringView(reply).mid(from), reply, replyFlags);
}

bool ReplyEndWatch::isComplete(const QByteArray &reply, uint8_t replyFlags) {
  const qsizetype overlap = kEscReady.size() - 1;
  if (reply.size() < scanned) scanned = 0;
  const qsizetype from = std::max<qsizetype>(0, scanned - overlap);
  scanned = reply.size();
  const QString searched = QString::fromLatin1(reply.constData() + from, reply.size() - from);
  return complete(searched, reply.isEmpty() ? QString() : searched, replyFlags);
}

}  // namespace links
