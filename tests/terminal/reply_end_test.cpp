// The reply-end watch when a wait starts a new reply in the same text.
#include "link/reply_end.h"

#include <gtest/gtest.h>

using namespace links;

namespace {

TEST(ReplyEndWatch, StartsAfreshWhenTheReplyGetsShorter) {
  const QString esc(QChar(27));
  struct Row {
    const char *what;
    QString before;  // watched first, without an end
    QString after;   // the new, shorter reply
    uint8_t flags;
  };
  const Row rows[] = {
      {"OK and LF", "a reply without its end", "OK\n", 0},
      {"ESC DONE", "a reply without its end", esc + "DONE", 1},
      {"ESC READY after a long wait", QString(5000, 'x'), "r" + esc + "READY", 1},
  };
  for (const Row &r : rows) {
    ReplyEndWatch watch;
    ASSERT_FALSE(watch.isComplete(r.before, r.flags)) << r.what;
    ASSERT_TRUE(ReplyIsComplete(r.after, r.flags)) << r.what;
    EXPECT_TRUE(watch.isComplete(r.after, r.flags)) << r.what;
  }
}

}  // namespace
