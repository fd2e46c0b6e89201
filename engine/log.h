// Device log: three levels, any number of listeners, an optional file sink.
// Thread-safe: any thread may write; listeners run on the writing thread, outside the lock.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace eng {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

class Log {
 public:
  // The listener sees every message (message text, and a stack trace text, empty when unknown).
  using Listener = std::function<void(LogLevel, const std::string& message, const std::string& stack)>;

  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Write(LogLevel level, std::string_view message);

  // Returns an id for Unsubscribe. A listener may unsubscribe itself while it runs. Listeners are
  // called on the thread that logs; once Unsubscribe returns, the listener runs on no other thread.
  static int Subscribe(Listener listener);
  static void Unsubscribe(int id);

  // Appends every message as "LEVEL message\n" to the file; false (and a log line on stderr) when it
  // cannot be opened. Opening a new sink closes the old one.
  static bool OpenFileSink(const std::string& path);
  static void CloseFileSink();

  // Echo every message to stderr (the desktop player turns this on).
  static void SetEcho(bool echo);
};

}  // namespace eng
