// A calendar date and wall-clock time without a zone (what the time helpers of Util take and
// give), and the conversions between device-local wall-clock time and UTC that they need. The
// device's zone is the process's (TZ), read through the C library.
#pragma once

#include <cstdint>

namespace device {

struct DateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  // Milliseconds of wall-clock time since 1970-01-01 00:00 of the same (unnamed) zone. The
  // calendar runs from 0001-01-01 to 9999-12-31: a field outside its range (a day the month does
  // not have, an hour of 24, ...) and a time outside the calendar throw std::out_of_range.
  int64_t WallMillis() const;
  static DateTime FromWallMillis(int64_t ms);
  static DateTime FromWallSeconds(int64_t s);
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

namespace localzone {
// Local wall-clock seconds (since 1970-01-01 00:00 local) of the UTC instant `utcSeconds`.
int64_t UtcToLocalWall(int64_t utcSeconds);
// The UTC instant of a local wall-clock time (the zone's offset at that time).
int64_t LocalWallToUtc(int64_t localWallSeconds);
}  // namespace localzone

}  // namespace device
