/*
 * Tests the definition language of preview elements: each definition is a name, one space, a type
 * digit or letter, then that type's fields. In "D 5114" the name is D, 5 picks a day element, 1
 * its format and 14 its day offset. parseElement fills an Element or returns an error code, and
 * elementText or printElement renders it against a Clock and VariableTables. Counters advance on
 * each printElement call, so their rows are printed in sequence. ElementList keeps named
 * definitions, replacing one by name, and can keep them as text lines in a FileStore file that
 * load reads back.
 */
#include "preview/elements/elements.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "preview/clock/clock.h"
#include "preview/store/block_device.h"
#include "preview/store/file_store.h"
#include "preview/variables/variable_tables.h"

using namespace ziva::preview;
namespace chr = std::chrono;

namespace {

// Fields in the order Clock::setDateTime takes them: year, month, day, hour, minute, second.
struct Moment {
  int y, mo, d, h, mi, s;
};
// 18 January 2000 at 18:32:15, a Tuesday; most rows are rendered at this moment.
constexpr Moment kPreview{2000, 1, 18, 18, 32, 15};

// When error is nonzero, text is expected to be empty, and the code may come from parsing or from
// rendering.
struct Row {
  Moment at;
  std::string definition;
  std::string text;
  int error = 0;
};

// Used only in failure messages: seconds are left out and numbers are not zero-padded.
std::string show(const Moment &m) {
  return std::to_string(m.y) + "-" + std::to_string(m.mo) + "-" + std::to_string(m.d) + " " +
         std::to_string(m.h) + ":" + std::to_string(m.mi);
}

void checkRows(const std::vector<Row> &rows) {
  for (const Row &r : rows) {
    // A new clock and variable tables for each row, so no row sees another row's time or
    // variables.
    Clock clock;
    ASSERT_TRUE(clock.setDateTime(r.at.y, r.at.mo, r.at.d, r.at.h, r.at.mi, r.at.s));
    VariableTables vars(clock);
    Element e;
    int parsed = parseElement(r.definition, e);
    // On a parse error the row is finished here, so a row expecting a render-time error must parse
    // with 0.
    if (parsed != 0) {
      EXPECT_EQ(parsed, r.error) << r.definition;
      continue;
    }
    ElementText t = elementText(e, ElementContext{clock, vars});
    EXPECT_EQ(t.text, r.text) << r.definition << " at " << show(r.at);
    EXPECT_EQ(t.error, r.error) << r.definition;
  }
}

}  // namespace

TEST(Elements, DayElements) {
  checkRows({
      {kPreview, "D 5114", "01"},  // 18 January + 14 days
      {kPreview, "D 51+14", "01"},
      {kPreview, "D 51-18", "31"},
      {kPreview, "D 55", "018"},
      {kPreview, "D 56", "018"},
      {{2004, 2, 29, 12, 0, 0}, "D 55", "366"},
      {{2004, 2, 28, 12, 0, 0}, "D 551", "366"},
      {{2001, 2, 28, 12, 0, 0}, "D 551", "060"},
      {{2004, 2, 29, 12, 0, 0}, "D 56", "060"},
      {{2004, 3, 1, 12, 0, 0}, "D 55", "060"},
      {{2004, 3, 1, 12, 0, 0}, "D 56", "061"},
      {{2004, 12, 31, 12, 0, 0}, "D 56", "366"},
      {{2003, 12, 31, 12, 0, 0}, "D 56", "365"},
      {kPreview, "D 51,1200", "17"},  // 18:32 minus 20 hours is the day before
      {kPreview, "D 51,1112", "18"},  // exactly midnight: still the 18th
      {kPreview, "D 51,1113", "17"},
      {kPreview, "D 51,-330", "19"},  // moving back by minus 5:30 reaches the next day
      {kPreview, "D 52", "2"},        // a Tuesday
      {kPreview, "D 53", "TUE"},
      {kPreview, "D 54", "Tuesday"},
      {kPreview, "D 546", "Monday"},
      {kPreview, "D 57", "???"},
      {kPreview, "D 5", "???"},
      {{2001, 1, 31, 12, 0, 0}, "D 510,0,1", "28"},  // February always has 28 days here
      {{2001, 1, 31, 12, 0, 0}, "D 510,0,3", "30"},
      {{2001, 12, 15, 12, 0, 0}, "D 510,0,1", "15"},
      {{2001, 12, 15, 12, 0, 0}, "D 540,0,1", "Monday"},  // 15 January of the same year
      {kPreview, "D 511,0,1", "", 1140},
  });
}

