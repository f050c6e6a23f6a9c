// The numbered command builder through the loaded library: every row.
#include <string>
#include <vector>

#include "abi/library_handle.h"

namespace {

// Every command starts with ESC. NOTHING marks rows that must write no bytes at all.
const std::string ESC = "\x1b";
const std::string CRLF = "\r\n";
const std::string NOTHING = "(nothing)";

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// expected holds only what follows ESC "0". label tells apart cases that share a number.
struct Case {
  int number;
  const char *text;
  std::string expected;  // after the prefix ESC "0", or NOTHING
  const char *label = "";
};

// Test names must be unique within an instantiation, so rows that reuse a number carry a label.
// For example {10, "25", …, "number"} becomes row10_number.
std::string caseName(const ::testing::TestParamInfo<Case> &info) {
  std::string name = "row" + std::to_string(info.param.number);
  if (*info.param.label) name += std::string("_") + info.param.label;
  return name;
}

class NumberedCommandTest : public ::testing::TestWithParam<Case> {};

TEST_P(NumberedCommandTest, Bytes) {
  const Case &c = GetParam();
  // Filled with 0x5a so that a missing terminator or a stray byte past the command shows.
  std::vector<char> out(256, '\x5a');
  // With 0 as the first argument the output starts with ESC "0"; AddressedStatus covers the
  // addressed form.
  const int result =
      XDQ_BIND(XDQ_CMD_GetOneCommand)(0, 0, static_cast<uint16_t>(c.number), c.text, out.data());
  // A NOTHING row expects result 0 and a NUL in out[0].
  const std::string expected = c.expected == NOTHING ? "" : ESC + "0" + c.expected;
  // The result counts the command bytes but not the terminating NUL.
  EXPECT_EQ(result, static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(out.data(), expected.size()), expected);
  EXPECT_EQ(out[expected.size()], '\0');
}

// The text "T1" is passed to every row; rows that ignore it must not show it.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, NumberedCommandTest,
    ::testing::Values(
        Case{1, "T1", "CIPROG" + CRLF}, Case{2, "T1", "CINEW" + CRLF}, Case{3, "T1", "CINIT" + CRLF},
        Case{4, "T1", "GP" + CRLF}, Case{5, "T1", "ZS" + CRLF}, Case{6, "T1", "ZM" + CRLF},
        Case{7, "T1", "Z" + CRLF}, Case{8, "T1", "DZ" + CRLF}, Case{9, "T1", "ZZ" + CRLF},
        Case{10, "T1", "Q000000" + CRLF}, Case{11, "T1", "K" + CRLF}, Case{12, "T1", "CC" + CRLF},
        Case{13, "T1", "ZA" + CRLF}, Case{14, "T1", "AT1" + blanks(13)}, Case{15, "T1", "ZF" + CRLF},
        Case{16, "T1", NOTHING}, Case{17, "T1", "DV" + CRLF}, Case{18, "T1", "DVT1" + CRLF},
        Case{19, "T1", "DAT1" + CRLF}, Case{20, "T1", "DFT1" + CRLF}, Case{21, "T1", NOTHING},
        Case{22, "T1", "ZN" + CRLF}, Case{23, "T1", "ZT" + CRLF}, Case{24, "T1", "ZI" + CRLF},
        Case{25, "T1", NOTHING}, Case{26, "T1", "DZ" + CRLF}, Case{27, "T1", "ZQ" + CRLF},
        Case{28, "T1", "ZFT1" + blanks(13) + CRLF}, Case{29, "T1", "Z9" + CRLF}, Case{30, "T1", "ZH" + CRLF},
        Case{31, "T1", "ZAT1" + CRLF}, Case{32, "T1", "ZVT1" + CRLF}, Case{33, "T1", "VT1"},
        Case{34, "T1", "GVT1"}, Case{35, "T1", ""}, Case{36, "T1", "ST1" + blanks(13) + CRLF},
        Case{37, "T1", "ZY" + CRLF}, Case{38, "T1", "XPT1" + CRLF}, Case{39, "T1", "XSYST1" + CRLF},
        Case{40, "T1", NOTHING}, Case{41, "T1", NOTHING}, Case{42, "T1", "H"}, Case{43, "T1", "E"},
        Case{44, "T1", "Y0T1"}, Case{45, "T1", "GQ000000" + CRLF}),
    caseName);

// Number 0 and numbers above 45 build no command.
INSTANTIATE_TEST_SUITE_P(NoCommand, NumberedCommandTest,
                         ::testing::Values(Case{0, "T1", NOTHING}, Case{46, "T1", NOTHING},
                                           Case{1000, "T1", NOTHING}, Case{65535, "T1", NOTHING}),
                         caseName);

