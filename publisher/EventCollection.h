// The app's event reporting to the publisher SDK: EventCollectionHelper (the predefined events of
// the shipped "ZephkitConfig" with their importance, managed and unmanaged pushes),
// ExperimentalEventCollectionHelper (experimental events and log lines), PemvoLog (a leveled
// logger), and GameLog (the app's error log for the scripts, and G_GameLog for every message).
// Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/log.h"
#include "engine/object.h"
#include "sdk/publisher/PemvoEventCollection.h"

namespace app {

enum class ECLogLevel : int32_t { Debug = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };

class EventCollectionHelper final : public Singleton<EventCollectionHelper> {
 public:
  void Init();
  pemvo::PredefinedList LoadPredefinedEvents();
  void Push(const std::string& name, const std::string& value, pemvo::PemvoEventImportance importance,
            pemvo::PemvoEventEscalation escalation);
  void PushWithUnLimit(const std::string& name, const std::string& value, pemvo::PemvoEventImportance importance,
                       pemvo::PemvoEventEscalation escalation);
  void OnPrepared(pemvo::PemvoErrorPtr error);
  // The importance of a text: "basic", "important", "crucial"; anything else Undefined.
  static pemvo::PemvoEventImportance ImportanceOf(const std::string& text);

  bool hasPrepared = false;

  static void ResetForTests() { DestroyInstance(); }

 private:
  friend class Singleton<EventCollectionHelper>;
  EventCollectionHelper() = default;
};

class ExperimentalEventCollectionHelper final : public Singleton<ExperimentalEventCollectionHelper> {
 public:
  void Init();
  void PushWithUnLimit(const std::string& name, const std::string& value, pemvo::PemvoEventImportance importance,
                       pemvo::PemvoEventEscalation escalation);
  void PushLog(const std::string& message, ECLogLevel level);
  void OnPrepared(pemvo::PemvoErrorPtr error);

  bool hasPrepared = false;

  static void ResetForTests() { DestroyInstance(); }

 private:
  friend class Singleton<ExperimentalEventCollectionHelper>;
  ExperimentalEventCollectionHelper() = default;
};

class PemvoLog {
 public:
  static inline int32_t sLevel = 1;  // 1 debug, 2 warning, 3 error and exception; a line of level L needs sLevel <= L
  static void SetLevel(int32_t level) { sLevel = level; }
  static void Debug(const std::string& message);
  static void Debug(const std::string& message, const std::vector<std::string>& args);
  static void Warning(const std::string& message);
  static void Warning(const std::string& message, const std::vector<std::string>& args);
  static void Error(const std::string& message);
  static void Error(const std::string& message, const std::vector<std::string>& args);
  static void Exception(const std::string& exception);
  // "{0}", "{1}", ... replaced by the arguments.
  static std::string Format(const std::string& message, const std::vector<std::string>& args);
};

// One captured log message.
struct GameLogData {
  enum class LogType : int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
  GameLogData() = default;
  GameLogData(std::string c, std::string s, LogType t) : condition(std::move(c)), stacktrace(std::move(s)), type(t) {}
  std::string condition;
  std::string stacktrace;
  LogType type = LogType::Log;
};

class GameLog final : public eng::Behaviour {
 public:
  GameLog() { SetFrameCallbacks(0); }
  ~GameLog() override;
  std::string_view TypeName() const override { return "GameLog"; }

  void Start() override;
  void OnDestroy() override;
  void CaptureLog(const std::string& condition, const std::string& stacktrace, GameLogData::LogType type);
  void ClearLog() { errorLog.clear(); }

  std::vector<GameLogData> errorLog;

 private:
  void Unsubscribe();
  int subscription_ = 0;
  int depth_ = 0;  // G_GameLog sends in progress
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