// Month formats: 1 is two digits, 2 and 3 names, 4 one letter. "M 71-20" is 29 December, which
// gives 12. "M 710,0,13" moves 13 months, to February 2001. Year formats: 1 is the last digit, 2
// two digits, 3 four digits, 4 the ISO week. Sunday 3 January 2021 falls in week 53 of 2020, and
// Monday 31 December 2018 opens week 01 of 2019.
TEST(Elements, MonthAndYearElements) {
  checkRows({
      {kPreview, "M 71", "01"},
      {kPreview, "M 72", "JAN"},
      {kPreview, "M 73", "January"},
      {kPreview, "M 74", "A"},
      {kPreview, "M 71-20", "12"},
      {kPreview, "M 710,0,13", "02"},
      {kPreview, "M 730,0,-1", "December"},
      {kPreview, "M 79", "???"},
      {kPreview, "Y 61", "0"},
      {kPreview, "Y 62", "00"},
      {kPreview, "Y 63", "2000"},
      {kPreview, "Y 64", "03"},
      {kPreview, "Y 69", "0"},
      {kPreview, "Y 63-18", "1999"},
      {kPreview, "Y 620,0,-1", "99"},
      {kPreview, "Y 630,0,12", "2001"},
      {kPreview, "Y 630,0,-13", "1998"},
      {{2021, 1, 3, 12, 0, 0}, "Y 64", "53"},  // belongs to the last week of 2020
      {{2018, 12, 31, 12, 0, 0}, "Y 64", "01"},
      {kPreview, "Y 61,1200", "0"},
      {kPreview, "Y 615,0,2", "", 1140},
  });
}

// Time formats: 1 is hh:mm:ss, 2 hh:mm, 3 hhmm, and 4 to 6 the hour, minute and second alone. The
// number after the format is minutes added: 330 takes 18:32 to 00:02, and -1113 takes it to 23:59.
// Type 8 is the 12-hour clock, and its two comma texts are suffixes for before and after noon. A
// single suffix prints none. Minus 1112 minutes reaches 00:00, shown as 12am; minus 392 reaches
// 12:00, shown as 12pm; minus 393 reaches 11:59, shown as 11am.
TEST(Elements, TimeElements) {
  checkRows({
      {kPreview, "T 31", "18:32:15"},
      {kPreview, "T 32", "18:32"},
      {kPreview, "T 33", "1832"},
      {kPreview, "T 34", "18"},
      {kPreview, "T 35", "32"},
      {kPreview, "T 36", "15"},
      {kPreview, "T 37", "???"},
      {kPreview, "T 32+30", "19:02"},
      {kPreview, "T 32330", "00:02"},
      {kPreview, "T 32-1113", "23:59"},
      {kPreview, "H 81", "06:32:15"},
      {kPreview, "H 82,PM", "06:32"},
      {kPreview, "H 82,am,pm", "06:32pm"},
      {kPreview, "H 84-1112,am,pm", "12am"},
      {kPreview, "H 84-392,am,pm", "12pm"},
      {kPreview, "H 84-393,am,pm", "11am"},
      {kPreview, "H 82,morning..,afternoon..", "06:32afternoon"},
      {kPreview, "H 87,am,pm", "???"},
  });
}

