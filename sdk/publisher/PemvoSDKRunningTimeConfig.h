// The SDK's process-wide switches and settings. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pemvo {

class PemvoSDKRunningTimeConfig {
 public:
  // The SDK's own log lines ("[Pemvo] ...") on or off. Errors are always written.
  static inline bool ENABLE_LOG = false;

  // Where the SDK's service answers ("http://host:port", no trailing "/"). Empty: the value of the
  // environment variable PEMVO_SDK_SERVER, else "http://127.0.0.1:8091".
  static inline std::string SERVER_URL;
  static std::string ServerUrl();

  // Each request to the service gives up after this long (a configuration that does not arrive in
  // time falls back to the cached copy).
  static inline int64_t REQUEST_TIMEOUT_MS = 5000;

  // Event collection: records per upload; an upload is sent once this many wait or the oldest
  // waited FLUSH_SECONDS; a refused upload is tried again after RETRY_SECONDS; at most MAX_PENDING
  // records wait on disk (the oldest are dropped beyond, with a log line).
  static inline int EVENT_BATCH = 200;
  static inline double EVENT_FLUSH_SECONDS = 2.0;
  static inline double EVENT_RETRY_SECONDS = 5.0;
  static inline int64_t EVENT_MAX_PENDING = 20000;
  // Uploads of one queue that may be on their way at once (their records are taken in order).
  static inline int EVENT_UPLOADS_IN_FLIGHT = 4;

  // Customer support: how often the unread count is asked for.
  static inline double SUPPORT_POLL_SECONDS = 30.0;

  // The code that unlocks the experimental event collection (a deployment setting).
  static inline int64_t EXPERIMENTAL_UNLOCK_CODE = 7355608;

  // The client clock in Unix seconds (tests may pin it); none: the system clock.
  static inline std::function<int64_t()> CLIENT_CLOCK;
  static int64_t ClientNow();

  // Back to the defaults (tests).
  static void ResetForTests();
};

}  // namespace pemvo
