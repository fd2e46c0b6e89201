// The time-stamp scale and the two calendar tests on which the launch and day-two events rest,
// on a driven clock in fixed zones.
#include "tests/attribution/attribution_fixture.h"

namespace {

using attribution::DateTimeHelper;
using attributiontest::AttributionTest;
using attributiontest::LocalToUnix;
using attributiontest::ZoneScope;

using CalendarTest = AttributionTest;

TEST_F(CalendarTest, InAZoneWithoutOffsetChangesTheStampIsUnixTime) {
  EXPECT_EQ(DateTimeHelper::GetNowTimeStamp(), now);
  const device::DateTime d = DateTimeHelper::GetDateTimeFromTimeStamp(now);
  EXPECT_EQ(d, (device::DateTime{2024, 3, 10, 10, 20, 30, 0}));
  EXPECT_EQ(DateTimeHelper::GetTimeStampFromDate(d), now);
}

TEST_F(CalendarTest, UnderDaylightSavingAStampReadsBackAsTheLocalTimeItWasTakenAt) {
  ZoneScope cet("CET-1CEST,M3.5.0,M10.5.0/3");
  now = LocalToUnix(2024, 7, 1, 23, 30, 0);  // summer: UTC+2, while 1970-01-01 was UTC+1
  const int64_t stamp = DateTimeHelper::GetNowTimeStamp();
  EXPECT_EQ(stamp, now + 3600);
  // The stamp's own date-time, not an hour later (which would be the next day here).
  EXPECT_EQ(DateTimeHelper::GetDateTimeFromTimeStamp(stamp), (device::DateTime{2024, 7, 1, 23, 30, 0, 0}));
  EXPECT_FALSE(DateTimeHelper::DoesExceedOneNaturalDay(stamp));
  now = LocalToUnix(2024, 7, 2, 9, 0, 0);
  EXPECT_TRUE(DateTimeHelper::DoesExceedOneNaturalDay(stamp));
}

TEST_F(CalendarTest, StampsBeyondTheCalendarAreHeldToItsEnds) {
  EXPECT_EQ(DateTimeHelper::GetDateTimeFromTimeStamp(INT64_MAX).year, 9999);
  EXPECT_EQ(DateTimeHelper::GetDateTimeFromTimeStamp(INT64_MIN).year, 1);
  EXPECT_FALSE(DateTimeHelper::IsMorrow(INT64_MAX));
  EXPECT_FALSE(DateTimeHelper::DoesExceedOneNaturalDay(INT64_MAX));
}

TEST_F(CalendarTest, TheMorrowWindowOfALoginAt102030) {
  const int64_t login = LocalToUnix(2024, 3, 10, 10, 20, 30);
  struct Case {
    int day, h, m, s;
    bool morrow;
  } cases[] = {
      {10, 23, 0, 0, false},  // the same day
      {11, 0, 30, 0, false},  // the next day, before the window
      {11, 0, 59, 59, false}, // its lower bound, excluded
      {11, 1, 0, 0, true},
      {11, 23, 59, 59, true},
      {12, 0, 59, 58, true},
      {12, 0, 59, 59, false}, // its upper bound, excluded
      {13, 12, 0, 0, false},
  };
  for (const auto& c : cases) {
    now = LocalToUnix(2024, 3, c.day, c.h, c.m, c.s);
    EXPECT_EQ(DateTimeHelper::IsMorrow(login), c.morrow) << c.day << " " << c.h << ":" << c.m << ":" << c.s;
  }
  EXPECT_TRUE(log.Contains("[DateTimeHelper]:IsMorrow-firstLoginedDate.Hour:10"));
  EXPECT_TRUE(log.Contains("[DateTimeHelper]:IsMorrow-firstLoginedDate.dh:14"));
}

TEST_F(CalendarTest, ANaturalDayPassesOnlyWhenTheLocalDateIsLater) {
  now = LocalToUnix(2024, 3, 10, 12, 0, 0);
  struct Case {
    const char* what;
    int64_t past;
    bool exceeds;
  } cases[] = {
      {"earlier the same day", LocalToUnix(2024, 3, 10, 0, 0, 1), false},
      {"later the same day (clock set back a little)", LocalToUnix(2024, 3, 10, 23, 0, 0), false},
      {"23:59 yesterday", LocalToUnix(2024, 3, 9, 23, 59, 0), true},
      {"last month, a later day of the month", LocalToUnix(2024, 2, 20, 8, 0, 0), true},
      {"last year, a later month", LocalToUnix(2023, 11, 20, 8, 0, 0), true},
      {"tomorrow (the clock went back)", LocalToUnix(2024, 3, 11, 8, 0, 0), false},
      {"next year, an earlier month and day", LocalToUnix(2025, 1, 5, 8, 0, 0), false},
      {"the start of the scale", 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeHelper::DoesExceedOneNaturalDay(c.past), c.exceeds) << c.what;
  EXPECT_TRUE(log.Contains("[DateTimeHelper]:DoesExceedOneNaturalDay-now.Year:2024"));
}

}  // namespace
