#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

#include "device/Util.h"

namespace {

using device::DateTime;
using device::Util;

// Runs the test in a fixed time zone (a POSIX TZ rule, so no zone database is needed).
class ZoneScope {
 public:
  explicit ZoneScope(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneScope() {
    if (hadOld_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) { return {y, mo, d, h, mi, s, ms}; }

constexpr int64_t k2024 = 1704067200;  // 2024-01-01 00:00:00 UTC
constexpr int64_t kJuly = 1719792000;  // 2024-07-01 00:00:00 UTC

TEST(UtilTime, CountdownFromSeconds) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "-1"},    {-5, "-1"},     {59, "59s"},        {60, "1m"},         {120, "2m"},
      {3600, "1H"}, {3661, "1H1m1s"}, {3725, "1H2m5s"}, {86400 + 61, "24H1m1s"}, {7205, "2H5s"},
  };
  for (auto& [s, text] : cases) EXPECT_EQ(Util::GetCDTimeSeconds(s), text) << s;
}

struct CdCase {
  DateTime now, observe;
  const char* text;
};

TEST(UtilTime, CalendarCountdown) {
  const CdCase cases[] = {
      {At(2024, 5, 10, 10), At(2024, 5, 10, 9, 59, 59), "-1"},  // in the past
      {At(2024, 5, 10, 10), At(2024, 5, 10, 10), "-1"},         // exactly now
      {At(2024, 5, 10, 10), At(2023, 6, 1), "-1"},              // an earlier year
      {At(2024, 5, 10, 10), At(2024, 5, 10, 12), "2H"},
      {At(2024, 5, 10, 10), At(2024, 6, 10, 11), "1M1H"},  // one calendar month later
      {At(2024, 5, 10, 10), At(2024, 5, 10, 10, 0, 30), "30s"},
      {At(2024, 3, 10, 12), At(2024, 3, 12, 11), "1D23H"},  // the clock part borrows a day
      {At(2023, 12, 15, 10), At(2024, 1, 20, 12, 30, 15), "1M5D2H30m15s"},  // across a year end
      {At(2024, 5, 10, 10), At(2026, 7, 12, 10, 5), "2y2M2D5m"},
  };
  for (auto& c : cases)
    EXPECT_EQ(Util::GetCDTime(c.observe, c.now), c.text)
        << c.observe.year << "-" << c.observe.month << "-" << c.observe.day << " " << c.observe.hour;
}

TEST(UtilTime, CalendarCountdownFromTheClock) {
  const DateTime hourAgo = DateTime::FromWallMillis(Util::Now().WallMillis() - 3600 * 1000);
  EXPECT_EQ(Util::GetCDTime(hourAgo), "-1");
  const DateTime later = DateTime::FromWallMillis(Util::Now().WallMillis() + 2 * 3600 * 1000 + 30 * 60 * 1000 + 500);
  EXPECT_NE(Util::GetCDTime(later), "-1");
}

TEST(UtilTime, DaysInMonth) {
  EXPECT_EQ(Util::GetDay(2000, 2), 29);
  EXPECT_EQ(Util::GetDay(1900, 2), 28);
  EXPECT_EQ(Util::GetDay(2024, 2), 29);
  EXPECT_EQ(Util::GetDay(2023, 2), 28);
  EXPECT_EQ(Util::GetDay(2023, 13), 31);
  EXPECT_EQ(Util::GetDay(2023, 0), 31);
  EXPECT_EQ(Util::GetDay(2023, 12), 31);
  for (int m : {4, 6, 9, 11}) EXPECT_EQ(Util::GetDay(2023, m), 30);
}

struct ZoneCase {
  const char* tz;
  const char* text;
  int64_t gmt5;   // InitFromStringToGMT5: the text as device-local time
  int64_t local;  // InitFromStringToLocal: the text as a UTC-5 time
};

TEST(UtilTime, ParsingByTheLocalEpochRule) {
  const ZoneCase cases[] = {
      {"UTC0", "2024-01-01 00:00:00", k2024, k2024 + 5 * 3600},
      // Device in UTC-5: both agree with the true instant.
      {"EST5", "2024-01-01 00:00:00", k2024 + 5 * 3600, k2024 + 5 * 3600},
      {"EST5", "2024-07-01 12:30:45", kJuly + 17 * 3600 + 30 * 60 + 45, kJuly + 17 * 3600 + 30 * 60 + 45},
      // Device in UTC+8.
      {"CST-8", "2024-01-01 00:00:00", k2024 - 8 * 3600, k2024 + 5 * 3600},
      // With summer time the epoch's offset (winter) is used for the local side.
      {"EST5EDT,M3.2.0,M11.1.0", "2024-07-01 00:00:00", kJuly + 5 * 3600, kJuly + 6 * 3600},
      {"EST5EDT,M3.2.0,M11.1.0", "2024-01-01 00:00:00", k2024 + 5 * 3600, k2024 + 5 * 3600},
  };
  for (auto& c : cases) {
    ZoneScope zone(c.tz);
    EXPECT_EQ(Util::InitFromStringToGMT5(c.text), c.gmt5) << c.tz << " " << c.text;
    EXPECT_EQ(Util::InitFromStringToLocal(c.text), c.local) << c.tz << " " << c.text;
  }
}

TEST(UtilTime, ParsingIsExact) {
  for (const char* bad : {"2024-1-01 00:00:00", "2024-01-01T00:00:00", "2024-01-01 00:00", "2024-01-01 00:00:00 ",
                          "2024-02-30 00:00:00", "2024-13-01 00:00:00", "2024-01-01 24:00:00", "2024-01-01 00:60:00",
                          "٢٠٢٤-01-01 00:00:00", "abcd-01-01 00:00:00", ""})
    EXPECT_THROW(Util::InitFromStringToGMT5(bad), std::invalid_argument) << bad;
  EXPECT_THROW(Util::InitFromStringToLocal("2024/01/01 00:00:00"), std::invalid_argument);
  ZoneScope zone("UTC0");
  EXPECT_EQ(Util::InitFromStringToGMT5("2024-02-29 23:59:59"), k2024 + 59 * 86400 + 86399);
}

TEST(UtilTime, TimeStampTakesTheEpochAsLocalTime) {
  const std::pair<const char*, int64_t> cases[] = {
      {"UTC0", k2024},
      {"EST5", k2024 - 5 * 3600},  // the epoch as local time is 05:00 UTC
      {"CST-8", k2024 + 8 * 3600},
  };
  for (auto& [tz, expected] : cases) {
    ZoneScope zone(tz);
    EXPECT_EQ(Util::GetTimeStamp(At(2024, 1, 1, 0, 0, 0, 999)), expected) << tz;  // fraction dropped
  }
  ZoneScope zone("UTC0");
  EXPECT_EQ(Util::GetTimeStamp(At(1969, 12, 31, 23, 59, 59, 500)), 0);  // toward zero
  EXPECT_EQ(Util::GetTimeStamp(At(1969, 12, 31, 23, 59, 58, 500)), -1);
}

TEST(UtilTime, NowFollowsTheZone) {
  const int64_t before = Util::GetTime();
  DateTime utc, est;
  {
    ZoneScope zone("UTC0");
    utc = Util::Now();
  }
  {
    ZoneScope zone("EST5");
    est = Util::Now();
  }
  const int64_t after = Util::GetTime();
  EXPECT_GE(utc.WallMillis(), before);
  EXPECT_LE(utc.WallMillis(), after);
  EXPECT_NEAR(static_cast<double>(utc.WallMillis() - est.WallMillis()), 5 * 3600 * 1000.0, 60 * 1000.0);
  EXPECT_LE(std::abs(Util::UtcNow().WallMillis() - Util::GetTime()), 1000);
}

TEST(UtilTime, WallClockRoundTrip) {
  for (int64_t ms : {int64_t{0}, int64_t{-1}, k2024 * 1000 + 123, int64_t{-62135596800000}, int64_t{253402300799999}}) {
    EXPECT_EQ(DateTime::FromWallMillis(ms).WallMillis(), ms);
  }
  EXPECT_EQ(DateTime::FromWallMillis(-1), At(1969, 12, 31, 23, 59, 59, 999));
  EXPECT_EQ(DateTime::FromWallSeconds(k2024 + 59 * 86400), At(2024, 2, 29));
}

}  // namespace