// Type 9 numbers shifts by hhmm start times. A start is inclusive, 06:00 gives S1, and a time
// before the first start belongs to the last shift. Fixed text (type 0 or A) takes up to 59
// characters, and 60 gives 1066. In type U 1 the value must lie between the minimum and maximum
// that follow it, with commas as separators and spaces allowed around the numbers. Otherwise the
// result is 1072. Type 2 prints nothing and ignores the rest. Names may be up to 30 characters, an
// empty name is refused, and so is a definition without a space.
TEST(Elements, OtherKinds) {
  Moment early{2000, 1, 18, 5, 0, 0}, first{2000, 1, 18, 6, 0, 0}, late{2000, 1, 18, 22, 30, 0};
  checkRows({
      {kPreview, "S 90600,1400,2200", "S2"},
      {early, "S 90600,1400,2200", "S3"},  // before the first start: last night's shift
      {first, "S 90600,1400,2200", "S1"},
      {late, "S 90600,1400,2200", "S3"},
      {kPreview, "S 90000", "S1"},
      {kPreview, "S 91400,0600", "", 1146},  // not rising
      {kPreview, "S 92460", "", 1146},
      {kPreview, "F 0HELLO WORLD", "HELLO WORLD"},
      {kPreview, "F A" + std::string(59, 'x'), std::string(59, 'x')},
      {kPreview, ("F 0" + std::string(60, 'x')).c_str(), "", 1066},
      {kPreview, ("F A" + std::string(60, 'x')).c_str(), "", 1066},
      {kPreview, "U 15,1,10", "5"},
      {kPreview, "U 1 10 , 1 , 10", "10"},
      {kPreview, "U 111,1,10", "", 1072},
      {kPreview, "U 10,1,10", "", 1072},
      {kPreview, "U 15;1;10", "", 1072},
      {kPreview, "N 2", ""},
      {kPreview, "N 2anything", ""},
      {kPreview, "Q Cxyz", "", 1146},
      {kPreview, "Q b1,1", "", 1146},  // kinds are upper case
      {kPreview, "Q w12", "", 1146},
      {kPreview, "NOKIND", "", 1146},
      {kPreview, "NOKIND ", "", 1146},
      {kPreview, " 51", "", 1146},
      {kPreview, (std::string(31, 'N') + " 51").c_str(), "", 1146},
      {kPreview, (std::string(30, 'N') + " 51").c_str(), "18"},
  });
  Element e;
  // Type W takes exactly two attribute digits, either written together or separated by a comma.
  ASSERT_EQ(parseElement("ATTR W12", e), 0);
  EXPECT_EQ(e.kind, ElementKind::kFieldAttributes);
  EXPECT_EQ(e.attributes[0], 1);
  EXPECT_EQ(e.attributes[1], 2);
  EXPECT_EQ(parseElement("ATTR W1", e), 1146);
  EXPECT_EQ(parseElement("ATTR W123", e), 1146);
  EXPECT_EQ(parseElement("ATTR W1x", e), 1146);
  ASSERT_EQ(parseElement("ATTR W3,4", e), 0);
  EXPECT_EQ(e.attributes[0], 3);
  EXPECT_EQ(e.attributes[1], 4);
  // Overlong fixed text is refused with 1066 even when the definition is far past
  // kMaxDefinitionLength.
  ASSERT_EQ(parseElement("LONG 0" + std::string(300, 'y'), e), 1066);
  // A counter made of 300 zeros still parses, and its stored definition is cut to
  // kMaxDefinitionLength.
  ASSERT_EQ(parseElement("LONG 4" + std::string(300, '0'), e), 0);
  EXPECT_EQ(e.definition.size(), Element::kMaxDefinitionLength);
  // Here the start value overflows, giving 1084, unlike the all-zero start above.
  EXPECT_EQ(parseElement("LONG 4" + std::string(300, '1'), e), 1084);
}

