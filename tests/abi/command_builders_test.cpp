// The command builders through the loaded library, byte for byte.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "abi/library_handle.h"

namespace {

const std::string ESC = "\x1b";
const std::string CRLF = "\r\n";

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// One builder call: `build` gets the output buffer and returns the export's result as int; with
// `refused` set the result must be 0 and the buffer untouched.
struct Case {
  const char *name;
  std::function<int(char *)> build;
  std::string expected;  // refusal when `refused`
  bool refused = false;
};

// Fills the caller's buffer with a pattern first, so that a refusal can be
// seen to leave it untouched and a result can be seen to carry its NUL.
void check(const Case &c) {
  // 64 KiB, far beyond the longest command any case here expects.
  std::vector<char> out(64 * 1024, '\x5a');
  const int result = c.build(out.data());
  if (c.refused) {
    EXPECT_EQ(result, 0);
    // Only the first 16 bytes are compared, which catches a refusal that began writing.
    EXPECT_EQ(std::string(out.data(), 16), std::string(16, '\x5a')) << "refusal wrote";
    return;
  }
  // The result counts bytes without the NUL: ESC "0ZS" CRLF is 6 bytes, so 6, and the byte at
  // index 6 must then be NUL rather than 0x5a.
  EXPECT_EQ(result, static_cast<int>(c.expected.size()));
  EXPECT_EQ(std::string(out.data(), c.expected.size()), c.expected);
  EXPECT_EQ(out[c.expected.size()], '\0');
}

class BuilderTest : public ::testing::TestWithParam<Case> {};
// Each instantiated suite below runs Bytes once per Case.
TEST_P(BuilderTest, Bytes) { check(GetParam()); }
// Test names come from Case::name, so each must be unique within its suite and use only letters,
// digits and underscores.
auto caseName = [](const auto &info) { return std::string(info.param.name); };

// Braces in int{...} reject at compile time an export result that would narrow. As the Prefix
// cases show, a set flag with number 1..99 prints two digits and ",0" (5 gives "05,0"), number 0
// or 100 and above falls back to "0", flag 0 ignores the number and a negative flag counts as set;
// CIPROG is refused with the flag set, even with number 0.
#define PLAIN(exportName, flag, number) [](char *out) { return int{XDQ_BIND(exportName)(flag, number, out)}; }

// ---- addressing -------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Prefix, BuilderTest,
    ::testing::Values(
        Case{"unaddressed", PLAIN(XDQ_CMD_GetStatus_ESC_ZS, 0, 0), ESC + "0ZS" + CRLF},
        Case{"printer5", PLAIN(XDQ_CMD_GetStatus_ESC_ZS, 1, 5), ESC + "05,0ZS" + CRLF},
        Case{"printer1", PLAIN(XDQ_CMD_GetStatus_ESC_ZS, 1, 1), ESC + "01,0ZS" + CRLF},
        Case{"printer99", PLAIN(XDQ_CMD_GetStatus_ESC_ZS, 1, 99), ESC + "99,0ZS" + CRLF},
        Case{"number0_unaddressed", PLAIN(XDQ_CMD_GetStatus_ESC_ZS, 1, 0), ESC + "0ZS" + CRLF},
        Case{"number100_unaddressed", PLAIN(XDQ_CMD_GetStatus_ESC_ZS, 1, 100), ESC + "0ZS" + CRLF},
        Case{"number65535_unaddressed", PLAIN(XDQ_CMD_GetStatus_ESC_ZS, 1, 65535), ESC + "0ZS" + CRLF},
        Case{"flag0_ignores_number", PLAIN(XDQ_CMD_GetStatus_ESC_ZS, 0, 5), ESC + "0ZS" + CRLF},
        Case{"negative_flag_addresses", PLAIN(XDQ_CMD_GetStatus_ESC_ZS, -1, 42), ESC + "42,0ZS" + CRLF},
        Case{"start_alone", PLAIN(XDQ_CMD_GetStart_ESC_NN_0, 0, 0), ESC + "0"},
        Case{"start_addressed", PLAIN(XDQ_CMD_GetStart_ESC_NN_0, 1, 7), ESC + "07,0"}),
    caseName);

