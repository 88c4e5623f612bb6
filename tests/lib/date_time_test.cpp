/*
 * Checks the calendar and clock functions through the day values they share: the whole part counts
 * days from 30 December 1899 and the fraction is the time of day. Dates are converted both ways,
 * so each case must come back unchanged from calendar_date, and the cases reach years 1 and 9999,
 * just inside the years 0 and 10000 that valid_date refuses.
 */
#include "lib/date_time.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(DateTime, DayNumbersCountFromTheLastDaysOf1899) {
  // 1 January 1900 is 2 because 31 December 1899 is 1, and 1 March 1900 is 2 + 31 + 28 = 61, since
  // 1900 has no 29 February.
  const struct {
    CalendarDate date;
    double value;
  } cases[] = {
      {{1899, 12, 30}, 0},  {{1900, 1, 1}, 2},         {{1900, 3, 1}, 61},   {{2000, 2, 29}, 36585},
      {{1, 1, 1}, -693593}, {{9999, 12, 31}, 2958465}, {{1899, 12, 29}, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(date_value(c.date), c.value) << c.date.year << "-" << c.date.month;
    // Reading the value back must give the same year, month and day, so the two conversions undo
    // each other on whole days.
    const CalendarDate back = calendar_date(c.value);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
  }
  // Before day 0 the fraction is still the time after midnight.
  EXPECT_EQ(calendar_date(-1.25).day, 29);
  // -1.25 reads as day -1, 29 December, plus a quarter day: 0.25 × 24 = 6 o'clock, not day -2 at
  // 18:00.
  EXPECT_EQ(clock_time(-1.25).hour, 6);
}

// A time of day moves a value before day 0 away from zero, as the getters
// read it; 24:00 is the next day's midnight on either side.
TEST(DateTime, TimesOfDayJoinTheirDay) {
  const struct {
    double day, time, value;
  } cases[] = {
      {-1, 0.25, -1.25}, {-2, 0.5, -2.5}, {0, 0.75, 0.75}, {3, 0.25, 3.25},
      {-1, 1, 0},        {-2, 1, -1},     {3, 1, 4},
  };
  for (const auto& c : cases) {
    const double value = at_time_of_day(c.day, c.time);
    EXPECT_EQ(value, c.value) << c.day << " " << c.time;
    // A time of 1 is 24:00 and belongs to the next day, so the expected whole day is one more
    // there: day -2 with time 1 reads back as day -1.
    const int whole_day = static_cast<int>(c.time == 1 ? c.day + 1 : c.day);
    EXPECT_EQ(date_value(calendar_date(value)), whole_day) << c.day << " " << c.time;
  }
  EXPECT_EQ(clock_time(at_time_of_day(-1, time_value(6, 0, 0))).hour, 6);
}

TEST(DateTime, ValidityRules) {
  // 2024 is divisible by 4; 1900 is a century not divisible by 400, while 2000 is.
  EXPECT_FALSE(valid_date(2023, 2, 29));
  EXPECT_TRUE(valid_date(2024, 2, 29));
  EXPECT_FALSE(valid_date(1900, 2, 29));
  EXPECT_TRUE(valid_date(2000, 2, 29));
  EXPECT_FALSE(valid_date(0, 1, 1));
  EXPECT_FALSE(valid_date(10000, 1, 1));
  EXPECT_FALSE(valid_date(2024, 13, 1));
  // 24:00:00 closes a day, but not a second past it.
  EXPECT_TRUE(valid_time(24, 0, 0));
  EXPECT_FALSE(valid_time(24, 0, 1));
  EXPECT_TRUE(valid_time(23, 59, 59));
  EXPECT_FALSE(valid_time(12, 60, 0));
}

TEST(DateTime, MonthsKeepTheDayUnlessTheMonthIsShorter) {
  const double january_31 = date_value({2024, 1, 31}) + 0.75;
  // February 2024 has 29 days, so the 31st becomes the 29th while the 0.75 fraction, 18:00, is
  // kept.
  const double moved = add_months(january_31, 1);
  EXPECT_EQ(calendar_date(moved).month, 2);
  EXPECT_EQ(calendar_date(moved).day, 29);
  EXPECT_DOUBLE_EQ(moved - static_cast<int>(moved), 0.75);
  // Two months back is November 2023, with 30 days; 37 months on is February 2027, with 28.
  EXPECT_EQ(calendar_date(add_months(january_31, -2)).day, 30);
  EXPECT_EQ(calendar_date(add_months(january_31, 12 * 3 + 1)).day, 28);
  EXPECT_EQ(add_months(date_value({9999, 12, 1}), 1), 0) << "past year 9999";
}

TEST(DateTime, WeekdaysAndIsoWeeks) {
  // Sunday counts as 1, so the Saturday at day 0 is 7 and Tuesday 10 December 2024 is 3.
  EXPECT_EQ(weekday(0), 7) << "30 December 1899 was a Saturday";
  EXPECT_EQ(weekday(date_value({2024, 12, 10})), 3);
  EXPECT_EQ(weekday(-1), 6);
  const struct {
    CalendarDate date;
    int week;
  } cases[] = {
      {{2021, 1, 1}, 53},  {{2021, 1, 4}, 1},  {{2024, 12, 30}, 1},  {{2026, 12, 31}, 53},
      {{2024, 6, 15}, 24}, {{2023, 1, 1}, 52}, {{2020, 12, 31}, 53},
  };
  // Friday 1 January 2021 falls in week 53 of 2020, and Monday 30 December 2024 opens week 1 of
  // 2025.
  for (const auto& c : cases) EXPECT_EQ(iso_week(date_value(c.date)), c.week) << c.date.year;
  EXPECT_EQ(day_of_year(date_value({2024, 12, 31})), 366);
}

TEST(DateTime, ClockFieldsAndTextForms) {
  const ClockTime time = clock_time(time_value(13, 5, 59));
  EXPECT_EQ(time.hour, 13);
  EXPECT_EQ(time.minute, 5);
  EXPECT_EQ(time.second, 59);
  EXPECT_FALSE(date_text(date_value({2024, 2, 29})).empty());
  EXPECT_NE(time_text(time_value(13, 5, 59)).find("05"), std::string::npos);
}

}  // namespace
}  // namespace kestrel
