#include "protocol/status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ziva::protocol::classifyStatus;

// Replies that carry NULs or are long still classify by their words.
TEST(Status, WholeReplyIsSearched) {
  const std::string withNul("\0park", 5);
  EXPECT_EQ(classifyStatus(withNul), 6121);
  const std::string longReply = std::string(100000, '.') + "Warn";
  EXPECT_EQ(classifyStatus(longReply), 6120);
  EXPECT_EQ(classifyStatus("li ne on"), 6117);
  EXPECT_EQ(classifyStatus("ON ... LINE"), 6108) << "both words, any order";
}

}  // namespace
