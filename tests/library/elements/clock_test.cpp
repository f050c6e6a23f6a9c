/*
 * Checks the calendar functions and the Clock type against std::chrono and fixed tables. One test
 * walks every day from 1584 to 2400, comparing day numbers in both directions, the weekday and the
 * ISO week with values derived from chrono. The other tests pin known day numbers around the 1582
 * reform, check a validation table, and cover Clock's default preview time and how extra seconds
 * carry into days.
 */
#include "preview/clock/clock.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace ziva::preview;
namespace chr = std::chrono;

namespace {

// Added to chrono's count of days since 1970 to give the library's day number.
constexpr int32_t kUnixEpochDayNumber = 2440588;  // 1 January 1970

// ISO week by a different road than the library's: from the Monday of week 1,
// the week that holds 4 January.
int referenceIsoWeek(chr::sys_days date) {
  // Subtracting the weekday's ISO code minus one from 4 January lands on the Monday of that week.
  auto week1Monday = [](int year) {
    chr::sys_days jan4 = chr::year{year} / 1 / 4;
    return jan4 - chr::days{chr::weekday{jan4}.iso_encoding() - 1};
  };
  int year = static_cast<int>(chr::year_month_day{date}.year());
  chr::sys_days start = week1Monday(year);
  // Example: 1 January 2021 falls before Monday 4 January 2021, so counting starts at Monday 30
  // December 2019, the Monday of Saturday 4 January 2020's week; 368 days give 368/7+1 = 53.
  if (date < start)
    start = week1Monday(year - 1);
  else if (date >= week1Monday(year + 1))
    start = week1Monday(year + 1);
  return static_cast<int>((date - start).count() / 7 + 1);
}

}  // namespace

TEST(Clock, CalendarAgreesWithStdChronoOverCenturies) {
  // Every day from 1584 (the first year whose ISO weeks are all Gregorian) to 2400: day number both ways,
  // weekday, ISO week.
  chr::sys_days first = chr::year{1584} / 1 / 1;
  chr::sys_days last = chr::year{2400} / 12 / 31;
  int failures = 0;
  // Stops after ten failures so that a systematic error cannot flood the output.
  for (chr::sys_days d = first; d <= last && failures < 10; d += chr::days{1}) {
    chr::year_month_day ymd{d};
    int y = static_cast<int>(ymd.year()), m = static_cast<int>(unsigned(ymd.month())),
        day = static_cast<int>(unsigned(ymd.day()));
    int32_t expected = static_cast<int32_t>(d.time_since_epoch().count()) + kUnixEpochDayNumber;
    int32_t n = dayNumberFromDate(y, m, day);
    CivilDate back = dateFromDayNumber(expected);
    // ISO encoding runs from Monday 1 to Sunday 7, so the library's weekdays run from Monday 0 to
    // Sunday 6.
    int weekday = static_cast<int>(chr::weekday{d}.iso_encoding()) - 1;
    bool ok = n == expected && back == CivilDate{y, m, day} && weekdayOf(n) == weekday &&
              isoWeekOf(n) == referenceIsoWeek(d) && isValidDateTime(y, m, day);
    if (!ok) {
      ++failures;
      ADD_FAILURE() << y << "-" << m << "-" << day << ": day number " << n << " expected " << expected
                    << ", back " << back.year << "-" << back.month << "-" << back.day << ", weekday "
                    << weekdayOf(n) << " expected " << weekday << ", week " << isoWeekOf(n) << " expected "
                    << referenceIsoWeek(d);
    }
  }
}

TEST(Clock, CalendarReformAndKnownDays) {
  struct Row {
    int y, m, d;
    int32_t dayNumber;
  };
  // 4 and 15 October 1582 have consecutive day numbers, so dates before the reform are counted in
  // the Julian calendar.
  const Row rows[] = {
      {2000, 1, 18, 2451562}, {2000, 1, 1, 2451545}, {1582, 10, 15, 2299161}, {1582, 10, 4, 2299160}};
  for (const Row &r : rows) {
    EXPECT_EQ(dayNumberFromDate(r.y, r.m, r.d), r.dayNumber) << r.y << "-" << r.m << "-" << r.d;
    EXPECT_EQ(dateFromDayNumber(r.dayNumber), (CivilDate{r.y, r.m, r.d})) << r.dayNumber;
  }
  EXPECT_EQ(weekdayOf(2451562), 1);  // 18 January 2000 was a Tuesday
}

TEST(Clock, Validation) {
  struct Row {
    int y, mo, d, h, mi, s;
    bool valid;
  };
  // 1900 is not a leap year while 2000 is, and 10 October 1582 falls among the days skipped by the
  // reform.
  const Row rows[] = {
      {2000, 1, 18, 18, 32, 15, true}, {2000, 2, 29, 0, 0, 0, true},   {2001, 2, 29, 0, 0, 0, false},
      {1900, 2, 29, 0, 0, 0, false},   {2000, 4, 31, 0, 0, 0, false},  {2000, 12, 31, 23, 59, 59, true},
      {2000, 13, 1, 0, 0, 0, false},   {2000, 0, 1, 0, 0, 0, false},   {2000, 1, 0, 0, 0, 0, false},
      {2000, 1, 32, 0, 0, 0, false},   {2000, 1, 1, 24, 0, 0, false},  {2000, 1, 1, 0, 60, 0, false},
      {2000, 1, 1, 0, 0, 60, false},   {1582, 10, 10, 0, 0, 0, false}, {1582, 10, 15, 0, 0, 0, true}};
  for (const Row &r : rows)
    EXPECT_EQ(isValidDateTime(r.y, r.mo, r.d, r.h, r.mi, r.s), r.valid)
        << r.y << "-" << r.mo << "-" << r.d << " " << r.h << ":" << r.mi << ":" << r.s;
}

TEST(Clock, PreviewTimeAndCarry) {
  Clock c;
  EXPECT_EQ(c.date(), (CivilDate{2000, 1, 18}));
  EXPECT_EQ(c.seconds(), 18 * 3600 + 32 * 60 + 15);
  EXPECT_EQ(c.hour(), 18);
  EXPECT_EQ(c.minute(), 32);
  EXPECT_EQ(c.second(), 15);
  // A negative second count borrows one day, leaving 86399 seconds.
  c.set(c.day(), -1);
  EXPECT_EQ(c.date(), (CivilDate{2000, 1, 17}));
  EXPECT_EQ(c.seconds(), 86399);
  // Two days' worth of seconds carry into the date, with 5 seconds left over.
  c.set(c.day(), 86400 * 2 + 5);
  EXPECT_EQ(c.date(), (CivilDate{2000, 1, 19}));
  EXPECT_EQ(c.seconds(), 5);
  // A rejected date leaves the clock unchanged, and an accepted one keeps the time of day.
  EXPECT_FALSE(c.setDate(2000, 2, 30));
  EXPECT_EQ(c.date(), (CivilDate{2000, 1, 19}));
  EXPECT_TRUE(c.setDate(2024, 2, 29));
  EXPECT_EQ(c.seconds(), 5);
  // Restores the default day 2451562, which the table above gives as 18 January 2000.
  c.setPreviewTime();
  EXPECT_EQ(c.day(), 2451562);
}
