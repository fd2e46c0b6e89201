#include "attribution/DateTimeHelper.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "attribution/UniformLogger.h"

namespace attribution {
namespace {

constexpr const char* kTag = "DateTimeHelper";
// The calendar's ends in local wall-clock seconds (0001-01-01 00:00:00 and 9999-12-31 23:59:59).
const int64_t kMinWall = device::DateTime{1, 1, 1, 0, 0, 0, 0}.WallMillis() / 1000;
const int64_t kMaxWall = device::DateTime{9999, 12, 31, 23, 59, 59, 0}.WallMillis() / 1000;

std::function<int64_t()>& Clock() {
  static std::function<int64_t()> clock;
  return clock;
}

int64_t UnixNow() {
  if (const auto& c = Clock()) return c();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Local wall-clock seconds of E.
int64_t EpochWall() { return device::localzone::UtcToLocalWall(0); }

int64_t NowWall() { return device::localzone::UtcToLocalWall(UnixNow()); }

void Line(const char* what, int64_t value) { UniformLogger::Info(kTag, std::string(what) + std::to_string(value)); }

}  // namespace

void DateTimeHelper::SetClock(std::function<int64_t()> unixSecondsNow) { Clock() = std::move(unixSecondsNow); }

int64_t DateTimeHelper::GetNowTimeStamp() { return NowWall() - EpochWall(); }

int64_t DateTimeHelper::GetTimeStampFromDate(const device::DateTime& dateTime) {
  return dateTime.WallMillis() / 1000 - EpochWall();
}

device::DateTime DateTimeHelper::GetDateTimeFromTimeStamp(int64_t timeStamp) {
  const int64_t epoch = EpochWall();
  // Held to the calendar without overflowing: a stamp beyond either end reads as that end.
  int64_t wall;
  if (timeStamp > kMaxWall - epoch) wall = kMaxWall;
  else if (timeStamp < kMinWall - epoch) wall = kMinWall;
  else wall = epoch + timeStamp;
  return device::DateTime::FromWallSeconds(wall);
}

device::DateTime DateTimeHelper::Now() {
  return device::DateTime::FromWallSeconds(std::clamp(NowWall(), kMinWall, kMaxWall));
}

int DateTimeHelper::CompareDates(const device::DateTime& a, const device::DateTime& b) {
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return 0;
}

bool DateTimeHelper::IsMorrow(int64_t pastTimeStamp) {
  const device::DateTime d = GetDateTimeFromTimeStamp(pastTimeStamp);
  const int64_t dh = 24 - d.hour;
  const int64_t dm = 59 - d.minute;
  const int64_t ds = 59 - d.second;
  // Saturating: a stamp near the scale's end must not overflow.
  const int64_t window = dh * 3600 + dm * 60 + ds;
  const int64_t secondsMin = pastTimeStamp > INT64_MAX - window - 86400 ? INT64_MAX - 86400 : pastTimeStamp + window;
  const int64_t secondsMax = secondsMin + 86400;
  const int64_t now = GetNowTimeStamp();
  Line("IsMorrow-firstLoginedDate.Hour:", d.hour);
  Line("IsMorrow-firstLoginedDate.Minute:", d.minute);
  Line("IsMorrow-firstLoginedDate.Second:", d.second);
  Line("IsMorrow-firstLoginedDate.dh:", dh);
  Line("IsMorrow-firstLoginedDate.dm:", dm);
  Line("IsMorrow-firstLoginedDate.ds:", ds);
  Line("IsMorrow-firstLoginedDate.secondsMin:", secondsMin);
  Line("IsMorrow-firstLoginedDate.secondsMax:", secondsMax);
  Line("IsMorrow-firstLoginedDate.now:", now);
  return secondsMin < now && now < secondsMax;
}

bool DateTimeHelper::DoesExceedOneNaturalDay(int64_t pastTimeStamp) {
  const device::DateTime p = GetDateTimeFromTimeStamp(pastTimeStamp);
  const device::DateTime n = Now();
  Line("DoesExceedOneNaturalDay-now.Year:", n.year);
  Line("DoesExceedOneNaturalDay-pastDate.Year:", p.year);
  Line("DoesExceedOneNaturalDay-now.Month:", n.month);
  Line("DoesExceedOneNaturalDay-pastDate.Month:", p.month);
  Line("DoesExceedOneNaturalDay-now.Day:", n.day);
  Line("DoesExceedOneNaturalDay-pastDate.Day:", p.day);
  return CompareDates(n, p) > 0;
}

}  // namespace attribution
