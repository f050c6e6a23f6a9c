// Status classification, constants, version, separator and Code 128 data
// through the loaded library.
#include <cstring>
#include <string>
#include <vector>

#include "abi/library_handle.h"

namespace {

// name labels the case in test output; reply may be null, and code is the classification expected.
struct StatusCase {
  const char *name;
  const char *reply;
  int code;
};
// Makes gtest print the case's name instead of the raw bytes of the struct.
void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.name; }

class StatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTest, Classifies) {
  const StatusCase &c = GetParam();
  // Copied before the call so that a change made in place to the reply shows up; a null reply is
  // copied as an empty string.
  const std::string before = c.reply ? c.reply : "";
  EXPECT_EQ(XDQ_BIND(XDQ_CONST_All_ZS)(c.reply), c.code) << (c.reply ? c.reply : "(null)");
  if (c.reply) {
    EXPECT_EQ(before, c.reply) << "the reply was changed";
  }
}

// These cases show that matching ignores case and line ends, that "load" wins over "image", that
// "break" wins over "count", and that a key word is found even next to high bytes. An empty reply,
// a null reply, and a reply with no key word all give 6117, the value MsgError_ZS has below.
INSTANTIATE_TEST_SUITE_P(
    Replies, StatusTest,
    ::testing::Values(
        StatusCase{"line_on", "Line ON", 6108}, StatusCase{"line_on_with_line_end", "LINE on\r\n", 6108},
        StatusCase{"online_holds_both_words", "online", 6108},
        StatusCase{"offline_holds_no_on", "offline", 6117}, StatusCase{"printing", "printing", 6111},
        StatusCase{"print_is_not_printing", "print head up", 6117},
        StatusCase{"load_before_image", "Loading image", 6109}, StatusCase{"image", "image", 6110},
        StatusCase{"cassette", "CASSETTE open", 6112}, StatusCase{"break_before_count", "BREAK, COUNT", 6113},
        StatusCase{"init", "initialising", 6114}, StatusCase{"measure", "Measure", 6115},
        StatusCase{"cancel_alone", "cancel", 6118}, StatusCase{"cancelled", "cancelled", 6118},
        StatusCase{"count", "Counting", 6119}, StatusCase{"warn", "warning", 6120},
        StatusCase{"park", "park position", 6121}, StatusCase{"empty", "", 6117},
        StatusCase{"no_key_word", "ready", 6117},
        StatusCase{"upper_bytes_beside_the_word", "\xc0\xdePARK", 6121}, StatusCase{"null", nullptr, 6117}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Constants, Values) {
  struct {
    const char *name;
    int16_t (*get)();
    int value;
  } rows[] = {
      {"MsgError_ZS", XDQ_BIND(XDQ_CONST_MsgError_ZS), 6117},
      {"FirstNetworkPrinter_0", XDQ_BIND(XDQ_CONST_FirstNetworkPrinter_0), 1},
      {"LastNetworkPrinter_99", XDQ_BIND(XDQ_CONST_LastNetworkPrinter_99), 99},
      {"VariableFixedText", XDQ_BIND(XDQ_CONST_VariableFixedText), 0},
      {"VariableUsingLimit", XDQ_BIND(XDQ_CONST_VariableUsingLimit), 1},
      {"VariableTime24Hour", XDQ_BIND(XDQ_CONST_VariableTime24Hour), 3},
      {"VariableCounter", XDQ_BIND(XDQ_CONST_VariableCounter), 4},
      {"VariableDay", XDQ_BIND(XDQ_CONST_VariableDay), 5},
      {"VariableYear", XDQ_BIND(XDQ_CONST_VariableYear), 6},
      {"VariableMonth", XDQ_BIND(XDQ_CONST_VariableMonth), 7},
      {"VariableTime12Hour", XDQ_BIND(XDQ_CONST_VariableTime12Hour), 8},
  };
  // Each getter is called and its result compared; the row name appears in any failure.
  for (const auto &row : rows) EXPECT_EQ(row.get(), row.value) << row.name;
}

TEST(Version, ExportsAndTokens) {
  char out[128];
  std::memset(out, 'x', sizeof out);
  // The return value 7 is the length of the version text, and the 'x' fill shows that the NUL was
  // really written.
  EXPECT_EQ(XDQ_BIND(GetTheVersionString)(out), 7);
  EXPECT_STREQ(out, "6.00.03");
  EXPECT_EQ(XDQ_BIND(GetTheVersionDword)(), 60002);
  EXPECT_EQ(XDQ_BIND(GetPrinterVersionOLD)(), 9174);
  EXPECT_EQ(XDQ_BIND(GetPrinterVersionNEW)(), 62218);
}

TEST(Separator, FourBytes) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  // The call returns 4 and writes four bytes followed by a NUL.
  EXPECT_EQ(XDQ_BIND(XDQ_GetSeparatedStringsVC_VB)(out), 4);
  // The expected string is built with an explicit length of 5 so that its embedded NUL is compared
  // too.
  EXPECT_EQ(std::string(out, 5), std::string("($\xa3)\0", 5));
}

struct Code128Case {
  const char *name;
  const char *text;
  int32_t notation;
  std::string expected;
};

class Code128Test : public ::testing::TestWithParam<Code128Case> {};

TEST_P(Code128Test, Converts) {
  const Code128Case &c = GetParam();
  // The 255 bytes are filled with 0x5a so that an empty result can be seen to leave the buffer
  // untouched.
  std::vector<char> out(255, '\x5a');
  // The rows show that notation 0 reads backslash tokens while 1 and -7 read "@" tokens, and that
  // a token of the other kind passes through unchanged.
  const int result = XDQ_BIND(XDQ_GetBC128Data)(c.text, out.data(), c.notation);
  EXPECT_EQ(result, static_cast<int>(c.expected.size()));
  if (c.expected.empty()) {
    EXPECT_EQ(out[0], '\x5a') << "an empty text must leave the buffer untouched";
  } else {
    // The expected length plus one is compared so that the terminating NUL is checked.
    EXPECT_EQ(std::string(out.data(), c.expected.size() + 1), c.expected + '\0');
  }
}

// The "\x7f" and "\x8f" literals are split from the following text because "C", "D" and "1" are
// hex digits and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(Data, Code128Test,
                         ::testing::Values(Code128Case{"backslash_fnc1", "AB\\FN1CD", 0,
                                                       "AB\x7f"
                                                       "CD"},
                                           Code128Case{"at_token_in_backslash_mode", "@1", 0, "@1"},
                                           Code128Case{"backslash_token_in_at_mode", "\\FN1", 1, "\\FN1"},
                                           Code128Case{"at_start_c", "@C1234@1", -7,
                                                       "\x8f"
                                                       "1234\x7f"},
                                           Code128Case{"empty", "", 1, ""},
                                           Code128Case{"null", nullptr, 0, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
