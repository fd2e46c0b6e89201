#include "engine/log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace eng {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::pair<int, std::shared_ptr<Log::Listener>>> listeners;
  int nextId = 1;
  FILE* sink = nullptr;
  bool echo = false;
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: logging may happen during exit
  return *state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARN";
    case LogLevel::Error: return "ERROR";
  }
  return "?";
}

void Log::Info(std::string_view m) { Write(LogLevel::Info, m); }
void Log::Warning(std::string_view m) { Write(LogLevel::Warning, m); }
void Log::Error(std::string_view m) { Write(LogLevel::Error, m); }

void Log::Write(LogLevel level, std::string_view message) {
  auto& s = State();
  std::vector<std::shared_ptr<Listener>> listeners;
  const std::string text(message);
  {
    std::lock_guard lock(s.mutex);
    if (s.sink) {
      std::fprintf(s.sink, "%s %s\n", LogLevelName(level), text.c_str());
      std::fflush(s.sink);
    }
    if (s.echo) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), text.c_str());
    listeners.reserve(s.listeners.size());
    for (auto& entry : s.listeners) listeners.push_back(entry.second);
  }
  static const std::string kNoStack;
  for (auto& l : listeners) (*l)(level, text, kNoStack);
}

int Log::Subscribe(Listener listener) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  const int id = s.nextId++;
  s.listeners.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
  return id;
}

void Log::Unsubscribe(int id) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.listeners, [id](const auto& e) { return e.first == id; });
}

bool Log::OpenFileSink(const std::string& path) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.sink) std::fclose(s.sink);
  s.sink = std::fopen(path.c_str(), "a");
  if (!s.sink) {
    std::fprintf(stderr, "[ERROR] cannot open log file %s\n", path.c_str());
    return false;
  }
  return true;
}

void Log::CloseFileSink() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.sink) std::fclose(s.sink);
  s.sink = nullptr;
}

void Log::SetEcho(bool echo) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.echo = echo;
}

}  // namespace eng