// Numbers past what their field can mean are refused, never cut or wrapped:
// under UBSan these rows once overflowed the calendar arithmetic.
TEST(Elements, NumbersTooLargeAreRefused) {
  // The day offset limit is 3652425 days, and the minute offset limit is the same span, 5259492000
  // minutes. Month offsets are limited to 120000. In "T 31999999999999", 999999999999 minutes
  // modulo 1440 is 639 minutes, or 10:39, and 18:32:15 plus 10:39 is 05:11:15 on a later day.
  // Counters take start and step values of up to twelve digits.
  checkRows({
      {kPreview, "D 5999999999999", "", 1084},
      {kPreview, "D 5-999999999999", "", 1084},
      {kPreview, "D 52147483647", "", 1084},
      {kPreview, "D 5-2147483648", "", 1084},
      {kPreview, "D 513652426", "", 1084},
      {kPreview, "D 510,-99999999999999", "", 1084},
      {kPreview, "D 510,0,9223372036854775807", "", 1084},
      {kPreview, "Y 630,0,120001", "", 1084},
      {kPreview, "M 710,0,-120001", "", 1084},
      {kPreview, "T 319223372036854775807", "", 1084},
      {kPreview, "C 49223372036854775807", "", 1084},
      {kPreview, "C 4-9223372036854775808", "", 1084},
      {kPreview, "C 41,1,9223372036854775807", "", 1084},
      {kPreview, "C 41,1,1,1,99999999999999", "", 1084},
      // The largest offsets taken still give a date.
      {kPreview, "D 513652425", "18"},  // ten thousand Gregorian years
      {kPreview, "Y 63-3652425", "-8000"},
      {kPreview, "Y 630,5259492000", "-8000"},
      {kPreview, "Y 630,0,120000", "12000"},
      {kPreview, "T 31999999999999", "05:11:15"},
      {kPreview, "C 4999999999999,1,999999999999", "999999999999"},
  });
  Clock clock;
  VariableTables vars(clock);
  ElementContext ctx{clock, vars};
  Element e;
  // The start has twelve digits, and the same width limits the later values.
  ASSERT_EQ(parseElement("C 4000000000000,1,999999999999,1,999999999999", e), 0);
  e.counter.count = 999999999999;  // a value of 10^24 has no 64-bit form
  // Setting the count directly skips ahead; the next value then has no 64-bit form, and printing
  // reports 1073 instead of wrapping.
  EXPECT_EQ(printElement(e, ctx).error, 1073);
}

TEST(Elements, SystemTimeOffsetMovesDates) {
  Clock clock;
  VariableTables vars(clock);
  ElementContext ctx{clock, vars};
  Element day, hour;
  ASSERT_EQ(parseElement("D 51", day), 0);
  ASSERT_EQ(parseElement("H 34", hour), 0);
  // A default Clock also renders 18 January at 18 o'clock.
  EXPECT_EQ(elementText(day, ctx).text, "18");
  // SYSTIMEOFF is in minutes and is subtracted like a comma offset: 18:32 minus 20 hours is the
  // 17th.
  ASSERT_EQ(vars.set("SYSTIMEOFF", "1200", false), 0);
  EXPECT_EQ(elementText(day, ctx).text, "17");
  EXPECT_EQ(elementText(hour, ctx).text, "18");  // times are not moved
  Element ownOffset;
  ASSERT_EQ(parseElement("D 51,-60", ownOffset), 0);  // an own minute offset wins
  EXPECT_EQ(elementText(ownOffset, ctx).text, "18");
  // Minus 330 minutes moves 18:32 to 00:02 on Wednesday the 19th.
  ASSERT_EQ(vars.set("SYSTIMEOFF", "-330", false), 0);
  EXPECT_EQ(elementText(day, ctx).text, "19");
  // The list starts on Monday, so Wednesday takes its third entry, ME; the -330 offset is still in
  // force.
  ASSERT_EQ(vars.set("SYSDAY3", "LU,MA,ME,JE,VE,SA,DI\n", false), 0);
  ASSERT_EQ(parseElement("D 53", day), 0);
  EXPECT_EQ(elementText(day, ctx).text, "ME");
}