// ---- commands without parameters --------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Plain, BuilderTest,
    ::testing::Values(
        Case{"ZN", PLAIN(XDQ_CMD_GetActiveFormat_ESC_ZN, 0, 0), ESC + "0ZN" + CRLF},
        Case{"ZT", PLAIN(XDQ_CMD_GetTotalPrints_ESC_ZT, 0, 0), ESC + "0ZT" + CRLF},
        Case{"Z9", PLAIN(XDQ_CMD_GetGroupInformation_ESC_Z9, 0, 0), ESC + "0Z9" + CRLF},
        Case{"ZH", PLAIN(XDQ_CMD_GetGroupInformation_ESC_ZH, 0, 0), ESC + "0ZH" + CRLF},
        Case{"ZM", PLAIN(XDQ_CMD_GetMemory_ESC_ZM, 0, 0), ESC + "0ZM" + CRLF},
        Case{"Z", PLAIN(XDQ_CMD_GetVersion_ESC_Z, 0, 0), ESC + "0Z" + CRLF},
        Case{"ClearError", PLAIN(XDQ_CMD_GetClearError_ESC_DZ, 1, 3), ESC + "03,0DZ" + CRLF},
        Case{"DeleteErrors", PLAIN(XDQ_CMD_GetDeleteErrors_ESC_DZ, 1, 3), ESC + "03,0DZ" + CRLF},
        Case{"ZQ", PLAIN(XDQ_CMD_GetQuantity_ESC_ZQ, 0, 0), ESC + "0ZQ" + CRLF},
        Case{"K", PLAIN(XDQ_CMD_GetEndOfFormat_ESC_K, 0, 0), ESC + "0K" + CRLF},
        Case{"CC", PLAIN(XDQ_CMD_GetPausePrinting_ESC_CC, 0, 0), ESC + "0CC" + CRLF},
        Case{"ZA", PLAIN(XDQ_CMD_GetRequestFonts_ESC_ZA, 0, 0), ESC + "0ZA" + CRLF},
        Case{"ZI", PLAIN(XDQ_CMD_GetCurrentVariables_ESC_ZI, 0, 0), ESC + "0ZI" + CRLF},
        Case{"ZZ", PLAIN(XDQ_CMD_GetCurrentErrors_ESC_ZZ, 0, 0), ESC + "0ZZ" + CRLF},
        Case{"ZF", PLAIN(XDQ_CMD_GetRequestFormats_ESC_ZF, 0, 0), ESC + "0ZF" + CRLF},
        Case{"A_open", PLAIN(XDQ_CMD_GetLoadAFont_ESC_A, 0, 0), ESC + "0A"},
        Case{"DV_all", PLAIN(XDQ_CMD_GetDeleteGraphics_ESC_DV, 0, 0), ESC + "0DV" + CRLF},
        Case{"SYSRLEFT", PLAIN(XDQ_CMD_GetRibbonLeft_ESC_SYS_RLEFT, 0, 0), ESC + "0ZXSYSRLEFT" + CRLF},
        Case{"SYSREEL", PLAIN(XDQ_CMD_GetRibbonTotal_ESC_SYS_REEL, 0, 0), ESC + "0ZXSYSREEL" + CRLF},
        Case{"SYSPPM", PLAIN(XDQ_CMD_GetPrintsPerMinute_ESC_SYS_PPM, 1, 12), ESC + "12,0ZXSYSPPM" + CRLF},
        Case{"CIPROG", PLAIN(XDQ_CMD_GetIprog_ESC_CIPROG, 0, 5), ESC + "0CIPROG" + CRLF},
        Case{"CIPROG_refused_on_network", PLAIN(XDQ_CMD_GetIprog_ESC_CIPROG, 1, 5), "", true},
        Case{"CIPROG_refused_for_any_flag", PLAIN(XDQ_CMD_GetIprog_ESC_CIPROG, 1, 0), "", true}),
    caseName);

// ---- names --------------------------------------------------------------------

#define NAMED(exportName, flag, number, text) \
  [](char *out) { return int{XDQ_BIND(exportName)(flag, number, text, out)}; }

