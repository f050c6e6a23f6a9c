#include "preview/clock/clock.h"

#include <cmath>

namespace ziva::preview {

namespace {

constexpr int32_t kFirstGregorianDay = 2299161;  // 15 October 1582

int32_t floorToInt(double v) { return static_cast<int32_t>(std::floor(v)); }

bool gregorian(int year, int month, int day) {
  if (year != 1582) return year > 1582;
  if (month != 10) return month > 10;
  return day >= 15;
}

}  // namespace

int32_t dayNumberFromDate(int year, int month, int day) {
  bool fromGregorian = gregorian(year, month, day);
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  int32_t b = 0;
  if (fromGregorian) b = 2 - floorToInt(year / 100.0) + floorToInt(year / 400.0);
  return floorToInt(365.25 * (year + 4716)) + floorToInt(30.6001 * (month + 1)) + day + b - 1524;
}

CivilDate dateFromDayNumber(int32_t dayNumber) {
  double a = dayNumber;
  if (dayNumber >= kFirstGregorianDay) {
    int32_t alpha = floorToInt((dayNumber - 1867216.25) / 36524.25);
    a = dayNumber + 1 + alpha - floorToInt(alpha / 4.0);
  }
  double b = a + 1524;
  int32_t c = floorToInt((b - 122.1) / 365.25);
  int32_t d = floorToInt(365.25 * c);
  int32_t e = floorToInt((b - d) / 30.6001);
  CivilDate out;
  out.day = static_cast<int>(b - d - floorToInt(30.6001 * e));
  out.month = e < 14 ? e - 1 : e - 13;
  out.year = out.month > 2 ? c - 4716 : c - 4715;
  return out;
}

int weekdayOf(int32_t dayNumber) {
  int r = dayNumber % 7;
  return r < 0 ? r + 7 : r;
}

int isoWeekOf(int32_t dayNumber) {
  int32_t thursday = dayNumber - weekdayOf(dayNumber) + 3;
  int year = dateFromDayNumber(thursday).year;
  return (thursday - dayNumberFromDate(year, 1, 1)) / 7 + 1;
}

bool isValidDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  // A day the month does not have comes back from the round trip as another date.
  return dateFromDayNumber(dayNumberFromDate(year, month, day)) == CivilDate{year, month, day};
}

Clock::Clock() { setPreviewTime(); }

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
  seconds_ = hour * 3600 + minute * 60 + second;
  return true;
}

bool Clock::setDate(int year, int month, int day) {
  if (!isValidDateTime(year, month, day)) return false;
  day_ = dayNumberFromDate(year, month, day);
  return true;
}

void Clock::setPreviewTime() { setDateTime(2000, 1, 18, 18, 32, 15); }

}  // namespace ziva::preview
