/*
 * Converts between civil dates and Julian day numbers, using the Julian calendar before 15 October
 * 1582 and the Gregorian calendar from then on. Weekday and ISO week are derived from the day
 * number. Clock stores a day number and seconds since midnight, and every setter keeps the seconds
 * within one day.
 */
#include "preview/clock/clock.h"

#include <cmath>
#include <cstdint>

namespace ziva::preview {

namespace {

// Day numbers from this one are converted back to dates with the Gregorian correction.
constexpr int32_t kFirstGregorianDay = 2299161;  // 15 October 1582

// Whole days and years are worked in 64 bits, so no day number or year a
// caller passes can overflow on the way; only the result is narrowed.
int64_t floorToInt(double v) {
  // Clamping to half the int64 range lets a few such results be summed without overflow. A NaN
  // fails the first comparison.
  const double f = std::floor(v);
  if (!(f > -9.0e18)) return INT64_MIN / 2;  // also NaN
  if (f > 9.0e18) return INT64_MAX / 2;
  return static_cast<int64_t>(f);
}

bool gregorian(int year, int month, int day) {
  // Compares year, then month, then day against 15 October 1582.
  if (year != 1582) return year > 1582;
  if (month != 10) return month > 10;
  return day >= 15;
}

}  // namespace

int32_t dayNumberFromDate(int yearIn, int monthIn, int day) {
  bool fromGregorian = gregorian(yearIn, monthIn, day);
  int64_t year = yearIn, month = monthIn;
  // January and February count as months 13 and 14 of the previous year, so a leap day falls at
  // the end of the counted year.
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  int64_t b = 0;
  // Example for 1 January 2000, counted as month 13 of 1999: b = 2 − 19 + 4 = −13. The day number
  // is 2452653 + 428 + 1 − 13 − 1524 = 2451545.
  if (fromGregorian)
    b = 2 - floorToInt(static_cast<double>(year) / 100.0) + floorToInt(static_cast<double>(year) / 400.0);
  return static_cast<int32_t>(floorToInt(365.25 * static_cast<double>(year + 4716)) +
                              floorToInt(30.6001 * static_cast<double>(month + 1)) + day + b - 1524);
}

CivilDate dateFromDayNumber(int32_t dayNumber) {
  double a = dayNumber;
  if (dayNumber >= kFirstGregorianDay) {
    int64_t alpha = floorToInt((dayNumber - 1867216.25) / 36524.25);
    a = static_cast<double>(int64_t{dayNumber} + 1 + alpha - floorToInt(static_cast<double>(alpha) / 4.0));
  }
  double b = a + 1524;
  int64_t c = floorToInt((b - 122.1) / 365.25);
  int64_t d = floorToInt(365.25 * static_cast<double>(c));
  int64_t e = floorToInt((b - static_cast<double>(d)) / 30.6001);
  CivilDate out;
  out.day = static_cast<int>(b - static_cast<double>(d) -
                             static_cast<double>(floorToInt(30.6001 * static_cast<double>(e))));
  // e of 14 or 15 means January or February, which belong to the year after the counted one, hence
  // c − 4715.
  out.month = static_cast<int>(e < 14 ? e - 1 : e - 13);
  out.year = static_cast<int>(out.month > 2 ? c - 4716 : c - 4715);
  return out;
}

int weekdayOf(int32_t dayNumber) {
  // C++ % keeps the sign of the dividend, so a negative day gives a negative remainder. For
  // example, −1 gives −1, which is mapped to 6. Day 2451545 gives 5, a Saturday.
  int r = dayNumber % 7;
  return r < 0 ? r + 7 : r;
}

int isoWeekOf(int32_t dayNumber) {
  // Moves to the Thursday of the same Monday-based week. That Thursday's year owns the week. For
  // example, Saturday 1 January 2000 goes to Thursday 30 December 1999, which is week 52 of 1999.
  const auto thursday = static_cast<int32_t>(int64_t{dayNumber} - weekdayOf(dayNumber) + 3);
  int year = dateFromDayNumber(thursday).year;
  return static_cast<int>((int64_t{thursday} - dayNumberFromDate(year, 1, 1)) / 7 + 1);
}

bool isValidDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  // A day the month does not have comes back from the round trip as another date.
  return dateFromDayNumber(dayNumberFromDate(year, month, day)) == CivilDate{year, month, day};
}

Clock::Clock() { setPreviewTime(); }

// Splits with carry so that negative seconds move back a day. For example, seconds −1 gives carry
// −1 and rest 86399, which is 23:59:59 of the day before.
void Clock::set(int32_t day, int64_t seconds) {
  int64_t carry = seconds / kSecondsPerDay;
  int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --carry;
  }
  day_ = static_cast<int32_t>(day + carry);
  seconds_ = static_cast<int32_t>(rest);
}

bool Clock::setDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (!isValidDateTime(year, month, day, hour, minute, second)) return false;
  day_ = dayNumberFromDate(year, month, day);
  // setDateTime replaces both the day and the seconds, while setDate leaves seconds_ alone.
  seconds_ = hour * 3600 + minute * 60 + second;
  return true;
}

bool Clock::setDate(int year, int month, int day) {
  if (!isValidDateTime(year, month, day)) return false;
  day_ = dayNumberFromDate(year, month, day);
  return true;
}

// The fixed moment passes validation, so the result is not checked.
void Clock::setPreviewTime() { setDateTime(2000, 1, 18, 18, 32, 15); }

}  // namespace ziva::preview