// Select pads or cuts the name to 15 characters: "ABC" gets 12 blanks, 20 characters keep the
// first 15, and empty or null gives 15 blanks. The delete builders keep the whole name, high bytes
// included.
INSTANTIATE_TEST_SUITE_P(
    Names, BuilderTest,
    ::testing::Values(
        Case{"select_padded", NAMED(XDQ_CMD_GetSelectActiveFormat_ESC_S, 0, 0, "ABC"),
             ESC + "0SABC" + blanks(12) + CRLF},
        Case{"select_cut", NAMED(XDQ_CMD_GetSelectActiveFormat_ESC_S, 0, 0, "ABCDEFGHIJKLMNOPQRST"),
             ESC + "0SABCDEFGHIJKLMNO" + CRLF},
        Case{"select_empty", NAMED(XDQ_CMD_GetSelectActiveFormat_ESC_S, 0, 0, ""),
             ESC + "0S" + blanks(15) + CRLF},
        Case{"select_null", NAMED(XDQ_CMD_GetSelectActiveFormat_ESC_S, 0, 0, nullptr),
             ESC + "0S" + blanks(15) + CRLF},
        Case{"format_exactly_15", NAMED(XDQ_CMD_GetFormat_ESC_F, 1, 9, "FORMAT_15_CHARS"),
             ESC + "09,0FFORMAT_15_CHARS" + CRLF},
        Case{"delete_graphic_whole",
             NAMED(XDQ_CMD_GetDeleteAGraphic_ESC_DV, 0, 0, "A GRAPHIC NAME LONGER THAN FIFTEEN"),
             ESC + "0DVA GRAPHIC NAME LONGER THAN FIFTEEN" + CRLF},
        Case{"delete_font", NAMED(XDQ_CMD_GetDeleteAFont_ESC_DA, 0, 0, "Sans"), ESC + "0DASans" + CRLF},
        Case{"delete_format_high_bytes", NAMED(XDQ_CMD_GetDeleteAFormat_ESC_DF, 0, 0, "F\xe9\xff"),
             ESC + "0DFF\xe9\xff" + CRLF}),
    caseName);

// ---- numbers ------------------------------------------------------------------

#define VALUE(exportName, value) [](char *out) { return int{XDQ_BIND(exportName)(0, 0, value, out)}; }

