// The emulated printer's clock: a Julian day number and the seconds since
// midnight. Every printed date and time is taken from it.
#pragma once

#include <cstdint>

namespace ziva::preview {

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const CivilDate &) const = default;
};

// Julian calendar before 15 October 1582, Gregorian from then on.
int32_t dayNumberFromDate(int year, int month, int day);
CivilDate dateFromDayNumber(int32_t dayNumber);
// 0 = Monday .. 6 = Sunday.
int weekdayOf(int32_t dayNumber);
// The week of the year as ISO 8601 numbers it: weeks begin on Monday and week 1
// holds the year's first Thursday.
int isoWeekOf(int32_t dayNumber);
// Month 1..12, day 1..31, hour 0..23, minute and second 0..59, and a day that
// the month really has (no 30 February, none of the ten days dropped in 1582).
bool isValidDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

class Clock {
 public:
  static constexpr int32_t kSecondsPerDay = 86400;

  // Starts at the preview time.
  Clock();

  int32_t day() const { return day_; }
  int32_t seconds() const { return seconds_; }
  CivilDate date() const { return dateFromDayNumber(day_); }
  int hour() const { return seconds_ / 3600; }
  int minute() const { return seconds_ / 60 % 60; }
  int second() const { return seconds_ % 60; }

  // Seconds outside one day carry into the day number.
  void set(int32_t day, int64_t seconds);
  bool setDateTime(int year, int month, int day, int hour, int minute, int second);
  // Keeps the time of day.
  bool setDate(int year, int month, int day);
  // 18 January 2000, 18:32:15: every preview prints this moment.
  void setPreviewTime();

 private:
  int32_t day_ = 0;
  int32_t seconds_ = 0;
};

}  // namespace ziva::preview
