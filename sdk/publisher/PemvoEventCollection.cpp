#include "sdk/publisher/PemvoEventCollection.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <random>

#include "engine/time.h"
#include "sdk/publisher/PemvoRuntime.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"
#include "sdk/publisher/Tavrin.h"

namespace pemvo {
namespace {

// A record id unique across runs: a random run prefix and a counter.
std::string NextId() {
  static const std::string prefix = [] {
    std::random_device rd;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%08x%08x", rd(), rd());
    return std::string(buf);
  }();
  static uint64_t counter = 0;
  return prefix + "-" + std::to_string(++counter);
}

void String(rapidjson::Writer<rapidjson::StringBuffer>& w, const std::string& s) {
  w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
}

// The record for an event, or none (logged) when `value` is not a JSON object.
std::optional<std::string> EventRecord(const std::string& name, const std::string& value, PemvoEventImportance importance,
                                       PemvoEventEscalation escalation) {
  rapidjson::Document v;
  const std::string& text = value.empty() ? std::string("{}") : value;
  v.Parse(text.c_str(), text.size());
  if (v.HasParseError() || !v.IsObject()) {
    Runtime::Warning("event " + name + " dropped: its value is not a JSON object");
    return std::nullopt;
  }
  rapidjson::StringBuffer sb;
  rapidjson::Writer<rapidjson::StringBuffer> w(sb);
  w.StartObject();
  w.Key("id");
  String(w, NextId());
  w.Key("name");
  String(w, name);
  w.Key("value");
  v.Accept(w);
  w.Key("importance");
  w.Int(static_cast<int>(importance));
  w.Key("escalation");
  w.Int(static_cast<int>(escalation));
  w.Key("time");
  w.Int64(PemvoSDKRunningTimeConfig::ClientNow());
  w.EndObject();
  return std::string(sb.GetString(), sb.GetSize());
}

}  // namespace

EventUploader::EventUploader(std::string endpoint, std::string journalFile)
    : endpoint_(std::move(endpoint)), journal_(std::move(journalFile), PemvoSDKRunningTimeConfig::EVENT_MAX_PENDING) {
  if (journal_.pendingCount() > 0) {
    Runtime::Info(std::to_string(journal_.pendingCount()) + " records of an earlier run wait for " + endpoint_);
    oldestSince_ = -1e9;  // send them at once
  }
  ticker_ = Runtime::Get().AddTicker([this] { Pump(); });
}

EventUploader::~EventUploader() {
  *alive_ = false;
  Runtime::Get().RemoveTicker(ticker_);
}

void EventUploader::Add(std::string record) {
  journal_.Append(record);
  if (oldestSince_ < 0) oldestSince_ = eng::Time::unscaledTime();
  if (journal_.droppedCount() > droppedLogged_) {
    Runtime::Warning("event queue " + journal_.path() + " is full: dropped the " +
                     std::to_string(journal_.droppedCount() - droppedLogged_) + " oldest record(s)");
    droppedLogged_ = journal_.droppedCount();
  }
}

void EventUploader::Pump() {
  journal_.Flush();
  if (inFlight_ > 0 || journal_.pendingCount() == 0) return;
  const double now = eng::Time::unscaledTime();
  if (retryAt_ >= 0 && now < retryAt_) return;
  const size_t batch = static_cast<size_t>(std::max(1, PemvoSDKRunningTimeConfig::EVENT_BATCH));
  const bool full = journal_.pendingCount() >= batch;
  const bool old = oldestSince_ < 0 || now - oldestSince_ >= PemvoSDKRunningTimeConfig::EVENT_FLUSH_SECONDS;
  if (!full && !old && retryAt_ < 0) return;
  const auto records = journal_.Peek(batch);
  Tavrin* t = Tavrin::Active();
  std::string body = "{\"gameId\":\"";
  for (char c : t ? t->GameId() : std::string())
    if (std::isalnum(static_cast<unsigned char>(c))) body += c;
  body += "\",\"records\":[";
  for (size_t i = 0; i < records.size(); ++i) {
    if (i) body += ',';
    body += records[i];
  }
  body += "]}";
  inFlight_ = records.size();
  std::weak_ptr<bool> alive = alive_;
  auto session = PemvoSession::Current();
  Runtime::Get().Post(endpoint_, std::move(body), [this, alive](HttpAnswer& a) {
    auto live = alive.lock();
    if (!live || !*live) return;
    const size_t sent = inFlight_;
    inFlight_ = 0;
    int64_t accepted = -1;
    if (a.ok) {
      auto it = a.json.FindMember("accepted");
      if (it != a.json.MemberEnd() && it->value.IsInt64()) accepted = it->value.GetInt64();
    }
    if (accepted < 0) {
      retryAt_ = eng::Time::unscaledTime() + PemvoSDKRunningTimeConfig::EVENT_RETRY_SECONDS;
      Runtime::Warning("upload to " + endpoint_ + " refused (" + (a.ok ? "no \"accepted\" in the answer" : a.error) +
                       "); " + std::to_string(journal_.pendingCount()) + " records stay queued");
      return;
    }
    const size_t n = std::min<size_t>(static_cast<size_t>(accepted), sent);
    journal_.Ack(n);
    accepted_ += static_cast<int64_t>(n);
    retryAt_ = n < sent ? eng::Time::unscaledTime() + PemvoSDKRunningTimeConfig::EVENT_RETRY_SECONDS : -1;
    oldestSince_ = journal_.pendingCount() > 0 ? eng::Time::unscaledTime() : -1;
    if (journal_.pendingCount() >= static_cast<size_t>(std::max(1, PemvoSDKRunningTimeConfig::EVENT_BATCH)))
      oldestSince_ = -1e9;  // a full batch waits: send it at the next tick
  }, session ? session->GetAccessToken() : std::string());
}

void PemvoManagedEventCollector::Initialize(PredefinedList predefinedEvents) { predefined_ = std::move(predefinedEvents); }

bool PemvoManagedEventCollector::Push(const std::string& name, const std::string& value, PemvoEventEscalation escalation) {
  PemvoEventImportance importance = PemvoEventImportance::Undefined;
  for (const auto& e : predefined_)
    if (e && e->Name == name) importance = e->Importance;
  auto record = EventRecord(name, value, importance, escalation);
  if (!record) return false;
  up_->Add(std::move(*record));
  return true;
}

bool PemvoUnmanagedEventCollector::Push(const std::string& name, const std::string& value,
                                        PemvoEventImportance importance, PemvoEventEscalation escalation) {
  if (allowed_ && !allowed_()) {
    Runtime::Warning("event " + name + " dropped: the experimental collection is locked");
    return false;
  }
  auto record = EventRecord(name, value, importance, escalation);
  if (!record) return false;
  up_->Add(std::move(*record));
  return true;
}

void PemvoLogCollector::Add(const char* level, const std::string& message) {
  if (allowed_ && !allowed_()) return;
  rapidjson::StringBuffer sb;
  rapidjson::Writer<rapidjson::StringBuffer> w(sb);
  w.StartObject();
  w.Key("id");
  String(w, NextId());
  w.Key("level");
  w.String(level);
  w.Key("message");
  String(w, message);
  w.Key("time");
  w.Int64(PemvoSDKRunningTimeConfig::ClientNow());
  w.EndObject();
  up_->Add(std::string(sb.GetString(), sb.GetSize()));
}

PemvoEventCollection::PemvoEventCollection(std::shared_ptr<EventUploader> up)
    : up_(std::move(up)),
      managed_(std::make_shared<PemvoManagedEventCollector>(up_)),
      unmanaged_(std::make_shared<PemvoUnmanagedEventCollector>(up_)) {}

PemvoExperimentalEventCollection::PemvoExperimentalEventCollection(std::shared_ptr<EventUploader> events,
                                                                   std::shared_ptr<EventUploader> logs)
    : events_(std::move(events)), logs_(std::move(logs)) {
  auto unlocked = unlocked_;
  auto allowed = [unlocked] { return *unlocked; };
  unmanaged_ = std::make_shared<PemvoUnmanagedEventCollector>(events_, allowed);
  log_ = std::make_shared<PemvoLogCollector>(logs_, allowed);
}

bool PemvoExperimentalEventCollection::Unlock(int64_t code) {
  *unlocked_ = code == PemvoSDKRunningTimeConfig::EXPERIMENTAL_UNLOCK_CODE;
  if (!*unlocked_) Runtime::Warning("the experimental event collection stays locked: wrong code");
  return *unlocked_;
}

}  // namespace pemvo
