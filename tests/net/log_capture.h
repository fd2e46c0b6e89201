// Collects the device log's lines while it lives.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log.h"

namespace nettest {

class LogCapture {
 public:
  LogCapture() {
    id_ = eng::Log::Subscribe([this](eng::LogLevel, const std::string& m, const std::string&) {
      std::lock_guard lock(mutex_);
      lines_.push_back(m);
    });
  }
  ~LogCapture() { eng::Log::Unsubscribe(id_); }

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool Contains(const std::string& needle) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; });
  }

 private:
  int id_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace nettest
