#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>

#include "device/Util.h"
#include "device/UtilDateTime.h"

namespace device {
namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The calendar's range: 0001-01-01 00:00:00.000 to 9999-12-31 23:59:59.999.
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;
const int64_t kMinWallMs = DaysFromCivil(kMinYear, 1, 1) * kMsPerDay;
const int64_t kMaxWallMs = DaysFromCivil(kMaxYear, 12, 31) * kMsPerDay + kMsPerDay - 1;

[[noreturn]] void OutOfRange(const std::string& what) {
  throw std::out_of_range("DateTime: " + what + " is outside the calendar (0001-01-01 to 9999-12-31)");
}

void CheckField(const char* name, int value, int lo, int hi) {
  if (value < lo || value > hi)
    throw std::out_of_range(std::string("DateTime: ") + name + " " + std::to_string(value) + " is outside " +
                            std::to_string(lo) + ".." + std::to_string(hi));
}

long OffsetAt(int64_t utcSeconds) {
  const time_t t = static_cast<time_t>(utcSeconds);
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return 0;
  return tm.tm_gmtoff;
}

// Parses exactly "yyyy-MM-dd HH:mm:ss" into wall-clock seconds.
int64_t ParseWall(std::string_view s) {
  auto fail = [&]() -> int64_t {
    throw std::invalid_argument("String '" + std::string(s) + "' was not recognized as a valid DateTime.");
  };
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return fail();
  auto num = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) {
      if (s[i] < '0' || s[i] > '9') fail();
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  DateTime dt;
  dt.year = num(0, 4);
  dt.month = num(5, 2);
  dt.day = num(8, 2);
  dt.hour = num(11, 2);
  dt.minute = num(14, 2);
  dt.second = num(17, 2);
  if (dt.year < 1 || dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > Util::GetDay(dt.year, dt.month) ||
      dt.hour > 23 || dt.minute > 59 || dt.second > 59)
    return fail();
  return dt.WallMillis() / 1000;
}

// The local-epoch rule: local wall-clock seconds minus the local wall clock of the Unix epoch.
int64_t SinceLocalEpoch(int64_t localWallSeconds) { return localWallSeconds - localzone::UtcToLocalWall(0); }

}  // namespace

int64_t DateTime::WallMillis() const {
  CheckField("year", year, kMinYear, kMaxYear);
  CheckField("month", month, 1, 12);
  CheckField("day", day, 1, Util::GetDay(year, month));
  CheckField("hour", hour, 0, 23);
  CheckField("minute", minute, 0, 59);
  CheckField("second", second, 0, 59);
  CheckField("millisecond", millisecond, 0, 999);
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kMsPerDay +
         ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
}

DateTime DateTime::FromWallSeconds(int64_t s) {
  if (s < kMinWallMs / 1000 || s > kMaxWallMs / 1000) OutOfRange(std::to_string(s) + " s");
  return FromWallMillis(s * 1000);
}

DateTime DateTime::FromWallMillis(int64_t ms) {
  if (ms < kMinWallMs || ms > kMaxWallMs) OutOfRange(std::to_string(ms) + " ms");
  DateTime dt;
  const int64_t days = FloorDiv(ms, kMsPerDay);
  int64_t rest = ms - days * kMsPerDay;
  CivilFromDays(days, dt.year, dt.month, dt.day);
  dt.hour = static_cast<int>(rest / 3600000);
  rest %= 3600000;
  dt.minute = static_cast<int>(rest / 60000);
  rest %= 60000;
  dt.second = static_cast<int>(rest / 1000);
  dt.millisecond = static_cast<int>(rest % 1000);
  return dt;
}

int64_t localzone::UtcToLocalWall(int64_t utcSeconds) { return utcSeconds + OffsetAt(utcSeconds); }

int64_t localzone::LocalWallToUtc(int64_t localWallSeconds) {
  // The offset that applies at the instant itself: a second look settles times near a change.
  const int64_t guess = localWallSeconds - OffsetAt(localWallSeconds);
  return localWallSeconds - OffsetAt(guess);
}

int64_t Util::GetTime() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int32_t Util::GetEnvironmentTickCount() {
  struct timespec ts {};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
  return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

DateTime Util::UtcNow() { return DateTime::FromWallMillis(GetTime()); }

DateTime Util::Now() {
  const int64_t ms = GetTime();
  const int64_t s = FloorDiv(ms, 1000);
  return DateTime::FromWallMillis(localzone::UtcToLocalWall(s) * 1000 + (ms - s * 1000));
}

int64_t Util::GetTimeStamp(const DateTime& nowTime) {
  // The epoch taken as local time, in UTC; nowTime itself is used as it stands.
  const int64_t epochUtcMs = localzone::LocalWallToUtc(0) * 1000;
  const int64_t diffMs = nowTime.WallMillis() - epochUtcMs;  // already whole milliseconds
  return diffMs / 1000;
}

int64_t Util::InitFromStringToGMT5(std::string_view formatDateTime) { return SinceLocalEpoch(ParseWall(formatDateTime)); }

int64_t Util::InitFromStringToLocal(std::string_view formatDateTime) {
  // A UTC-5 time: as UTC plus five hours is the instant; then device-local wall clock.
  const int64_t utc = ParseWall(formatDateTime) + 5 * 3600;
  return SinceLocalEpoch(localzone::UtcToLocalWall(utc));
}

int Util::GetDay(int year, int month) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    default:
      return 31;
  }
}

std::string Util::GetCDTimeSeconds(int64_t s) {
  if (s <= 0) return "-1";
  std::string sb;
  if (s >= 3600) sb += std::to_string(s / 3600) + "H";
  s %= 3600;
  if (s >= 60) sb += std::to_string(s / 60) + "m";
  if (s % 60 != 0) sb += std::to_string(s % 60) + "s";
  return sb;
}

std::string Util::GetCDTime(const DateTime& observeTime) { return GetCDTime(observeTime, Now()); }

std::string Util::GetCDTime(const DateTime& observeTime, const DateTime& now) {
  const int64_t span = observeTime.WallMillis() - now.WallMillis();
  int y = observeTime.year - now.year;
  int m = observeTime.month - now.month;
  int d = observeTime.day - now.day;
  const int t = (observeTime.hour - now.hour) * 3600 + (observeTime.minute - now.minute) * 60 +
                (observeTime.second - now.second);
  auto borrowMonth = [&] {
    d = observeTime.day + GetDay(now.year, now.month) - now.day;
    if (y <= 0 || m > 0) {
      --m;
    } else {
      m += 11;
      --y;
    }
  };
  if (t <= 0) {
    --d;
    if ((y > 0 || m > 0) && d <= 0) borrowMonth();
  }
  if (d < 0 && (y > 0 || m > 0)) borrowMonth();
  if (m < 0 && y > 0) {
    m += 12;
    --y;
  }
  if (y < 0 || (y == 0 && m < 0) || (d < 0 && y == 0 && m == 0)) return "-1";

  // The clock part comes from the span (a time span's hours, minutes and seconds components).
  const int64_t hours = (span / 3600000) % 24;
  const int64_t minutes = (span / 60000) % 60;
  const int64_t seconds = (span / 1000) % 60;
  std::string sb;
  if (y > 0) sb += std::to_string(y) + "y";
  if (m > 0) sb += std::to_string(m) + "M";
  if (d > 0) sb += std::to_string(d) + "D";
  if (hours > 0) sb += std::to_string(hours) + "H";
  if (minutes > 0) sb += std::to_string(minutes) + "m";
  if (seconds > 0) sb += std::to_string(seconds) + "s";
  return sb.empty() ? "-1" : sb;
}

}  // namespace device
