/*
 * Checks convertCode128Data against a table of cases, each giving a text, the notation that
 * chooses its escape marker (backslash or at sign), and the bytes expected back. The cases show
 * that tokens in the chosen notation become one byte each, while the other notation's tokens,
 * unknown tokens, lower-case letters and high bytes pass through unchanged.
 */
#include "preview/barcodes/code128_data.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ziva::preview::Code128Notation;
using ziva::preview::convertCode128Data;

struct Case {
  const char *name;
  std::string text;
  Code128Notation notation;
  std::string expected;
};

// A doubled marker leaves one marker and lets the second start a token: "@@A" gives "@" plus the
// byte for "@A". An unfinished token such as "\C" at the end stays as typed.
const Case kCases[] = {
    {"fnc1_between_letters", "AB\\FN1CD", Code128Notation::Backslash,
     "AB\x7f"
     "CD"},
    {"at_token_stays_in_backslash_mode", "@1", Code128Notation::Backslash, "@1"},
    {"backslash_token_stays_in_at_mode", "\\FN1", Code128Notation::At, "\\FN1"},
    {"every_backslash_token", "\\CA\\CB\\CC\\FN1\\FN2\\FN3\\FN4\\SH", Code128Notation::Backslash,
     "\x8d\x8e\x8f\x7f\x80\x81\x9d\x90"},
    {"every_at_token", "@A@B@C@1@2@3@4@S", Code128Notation::At, "\x8d\x8e\x8f\x7f\x80\x81\x9d\x90"},
    {"repeated_tokens", "@C12@1@1", Code128Notation::At,
     "\x8f"
     "12\x7f\x7f"},
    {"doubled_marker_keeps_first", "@@A", Code128Notation::At, "@\x8d"},
    {"unknown_tokens_stay", "\\FN5@X\\C", Code128Notation::Backslash, "\\FN5@X\\C"},
    {"lower_case_is_not_a_token", "@a\\ca", Code128Notation::At, "@a\\ca"},
    {"plain_text", "0123456789", Code128Notation::At, "0123456789"},
    {"empty", "", Code128Notation::At, ""},
    {"high_bytes_pass", "\xff\x80@S", Code128Notation::At, "\xff\x80\x90"},
};

class Code128DataTest : public ::testing::TestWithParam<Case> {};

TEST_P(Code128DataTest, Converts) {
  const Case &c = GetParam();
  const std::string got = convertCode128Data(c.text, c.notation);
  EXPECT_EQ(got, c.expected);
  // A token is never replaced by more bytes than it spans, so no result can be longer than its
  // input.
  EXPECT_LE(got.size(), c.text.size());
}

INSTANTIATE_TEST_SUITE_P(Tokens, Code128DataTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
