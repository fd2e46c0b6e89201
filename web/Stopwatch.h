// A stopwatch in the platform's shape: Start, Stop, Reset, Restart, elapsed time while running or
// accumulated over the runs. Steady clock. Not thread-safe.
#pragma once

#include <chrono>
#include <cstdint>

namespace web {

class Stopwatch {
 public:
  using Clock = std::chrono::steady_clock;

  void Start() {
    if (running_) return;
    started_ = Clock::now();
    running_ = true;
  }
  void Stop() {
    if (!running_) return;
    accumulated_ += Clock::now() - started_;
    running_ = false;
  }
  void Reset() {
    accumulated_ = {};
    running_ = false;
  }
  void Restart() {
    Reset();
    Start();
  }
  bool IsRunning() const { return running_; }
  Clock::duration Elapsed() const { return accumulated_ + (running_ ? Clock::now() - started_ : Clock::duration{}); }
  int64_t ElapsedMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed()).count();
  }
  double ElapsedSeconds() const { return std::chrono::duration<double>(Elapsed()).count(); }

 private:
  Clock::time_point started_{};
  Clock::duration accumulated_{};
  bool running_ = false;
};

}  // namespace web