// Counter fields are start, alignment, step, repeat and limit. The width of the start sets the
// width of the text. With alignment 1 the text is right-aligned and padded with the start's zeros
// or spaces; with 0, or with no alignment given, it is left-aligned with spaces, so "C 40001"
// prints "1   ". Each value prints repeat times. Past the limit the count goes back to the start.
// A value wider than the start gives empty text and 1073, and the count then stays stuck unless a
// limit brings it back.
TEST(Elements, CounterSequences) {
  struct Sequence {
    const char *definition;
    std::vector<std::string> texts;
    std::vector<int> errors;  // empty: no errors
  };
  const Sequence rows[] = {
      {"C 40001,1", {"0001", "0002"}, {}},
      {"C 401,1,5", {"01", "06", "11"}, {}},
      {"C 41,1,5", {"1", "6", ""}, {0, 0, 1073}},
      {"C 41,0,1,0,3", {"1", "2", "3", "1", "2", "3"}, {}},
      {"C 40,0,1,0,2", {"0", "1", "2", "0", "1"}, {}},
      {"C 410,0,1,0,12", {"10", "11", "12", "10"}, {}},
      {"C 41,1,1,2", {"1", "1", "2", "2", "3"}, {}},
      {"C 41,1,1,2,2", {"1", "1", "2", "2", "1", "1"}, {}},
      {"C 4   1,1", {"   1", "   2"}, {}},
      {"C 40001", {"1   ", "2   "}, {}},
      {"C 40001,0,250", {"1   ", "251 ", "501 "}, {}},
      {"C 4100,1,-40", {"100", " 60", " 20", "-20", "-60", ""}, {0, 0, 0, 0, 0, 1073}},
      {"C 49", {"9", "", "", ""}, {0, 1073, 1073, 1073}},
      {"C 49,1,1,0,10", {"9", "", "9"}, {0, 1073, 0}},
      {"C B1,1,5", {"", "", ""}, {0, 0, 1074}},
  };
  Clock clock;
  VariableTables vars(clock);
  ElementContext ctx{clock, vars};
  for (const Sequence &s : rows) {
    Element e;
    ASSERT_EQ(parseElement(s.definition, e), 0) << s.definition;
    for (std::size_t i = 0; i < s.texts.size(); ++i) {
      ElementText t = printElement(e, ctx);
      EXPECT_EQ(t.text, s.texts[i]) << s.definition << " print " << i + 1;
      EXPECT_EQ(t.error, s.errors.empty() ? 0 : s.errors[i]) << s.definition << " print " << i + 1;
    }
  }
  Element bad;
  // A counter start must be present and made only of digits, spaces or a sign.
  EXPECT_EQ(parseElement("C 4,1", bad), 1146);
  EXPECT_EQ(parseElement("C 4x1", bad), 1146);
}