// Row 10 skips leading blanks, takes a sign and stops at the first non-digit, so "  -7x" gives
// -000007; values past 999999 clamp to 999999. Rows 14, 28 and 36 pad or cut the text to 15
// characters. Row 42 splits at the first comma: the name is padded to 15 characters, and after a 9
// a nonzero number is padded to six digits, while "0" and "abc" pass as written. In row 43 names
// of up to nine letters are padded to ten; longer names are cut to ten and followed by a blank.
INSTANTIATE_TEST_SUITE_P(
    Arguments, NumberedCommandTest,
    ::testing::Values(
        Case{10, "1234567", "Q999999" + CRLF, "clamped"}, Case{10, "25", "Q000025" + CRLF, "number"},
        Case{10, "abc", "Q000000" + CRLF, "no_digits"},
        Case{10, "  -7x", "Q-000007" + CRLF, "blanks_sign_stop"},
        Case{10, "99999999999999999999", "Q999999" + CRLF, "huge"},
        Case{10, nullptr, "Q000000" + CRLF, "null"}, Case{45, "1000000", "GQ999999" + CRLF, "clamped"},
        Case{14, "", "A", "empty"}, Case{14, nullptr, "A", "null"},
        Case{14, "ABCDEFGHIJKLMNOPQ", "AABCDEFGHIJKLMNO", "cut"}, Case{18, nullptr, "DV" + CRLF, "null"},
        Case{28, nullptr, "ZF" + blanks(15) + CRLF, "null"},
        Case{36, "ABCDEFGHIJKLMNOPQ", "SABCDEFGHIJKLMNO" + CRLF, "cut"}, Case{38, "", "XP" + CRLF, "empty"},
        Case{38, "SPEED 100", "XPSPEED 100" + CRLF, "pair"},
        Case{39, "DATE 01012020", "XSYSDATE 01012020" + CRLF, "pair"},
        Case{39, nullptr, "XSYS" + CRLF, "null"}, Case{44, nullptr, "Y0", "null"},
        Case{44, "", "Y0", "empty"},
        Case{42, "LOGO,2048", "HLOGO" + blanks(11) + "9002048" + CRLF + ESC, "pair"},
        Case{42, "LOGO,0", "HLOGO" + blanks(11) + "90" + CRLF + ESC, "zero_stays_text"},
        Case{42, "LOGO,abc", "HLOGO" + blanks(11) + "9abc" + CRLF + ESC, "text_stays_text"},
        Case{42, "LOGO,12x", "HLOGO" + blanks(11) + "9000012" + CRLF + ESC, "number_stops"},
        Case{42, "A,B,7", "HA" + blanks(14) + "9B,7" + CRLF + ESC, "first_comma"},
        Case{42, "LOGO", "H", "no_comma"}, Case{42, ",2048", "H", "comma_first"},
        Case{42, "LOGO,", "HLOGO" + blanks(11) + "9", "no_length"}, Case{42, "", "H", "empty"},
        Case{42, nullptr, "H", "null"},
        Case{43, "ARIAL 12,FORM1", "EARIAL" + blanks(5) + "AFORM1" + blanks(10) + CRLF, "pair"},
        Case{43, "ABCDEFGHIJKL,F", "EABCDEFGHIJ AF" + blanks(14) + CRLF, "long_name"},
        Case{43, "ABCDEFGHIJ,F", "EABCDEFGHIJ AF" + blanks(14) + CRLF, "ten_chars"},
        Case{43, "ABCDEFGHI,F", "EABCDEFGHI AF" + blanks(14) + CRLF, "nine_chars"},
        Case{43, "ABC,", "EABC" + blanks(7) + "A", "no_definition"}, Case{43, "ABC", "E", "no_comma"},
        Case{43, ",X", "E", "comma_first"}, Case{43, nullptr, "E", "null"}),
    caseName);

TEST(NumberedCommand, AddressedStatus) {
  char out[32];
  // The result 9 counts ESC, "12,", "0ZS" and CR LF: 1 + 3 + 3 + 2.
  ASSERT_EQ(XDQ_BIND(XDQ_CMD_GetOneCommand)(1, 12, 5, nullptr, out), 9);
  EXPECT_EQ(std::string(out, 9), ESC + "12,0ZS" + CRLF);
}

TEST(NumberedCommand, EmptyRowWritesEmptyString) {
  // The buffer starts with no NUL, so a NUL in out[0] proves that row 16 still terminates the
  // buffer.
  char out[4] = {'x', 'y', 'z', 'w'};
  EXPECT_EQ(XDQ_BIND(XDQ_CMD_GetOneCommand)(1, 12, 16, "T1", out), 0);
  EXPECT_EQ(out[0], '\0');
}

}  // namespace
