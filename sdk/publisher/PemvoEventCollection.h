// Event collection: events (and, in the experimental module, log lines) pushed by the app go to the
// service in batches (POST /sdk/events, /sdk/logs: {"gameId", "records": [...]}, answered by
// {"accepted": n}), and wait on disk until the service took them: a restart sends what a previous
// run left. A refused batch stays queued and is tried again later; the queue is bounded (the oldest
// records are dropped first, with a log line).
//
// Each record is a JSON object {"id": unique, "name", "value": {...}, "importance", "escalation",
// "time": client seconds} (log records: {"id", "level", "message", "time"}).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/publisher/EventJournal.h"
#include "sdk/publisher/PemvoTypes.h"

namespace pemvo {

enum class PemvoEventImportance : int32_t { Undefined = 0, Basic = 1, Important = 4, Crucial = 7 };
enum class PemvoEventEscalation : int32_t { None = 0, Level1 = 1, Level2 = 2 };

class PemvoPredefinedEvent final : public eng::Object {
 public:
  PemvoPredefinedEvent(std::string name, PemvoEventImportance importance)
      : Name(std::move(name)), Importance(importance) {}
  std::string_view TypeName() const override { return "PemvoPredefinedEvent"; }
  std::string Name;
  PemvoEventImportance Importance;
};
using PredefinedList = std::vector<std::shared_ptr<PemvoPredefinedEvent>>;

// One queue to the service: the journal and its uploads.
class EventUploader {
 public:
  EventUploader(std::string endpoint, std::string journalFile);
  ~EventUploader();
  EventJournal& journal() { return journal_; }
  // Queues one record (a JSON object's text).
  void Add(std::string record);
  // Sends batches when they are due (up to EVENT_UPLOADS_IN_FLIGHT at once); called every tick
  // while the queue lives.
  void Pump();
  // Records in uploads that have not answered yet.
  size_t inFlight() const;
  int64_t acceptedCount() const { return accepted_; }

 private:
  struct Batch {
    uint64_t id;
    size_t count;
    bool answered = false;
    int64_t accepted = -1;  // -1: refused
    std::string why;
  };
  void Send();
  void Settle();
  std::string endpoint_;
  EventJournal journal_;
  std::deque<Batch> batches_;  // in flight, oldest first
  uint64_t nextBatch_ = 1;
  size_t lastBodySize_ = 0;
  // Unscaled time since when the oldest record not in a batch waits; -1: none waits; a large
  // negative value: send at the next tick.
  double oldestSince_ = -1;
  double retryAt_ = -1;
  int64_t accepted_ = 0;
  int64_t droppedLogged_ = 0;
  int ticker_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class PemvoManagedEventCollector final : public eng::Object {
 public:
  explicit PemvoManagedEventCollector(std::shared_ptr<EventUploader> up) : up_(std::move(up)) {}
  std::string_view TypeName() const override { return "PemvoManagedEventCollector"; }
  // The app's predefined events with their importance; pushes of other names are refused.
  void Initialize(PredefinedList predefinedEvents);
  const PredefinedList& predefined() const { return predefined_; }
  // `value`: a JSON object's text. False (logged) when refused.
  bool Push(const std::string& name, const std::string& value, PemvoEventEscalation escalation);

 private:
  std::shared_ptr<EventUploader> up_;
  PredefinedList predefined_;
};

class PemvoUnmanagedEventCollector final : public eng::Object {
 public:
  explicit PemvoUnmanagedEventCollector(std::shared_ptr<EventUploader> up, std::function<bool()> allowed = {})
      : up_(std::move(up)), allowed_(std::move(allowed)) {}
  std::string_view TypeName() const override { return "PemvoUnmanagedEventCollector"; }
  bool Push(const std::string& name, const std::string& value, PemvoEventImportance importance,
            PemvoEventEscalation escalation);

 private:
  std::shared_ptr<EventUploader> up_;
  std::function<bool()> allowed_;
};

class PemvoLogCollector final : public eng::Object {
 public:
  PemvoLogCollector(std::shared_ptr<EventUploader> up, std::function<bool()> allowed)
      : up_(std::move(up)), allowed_(std::move(allowed)) {}
  std::string_view TypeName() const override { return "PemvoLogCollector"; }
  void Debug(const std::string& message) { Add("debug", message); }
  void Info(const std::string& message) { Add("info", message); }
  void Warn(const std::string& message) { Add("warn", message); }
  void Error(const std::string& message) { Add("error", message); }
  void Fatal(const std::string& message) { Add("fatal", message); }

 private:
  void Add(const char* level, const std::string& message);
  std::shared_ptr<EventUploader> up_;
  std::function<bool()> allowed_;
};

class PemvoEventCollection final : public eng::Object {
 public:
  explicit PemvoEventCollection(std::shared_ptr<EventUploader> up);
  std::string_view TypeName() const override { return "PemvoEventCollection"; }
  std::shared_ptr<PemvoManagedEventCollector> GetManagedEventCollector() { return managed_; }
  std::shared_ptr<PemvoUnmanagedEventCollector> GetUnmanagedEventCollector() { return unmanaged_; }
  const std::shared_ptr<EventUploader>& uploader() const { return up_; }

 private:
  std::shared_ptr<EventUploader> up_;
  std::shared_ptr<PemvoManagedEventCollector> managed_;
  std::shared_ptr<PemvoUnmanagedEventCollector> unmanaged_;
};

// The experimental collection: locked until Unlock gets the code the SDK expects.
class PemvoExperimentalEventCollection final : public eng::Object {
 public:
  PemvoExperimentalEventCollection(std::shared_ptr<EventUploader> events, std::shared_ptr<EventUploader> logs);
  std::string_view TypeName() const override { return "PemvoExperimentalEventCollection"; }
  bool Unlock(int64_t code);
  bool isUnlocked() const { return *unlocked_; }
  std::shared_ptr<PemvoUnmanagedEventCollector> GetUnmanagedEventCollector() { return unmanaged_; }
  std::shared_ptr<PemvoLogCollector> GetLogCollector() { return log_; }
  const std::shared_ptr<EventUploader>& logUploader() const { return logs_; }
  const std::shared_ptr<EventUploader>& eventUploader() const { return events_; }

 private:
  std::shared_ptr<bool> unlocked_ = std::make_shared<bool>(false);
  std::shared_ptr<EventUploader> events_, logs_;
  std::shared_ptr<PemvoUnmanagedEventCollector> unmanaged_;
  std::shared_ptr<PemvoLogCollector> log_;
};

}  // namespace pemvo
