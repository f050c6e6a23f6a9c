#include "link/reply_end.h"

namespace links {

bool ReplyIsComplete(const QString &text, uint8_t replyFlags)
{
    if (replyFlags & kReplyEscDoneReady) {
        if (text.contains(QStringLiteral("\x1b" "DONE")) || text.contains(QStringLiteral("\x1b" "READY")))
            return true;
    }
    if (replyFlags & kReplyAtOnce)
        return true;
    if ((replyFlags & kReplyWhileEmpty) && text.isEmpty())
        return true;
    if (replyFlags == 0 && text.contains(QStringLiteral("OK\n")))
        return true;
    return false;
}

}  // namespace links
