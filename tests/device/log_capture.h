// Collects the device log while it is alive.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/log.h"

namespace apptest {

class LogCapture {
 public:
  LogCapture() {
    id_ = eng::Log::Subscribe([this](eng::LogLevel level, const std::string& msg, const std::string&) {
      std::lock_guard l(m_);
      lines_.push_back({level, msg});
    });
  }
  ~LogCapture() { eng::Log::Unsubscribe(id_); }

  struct Line {
    eng::LogLevel level;
    std::string text;
  };
  std::vector<Line> lines() const {
    std::lock_guard l(m_);
    return lines_;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (auto& l : lines()) out.push_back(l.text);
    return out;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (auto& l : lines())
      if (l.text == text) ++n;
    return n;
  }
  void Clear() {
    std::lock_guard l(m_);
    lines_.clear();
  }

 private:
  mutable std::mutex m_;
  std::vector<Line> lines_;
  int id_ = 0;
};

}  // namespace apptest
