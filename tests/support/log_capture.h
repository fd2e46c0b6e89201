// Collects the device log (eng::Log) while it lives, for tests that check what was logged.
// Thread-safe: messages may arrive on any thread while the test reads them; every reader returns
// a copy taken under the lock, in the order the messages arrived.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/log.h"

namespace testsupport {

class LogCapture {
 public:
  struct Entry {
    eng::LogLevel level;
    std::string text;
  };

  LogCapture() {
    id_ = eng::Log::Subscribe([this](eng::LogLevel level, const std::string& message, const std::string&) {
      std::lock_guard lock(mutex_);
      entries_.push_back({level, message});
    });
  }
  ~LogCapture() { eng::Log::Unsubscribe(id_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Every message with its level.
  std::vector<Entry> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  // Every message's text.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& e : entries()) out.push_back(e.text);
    return out;
  }
  // The texts of the messages of one level.
  std::vector<std::string> texts(eng::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& e : entries())
      if (e.level == level) out.push_back(e.text);
    return out;
  }
  std::vector<std::string> errors() const { return texts(eng::LogLevel::Error); }
  std::vector<std::string> warnings() const { return texts(eng::LogLevel::Warning); }
  std::vector<std::string> infos() const { return texts(eng::LogLevel::Info); }
  // Every message as "LEVEL text" (the level as eng::LogLevelName gives it).
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& e : entries()) out.push_back(std::string(eng::LogLevelName(e.level)) + " " + e.text);
    return out;
  }
  // lines(), each followed by "\n": for failure messages.
  std::string Joined() const {
    std::string out;
    for (const auto& l : lines()) out += l + "\n";
    return out;
  }

  // Whether some message's text contains `part`.
  bool Contains(const std::string& part) const { return CountContaining(part) > 0; }
  // Whether some "LEVEL text" line (see lines()) contains `part`.
  bool LineContains(const std::string& part) const {
    for (const auto& l : lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // Messages whose text is exactly `text`.
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& e : entries()) n += e.text == text;
    return n;
  }
  // Messages of any level whose text contains `part`.
  int CountContaining(const std::string& part) const {
    int n = 0;
    for (const auto& e : entries()) n += e.text.find(part) != std::string::npos;
    return n;
  }
  // Messages of `level` whose text contains `part`.
  int CountContaining(const std::string& part, eng::LogLevel level) const {
    int n = 0;
    for (const auto& e : entries()) n += e.level == level && e.text.find(part) != std::string::npos;
    return n;
  }

  // Forgets what was collected so far.
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  int id_ = 0;
};

}  // namespace testsupport