TEST(Elements, DatesAgreeWithStdChronoOverTwoCenturies) {
  // Day of year (both styles), weekday names and ISO week through the elements,
  // for every day of 1901..2099 (where "divisible by 4" is the leap year rule).
  const char *names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  Element doy365, doyLeap, weekday, week, year;
  ASSERT_EQ(parseElement("A 55", doy365), 0);
  ASSERT_EQ(parseElement("B 56", doyLeap), 0);
  ASSERT_EQ(parseElement("C 54", weekday), 0);
  ASSERT_EQ(parseElement("D 64", week), 0);
  ASSERT_EQ(parseElement("E 63", year), 0);
  Clock clock;
  VariableTables vars(clock);
  ElementContext ctx{clock, vars};
  // The loop stops after ten mismatches so that one wrong rule does not flood the output.
  int failures = 0;
  for (chr::sys_days d = chr::year{1901} / 1 / 1;
       d <= chr::sys_days{chr::year{2099} / 12 / 31} && failures < 10; d += chr::days{1}) {
    chr::year_month_day ymd{d};
    int y = static_cast<int>(ymd.year());
    int dayOfYear = static_cast<int>((d - chr::sys_days{ymd.year() / 1 / 1}).count()) + 1;
    bool leap = ymd.year().is_leap();
    bool feb29 = ymd.month() == chr::February && ymd.day() == chr::day{29};
    // The same rule as format 5: 29 February is 366, and later leap-year days shift down one, so 1
    // March is always 60.
    int noLeapDay = feb29 ? 366 : dayOfYear - (leap && ymd.month() > chr::February ? 1 : 0);
    // The ISO week year's Thursday decides the week.
    chr::sys_days thursday = d - chr::days{chr::weekday{d}.iso_encoding() - 1} + chr::days{3};
    // For Sunday 3 January 2021 the Thursday is 31 December 2020, day index 365, and 365 / 7 + 1 =
    // 53.
    int isoWeek =
        static_cast<int>((thursday - chr::sys_days{chr::year_month_day{thursday}.year() / 1 / 1}).count()) /
            7 +
        1;
    // d counts days from 1970-01-01, and adding 2440588 turns it into the day number clock.set
    // takes. The second argument is seconds into the day, here noon.
    clock.set(static_cast<int32_t>(d.time_since_epoch().count()) + 2440588, 12 * 3600);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%03d %03d %s %02d %04d", noLeapDay, dayOfYear,
                  names[chr::weekday{d}.iso_encoding() - 1], isoWeek, y);
    std::string got = elementText(doy365, ctx).text + " " + elementText(doyLeap, ctx).text + " " +
                      elementText(weekday, ctx).text + " " + elementText(week, ctx).text + " " +
                      elementText(year, ctx).text;
    if (got != expected) {
      ++failures;
      ADD_FAILURE() << "at " << y << "-" << unsigned(ymd.month()) << "-" << unsigned(ymd.day()) << ": " << got
                    << " expected " << expected;
    }
  }
}

// An element refreshes as often as its finest shown unit changes: 1 s with seconds, 60 with
// minutes, 3600 with hours, 86400 with days. Shifts use 60, and counters and fixed text return 0.
TEST(Elements, RefreshIntervals) {
  struct R {
    const char *definition;
    int seconds;
  };
  const R rows[] = {{"T 31", 1},     {"T 36", 1},     {"T 32", 60}, {"T 33", 60},
                    {"T 35", 60},    {"T 34", 3600},  {"T 81", 1},  {"T 84", 3600},
                    {"D 51", 86400}, {"S 90600", 60}, {"C 41", 0},  {"F 0x", 0}};
  for (const R &r : rows) {
    Element e;
    ASSERT_EQ(parseElement(r.definition, e), 0) << r.definition;
    EXPECT_EQ(refreshSeconds(e), r.seconds) << r.definition;
  }
}

// define takes a whole "NAME definition" line. A second definition under the same name replaces
// the first and restarts its counter. A refused definition adds nothing, and remove returns -1 for
// a name that is not held.
TEST(ElementList, DefineReplaceRemove) {
  Clock clock;
  VariableTables vars(clock);
  ElementContext ctx{clock, vars};
  ElementList list;
  EXPECT_EQ(list.define("COUNT 41"), 0);
  EXPECT_EQ(printElement(*list.find("COUNT"), ctx).text, "1");
  EXPECT_EQ(printElement(*list.find("COUNT"), ctx).text, "2");
  EXPECT_EQ(list.define("COUNT 41"), 0);  // defined again: counting restarts
  EXPECT_EQ(printElement(*list.find("COUNT"), ctx).text, "1");
  EXPECT_EQ(list.define("BAD Z"), 1146);
  EXPECT_EQ(list.find("BAD"), nullptr);
  EXPECT_EQ(list.elements().size(), 1u);
  EXPECT_EQ(list.remove("COUNT"), 0);
  EXPECT_EQ(list.remove("COUNT"), -1);
  EXPECT_TRUE(list.elements().empty());
}

