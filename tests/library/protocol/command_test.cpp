/*
 * Checks the protocol's field encoders and the Command buffer. padded fixes a string to a width by
 * cutting or space-filling, the number encoders zero-fill digits after an optional minus sign, and
 * textToLong reads a leading integer clamped to the int32 range. Command frames an address after
 * ESC and refuses, by emptying its bytes, once a command grows past kMaxCommandLength.
 */
#include "protocol/command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ziva::protocol;

// num6 zero-fills to six digits after the sign, so -5 becomes "-000005". coord and dim fill to
// four characters including the sign, so -5 becomes "-005" and 120 becomes "0120". Longer values
// are never cut.
TEST(Encodings, Fields) {
  struct {
    std::string got, expected;
  } rows[] = {
      {padded("ABC", 15), "ABC" + std::string(12, ' ')},
      {padded("ABCDEFGHIJKLMNOPQRST", 15), "ABCDEFGHIJKLMNO"},
      {padded("", 10), std::string(10, ' ')},
      {padded(std::string("A\0B", 3), 4), std::string("A\0B ", 4)},
      {num6(0), "000000"},
      {num6(42), "000042"},
      {num6(1234567), "1234567"},
      {num6(-5), "-000005"},
      {num6(INT32_MIN), "-2147483648"},
      {coord(-5), "-005"},
      {coord(-999), "-999"},
      {coord(-1000), "-1000"},
      {coord(-32768), "-32768"},
      {coord(0), "0000"},
      {coord(120), "0120"},
      {coord(9999), "9999"},
      {coord(32767), "32767"},
      {dim(-12), "-012"},
      {dim(-1), "-001"},
      {dim(7), "0007"},
      {dim(-32768), "-32768"},
  };
  for (const auto &row : rows) EXPECT_EQ(row.got, row.expected);
}

// Leading blanks and tabs and one sign are skipped, digits are read up to the first non-digit, and
// overflow clamps to INT32_MAX or INT32_MIN. A blank after the sign, as in "- 5", gives 0.
TEST(Encodings, TextToLong) {
  struct {
    const char *text;
    int32_t value;
  } rows[] = {
      {"", 0},
      {"abc", 0},
      {"25", 25},
      {"  \t-7x", -7},
      {"+12", 12},
      {"- 5", 0},
      {"0012", 12},
      {"1,5", 1},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
      {"99999999999999999999", INT32_MAX},
  };
  for (const auto &row : rows) EXPECT_EQ(textToLong(row.text), row.value) << row.text;
}

TEST(Command, FrameAndBound) {
  EXPECT_EQ(Command(Address{1, 7}).bytes(),
            "\x1b"
            "07,0");
  EXPECT_EQ(Command(Address{0, 7}).bytes(),
            "\x1b"
            "0");
  EXPECT_EQ(Command(Address{1, 100}).bytes(),
            "\x1b"
            "0");
  EXPECT_TRUE(Command::refusal().refused());
  EXPECT_FALSE(Command::nothing().refused());
  EXPECT_TRUE(Command::nothing().bytes().empty());

  Command full(Address{});
  // Together with the two bytes the default Address frame adds, the x's reach exactly
  // kMaxCommandLength, so one more byte crosses the bound.
  full.append(std::string(kMaxCommandLength - 2, 'x'));
  EXPECT_FALSE(full.refused());
  EXPECT_EQ(full.bytes().size(), kMaxCommandLength);
  full.append('y');
  EXPECT_TRUE(full.refused()) << "a command past its bound must not be sent cut";
  EXPECT_TRUE(full.bytes().empty());
  // Once refused, a command stays refused, and later appends do not bring its bytes back.
  full.append("more");
  EXPECT_TRUE(full.refused());
}

}  // namespace
