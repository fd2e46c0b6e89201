// Process-wide settings of the blocking HTTP client stack that the download workers use. The
// start-up component raises the per-server connection limit; the workers read it when they set up
// their connection pools. Any thread.
#pragma once

#include <atomic>

namespace app {

class HttpClientSettings {
 public:
  // Simultaneous connections per server (2 until the start-up component sets 100).
  static int DefaultConnectionLimit() { return limit_.load(std::memory_order_relaxed); }
  static void SetDefaultConnectionLimit(int n) { limit_.store(n > 0 ? n : 1, std::memory_order_relaxed); }

 private:
  static inline std::atomic<int> limit_{2};
};

}  // namespace app