// Quantity is zero-padded to six digits and clamped at 999999, while negatives keep their sign and
// INT32_MIN comes out whole. Speed is divided by 10 with the remainder dropped (250 and 259 both
// give 25). Home offset and peel print hundredths with one decimal, rounded: 5 gives 0.1, 1234
// gives 12.3, 65535 gives 655.4.
INSTANTIATE_TEST_SUITE_P(
    Numbers, BuilderTest,
    ::testing::Values(
        Case{"quantity_clamped", VALUE(XDQ_CMD_GetQuantity_ESC_Q, 1234567), ESC + "0Q999999" + CRLF},
        Case{"quantity_1000000", VALUE(XDQ_CMD_GetQuantity_ESC_Q, 1000000), ESC + "0Q999999" + CRLF},
        Case{"quantity_999999", VALUE(XDQ_CMD_GetQuantity_ESC_Q, 999999), ESC + "0Q999999" + CRLF},
        Case{"quantity_0", VALUE(XDQ_CMD_GetQuantity_ESC_Q, 0), ESC + "0Q000000" + CRLF},
        Case{"quantity_negative_kept", VALUE(XDQ_CMD_GetQuantity_ESC_Q, -5), ESC + "0Q-000005" + CRLF},
        Case{"quantity_lowest", VALUE(XDQ_CMD_GetQuantity_ESC_Q, INT32_MIN), ESC + "0Q-2147483648" + CRLF},
        Case{"speed_250", VALUE(XDQ_CMD_GetSpeed_ESC_P_SPEED, 250),
             ESC + "0PSPEED" + blanks(5) + "0025" + CRLF},
        Case{"speed_259_drops_remainder", VALUE(XDQ_CMD_GetSpeed_ESC_P_SPEED, 259),
             ESC + "0PSPEED" + blanks(5) + "0025" + CRLF},
        Case{"speed_9", VALUE(XDQ_CMD_GetSpeed_ESC_P_SPEED, 9), ESC + "0PSPEED" + blanks(5) + "0000" + CRLF},
        Case{"speed_highest", VALUE(XDQ_CMD_GetSpeed_ESC_P_SPEED, 65535),
             ESC + "0PSPEED" + blanks(5) + "06553" + CRLF},
        Case{"burn1_7", VALUE(XDQ_CMD_GetBurnAB_ESC_P_BURN1, 7), ESC + "0PBURN1" + blanks(5) + "07" + CRLF},
        Case{"burn2_120", VALUE(XDQ_CMD_GetBurnAB_ESC_P_BURN2, 120),
             ESC + "0PBURN2" + blanks(5) + "0120" + CRLF},
        Case{"pressure_7", VALUE(XDQ_CMD_GetPressure_ESC_P_PRESSURE, 7),
             ESC + "0PPRESSURE" + blanks(2) + "7" + CRLF},
        Case{"home_offset_5", VALUE(XDQ_CMD_GetHomeOffset_ESC_P_HOMOFF, 5),
             ESC + "0PHOMOFF" + blanks(4) + "00.1" + CRLF},
        Case{"home_offset_150", VALUE(XDQ_CMD_GetHomeOffset_ESC_P_HOMOFF, 150),
             ESC + "0PHOMOFF" + blanks(4) + "01.5" + CRLF},
        Case{"home_offset_1234", VALUE(XDQ_CMD_GetHomeOffset_ESC_P_HOMOFF, 1234),
             ESC + "0PHOMOFF" + blanks(4) + "12.3" + CRLF},
        Case{"home_offset_0", VALUE(XDQ_CMD_GetHomeOffset_ESC_P_HOMOFF, 0),
             ESC + "0PHOMOFF" + blanks(4) + "00.0" + CRLF},
        Case{"peel_250", VALUE(XDQ_CMD_GetPeelHeight_ESC_P_PEEL, 250),
             ESC + "0PPEEL" + blanks(6) + "2.5" + CRLF},
        Case{"peel_150", VALUE(XDQ_CMD_GetPeelHeight_ESC_P_PEEL, 150),
             ESC + "0PPEEL" + blanks(6) + "1.5" + CRLF},
        Case{"peel_highest", VALUE(XDQ_CMD_GetPeelHeight_ESC_P_PEEL, 65535),
             ESC + "0PPEEL" + blanks(6) + "655.4" + CRLF}),
    caseName);

// ---- line and box ---------------------------------------------------------------

#define LINEBOX(x, y, a, b, c, d) \
  [](char *out) { return int{XDQ_BIND(XDQ_CMD_GetLineBox_ESC_L)(0, 0, x, y, a, b, c, d, out)}; }

// Each value takes four places with any minus sign counted in them (-5 gives "-005", 120 gives
// "0120"), and wider values are written whole, as 10000 and -32768 show.
INSTANTIATE_TEST_SUITE_P(
    LineBox, BuilderTest,
    ::testing::Values(Case{"mixed_signs", LINEBOX(-5, 120, 10, 20, 1, 1),
                           ESC + "0L-00501200010002000010001" + CRLF},
                      Case{"zeros", LINEBOX(0, 0, 0, 0, 0, 0), ESC + "0L000000000000000000000000" + CRLF},
                      Case{"negative_dims", LINEBOX(-999, 9999, -12, -1, 10000, 5),
                           ESC + "0L-9999999-012-001100000005" + CRLF},
                      Case{"extremes", LINEBOX(-32768, 32767, -32768, 32767, -32768, 32767),
                           ESC + "0L-3276832767-3276832767-3276832767" + CRLF}),
    caseName);

// ---- fonts, date and time -------------------------------------------------------

#define FONT(name, number, size) \
  [](char *out) { return int{XDQ_BIND(XDQ_CMD_GetDownloadAFont_ESC_DA)(0, 0, name, number, size, out)}; }

