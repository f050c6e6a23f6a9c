// The reply-end test of both links.
#pragma once

#include <QString>

#include <cstdint>

namespace links {

enum ReplyFlag : uint8_t {
    kReplyOkLf = 0,         // no flag: "OK" followed by LF
    kReplyEscDoneReady = 1, // ESC "DONE" or ESC "READY"
    kReplyAtOnce = 2,
    kReplyWhileEmpty = 8,
};

bool ReplyIsComplete(const QString &text, uint8_t replyFlags);

}  // namespace links
