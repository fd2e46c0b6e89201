// Collects the device log while it lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/log.h"

namespace testing_content {

class LogCapture {
 public:
  LogCapture() {
    id_ = eng::Log::Subscribe([this](eng::LogLevel level, const std::string& m, const std::string&) {
      std::lock_guard lock(mutex_);
      lines_.push_back({level, m});
    });
  }
  ~LogCapture() { eng::Log::Unsubscribe(id_); }
  struct Line {
    eng::LogLevel level;
    std::string text;
  };
  std::vector<Line> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  int Count(const std::string& text) {
    int n = 0;
    for (auto& l : lines())
      if (l.text == text) ++n;
    return n;
  }
  int CountContaining(const std::string& part, eng::LogLevel level) {
    int n = 0;
    for (auto& l : lines())
      if (l.level == level && l.text.find(part) != std::string::npos) ++n;
    return n;
  }
  bool Has(const std::string& part) {
    for (auto& l : lines())
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<Line> lines_;
  int id_ = 0;
};

}  // namespace testing_content