TEST(ElementList, GlobalElementsKeptInTheStore) {
  MemoryDevice memory(640000);
  FileStore store;
  ASSERT_EQ(store.format(memory.device(), 640000, "ROOT"), 0);
  ASSERT_EQ(store.mount(memory.device()), 0);
  {
    // Each define and remove rewrites the file, so the file is already complete when the list goes
    // out of scope.
    ElementList globals(&store, kGlobalElementsFile);
    EXPECT_EQ(globals.define("BEST 5114"), 0);
    EXPECT_EQ(globals.define("LOT 40001,1"), 0);
    EXPECT_EQ(globals.define("BEST 5130"), 0);
    EXPECT_EQ(globals.define("SHIFT 90600,1400"), 0);
    EXPECT_EQ(globals.remove("SHIFT"), 0);
  }
  int h = store.open(kGlobalElementsFile, OpenMode::kRead, kInternalFileType);
  ASSERT_GE(h, 0);
  std::string text(1000, '\0');
  text.resize(static_cast<std::size_t>(store.read(h, text.data(), 1000)));
  store.close(h);
  // The replaced BEST keeps its first place, and the removed SHIFT is gone.
  EXPECT_EQ(text, "BEST 5130\nLOT 40001,1\n");

  ElementList again(&store, kGlobalElementsFile);
  EXPECT_EQ(again.load(), 0);
  ASSERT_EQ(again.elements().size(), 2u);
  Clock clock;
  VariableTables vars(clock);
  // The default clock's 18 January plus 30 days is 17 February.
  EXPECT_EQ(elementText(*again.find("BEST"), ElementContext{clock, vars}).text,
            "17");  // 18 January + 30 days
  EXPECT_EQ(elementText(*again.find("LOT"), ElementContext{clock, vars}).text, "0001");

  // A writer already open leaves no room for the rewrite: reported, list kept in the store.
  int writer = store.open("FMT", OpenMode::kWrite, kFormatFileType);
  // With the store unable to take the rewrite, define reports 4099 and the stored file keeps its
  // two lines.
  EXPECT_EQ(again.define("NEW 41"), 4099);
  store.close(writer);
  ElementList third(&store, kGlobalElementsFile);
  third.load();
  EXPECT_EQ(third.elements().size(), 2u);
}

// Thousands of global elements, then a store that runs full: the stored list
// always reads back as the list held, never with a cut line.
TEST(ElementList, ManyGlobalElementsUntilTheStoreIsFull) {
  // 64 KiB fills after a few thousand 14-character lines, well short of 6000 definitions.
  constexpr uint64_t kSize = 64 * 1024;
  MemoryDevice memory(kSize);
  FileStore store;
  ASSERT_EQ(store.format(memory.device(), kSize, "ROOT"), 0);
  ASSERT_EQ(store.mount(memory.device()), 0);
  ElementList globals(&store, kGlobalElementsFile);
  int defined = 0, refused = 0;
  char line[32];
  for (int i = 0; i < 6000 && refused == 0; ++i) {
    // The names are fixed width, so each line is "V" plus five digits plus " 40001,1".
    std::snprintf(line, sizeof line, "V%05d 40001,1", i);
    if (globals.define(line) == 0)
      ++defined;
    else
      ++refused;
    if (i == 10) {
      EXPECT_EQ(globals.define("V00003 5130"), 0);  // a replacement on the way
    }
  }
  EXPECT_GT(defined, 2000);
  // Only the first refusal is counted before the loop stops, and the refused line is not kept in
  // memory either, since the size equals defined.
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(globals.elements().size(), static_cast<std::size_t>(defined));
  EXPECT_EQ(globals.find("V00003")->line(), "V00003 5130");
  ElementList again(&store, kGlobalElementsFile);
  EXPECT_EQ(again.load(), 0);
  ASSERT_EQ(again.elements().size(), globals.elements().size());
  // Element order in the file matches memory, including the replacement V00003 in its original
  // place.
  for (std::size_t i = 0; i < again.elements().size(); ++i)
    EXPECT_EQ(again.elements()[i].line(), globals.elements()[i].line()) << i;
}