// The font name is padded or cut to 10 characters ("Sans" plus 6 blanks; 14 letters keep the first
// 10), then come a two-digit number and a six-digit size, and the result ends with ESC after CRLF.
// Font numbers from 100 up are refused.
INSTANTIATE_TEST_SUITE_P(
    FontDateTime, BuilderTest,
    ::testing::Values(
        Case{"font_download", FONT("Sans", 3, 2048), ESC + "0ASans" + blanks(6) + "03002048" + CRLF + ESC},
        Case{"font_99", FONT("ABCDEFGHIJKLMN", 99, 1), ESC + "0AABCDEFGHIJ99000001" + CRLF + ESC},
        Case{"font_100_refused", FONT("Sans", 100, 2048), "", true},
        Case{"font_65535_refused", FONT("Sans", 65535, 2048), "", true},
        Case{"date",
             [](char *out) { return int{XDQ_BIND(XDQ_CMD_GetSetDate_ESC_SYS_DATE)(0, 0, 5, 3, 2024, out)}; },
             ESC + "0XSYSDATE 05032024" + CRLF},
        Case{"time",
             [](char *out) { return int{XDQ_BIND(XDQ_CMD_GetSetTime_ESC_SYS_TIME)(1, 2, 9, 7, out)}; },
             ESC + "02,0XSYSTIME 0907" + CRLF}),
    caseName);

// ---- system variables -------------------------------------------------------------

#define SYSVAR(request, name, value)                                                                \
  [](char *out) {                                                                                   \
    return int{XDQ_BIND(XDQ_CMD_GetRequestOrSendSystemVariables)(0, 0, request, name, value, out)}; \
  }

// Request mode (1) builds the ZX read form and ignores the value; setting mode (0) builds the X
// form with a space and the value, and a null value leaves nothing after the space.
INSTANTIATE_TEST_SUITE_P(
    SystemVariables, BuilderTest,
    ::testing::Values(Case{"request", SYSVAR(1, "SYSPPM", "ignored"), ESC + "0ZXSYSPPM" + CRLF},
                      Case{"setting", SYSVAR(0, "SYSREEL", "100"), ESC + "0XSYSREEL 100" + CRLF},
                      Case{"setting_null_value", SYSVAR(0, "SYSREEL", nullptr), ESC + "0XSYSREEL " + CRLF}),
    caseName);

// With the request flag, the general builder must give the same bytes as the dedicated one for
// printer 4.
TEST(Builders, SystemVariableRequestMatchesDedicatedBuilder) {
  char a[64], b[64];
  // Flag 1, number 4, request 1, with an empty value that request mode ignores.
  const int la = XDQ_BIND(XDQ_CMD_GetRequestOrSendSystemVariables)(1, 4, 1, "SYSPPM", "", a);
  const int lb = XDQ_BIND(XDQ_CMD_GetPrintsPerMinute_ESC_SYS_PPM)(1, 4, b);
  // ASSERT stops the test before strings are built from lengths that differ.
  ASSERT_EQ(la, lb);
  EXPECT_EQ(std::string(a, la), std::string(b, lb));
}

TEST(Builders, OverlongTextIsRefusedNotCut) {
  // Longer than a 16-bit length can report.
  const std::string name(40000, 'N');
  std::vector<char> out(name.size() + 64, '\x5a');
  // Refused with 0 and nothing written, rather than a cut command.
  EXPECT_EQ(XDQ_BIND(XDQ_CMD_GetDeleteAFont_ESC_DA)(0, 0, name.c_str(), out.data()), 0);
  EXPECT_EQ(out[0], '\x5a');
  // The longest reportable one still goes through.
  const std::string longest(32767 - 6, 'N');
  EXPECT_EQ(XDQ_BIND(XDQ_CMD_GetDeleteAFont_ESC_DA)(0, 0, longest.c_str(), out.data()), 32767);
}

TEST(Builders, NullBufferIsRefused) {
  // A null output buffer is refused for both a plain and a text-taking builder.
  EXPECT_EQ(XDQ_BIND(XDQ_CMD_GetStatus_ESC_ZS)(0, 0, nullptr), 0);
  EXPECT_EQ(XDQ_BIND(XDQ_CMD_GetOneCommand)(0, 0, 5, "", nullptr), 0);
}

}  // namespace
