#include "engine/log.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace eng {
namespace {

// A listener and the number of its calls running now (on any thread), guarded by LogState::mutex.
struct Slot {
  Log::Listener fn;
  int running = 0;
};

struct LogState {
  std::mutex mutex;
  std::condition_variable idle;  // a slot's `running` went down
  std::vector<std::pair<int, std::shared_ptr<Slot>>> listeners;
  int nextId = 1;
  FILE* sink = nullptr;
  bool echo = false;
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: logging may happen during exit
  return *state;
}

// The listeners this thread is calling now, innermost last (a listener may log, or unsubscribe).
thread_local std::vector<const Slot*> tCalling;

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
  std::vector<std::shared_ptr<Slot>> listeners;
  const std::string text(message);
  {
    std::lock_guard lock(s.mutex);
    if (s.sink) {
      std::fprintf(s.sink, "%s %s\n", LogLevelName(level), text.c_str());
      std::fflush(s.sink);
    }
    if (s.echo) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), text.c_str());
    listeners.reserve(s.listeners.size());
    for (auto& entry : s.listeners) {
      ++entry.second->running;
      listeners.push_back(entry.second);
    }
  }
  static const std::string kNoStack;
  // Each call is counted until it returns; a listener that throws ends the loop, and the calls
  // that then never happen are uncounted too, so Unsubscribe never waits for them.
  struct Calls {
    LogState& s;
    std::vector<std::shared_ptr<Slot>>& slots;
    size_t done = 0;
    void Finish(size_t upTo) {
      std::lock_guard lock(s.mutex);
      for (; done < upTo; ++done)
        if (--slots[done]->running == 0) s.idle.notify_all();
    }
    ~Calls() { Finish(slots.size()); }
  } calls{s, listeners};
  for (size_t i = 0; i < listeners.size(); ++i) {
    struct Frame {
      explicit Frame(const Slot* slot) { tCalling.push_back(slot); }
      ~Frame() { tCalling.pop_back(); }
    } frame(listeners[i].get());
    listeners[i]->fn(level, text, kNoStack);
    calls.Finish(i + 1);
  }
}

int Log::Subscribe(Listener listener) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  const int id = s.nextId++;
  auto slot = std::make_shared<Slot>();
  slot->fn = std::move(listener);
  s.listeners.emplace_back(id, std::move(slot));
  return id;
}

// Once Unsubscribe returns, the listener runs no more on any other thread: what it captured may
// go. Calls of it on this thread (it unsubscribes itself, or something it calls does) are not
// waited for, they are the caller's own.
void Log::Unsubscribe(int id) {
  auto& s = State();
  std::unique_lock lock(s.mutex);
  auto it = std::find_if(s.listeners.begin(), s.listeners.end(), [id](const auto& e) { return e.first == id; });
  if (it == s.listeners.end()) return;
  const std::shared_ptr<Slot> slot = it->second;
  s.listeners.erase(it);
  const int own = static_cast<int>(std::count(tCalling.begin(), tCalling.end(), slot.get()));
  s.idle.wait(lock, [&] { return slot->running <= own; });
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
