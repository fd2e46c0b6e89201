// The attribution SDK's time stamps and its two calendar tests.
//
// Scale: the epoch E is 1970-01-01 00:00:00 UTC seen on the device's local clock (the zone's
// rules for that date); a time stamp is the signed count of whole seconds from E to a local
// date-time, measured on the local clock. In a zone whose offset never changed it equals Unix
// time.
//
// GetDateTimeFromTimeStamp gives back the local date-time a stamp was taken at (E plus the
// stamp). Stamps outside the calendar (0001..9999) are held to its ends.
//
// IsMorrow(past): true while now lies strictly between secondsMin = past + (24 - h) * 3600 +
// (59 - m) * 60 + (59 - s) and secondsMax = secondsMin + 86400, where h:m:s is past's local clock
// time: for a first login at 10:20:30, from just after 00:59:59 of the next day until just
// before 00:59:59 of the day after.
//
// DoesExceedOneNaturalDay(past): true when today's local date is a later calendar date than
// past's (year, then month, then day). A clock set back to an earlier date gives false; see
// PemvoADSDK.cpp for what the launch event then does.
//
// The clock: the system clock, or one set for tests (Unix seconds). The zone: the process's (TZ).
// Main thread.
#pragma once

#include <cstdint>
#include <functional>

#include "device/UtilDateTime.h"

namespace attribution {

class DateTimeHelper {
 public:
  static int64_t GetNowTimeStamp();
  static int64_t GetTimeStampFromDate(const device::DateTime& dateTime);
  static device::DateTime GetDateTimeFromTimeStamp(int64_t timeStamp);
  static bool IsMorrow(int64_t pastTimeStamp);
  static bool DoesExceedOneNaturalDay(int64_t pastTimeStamp);

  // The current local date-time on the clock in use.
  static device::DateTime Now();
  // -1, 0 or 1 as a's calendar date is before, the same as or after b's.
  static int CompareDates(const device::DateTime& a, const device::DateTime& b);

  // Unix seconds now; none: the system clock.
  static void SetClock(std::function<int64_t()> unixSecondsNow);
};

}  // namespace attribution
