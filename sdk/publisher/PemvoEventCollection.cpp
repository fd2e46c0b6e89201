#include "sdk/publisher/PemvoEventCollection.h"

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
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

// Appends `text` as a JSON string.
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Counts nesting while a value is checked, so that a record never nests deeper than the service
// reads (the batch around it adds three levels to the engine's reader's 256).
struct DepthCheck : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DepthCheck> {
  static constexpr int kMax = 250;
  int depth = 0;
  bool StartObject() { return ++depth <= kMax; }
  bool EndObject(rapidjson::SizeType) { return --depth >= 0; }
  bool StartArray() { return ++depth <= kMax; }
  bool EndArray(rapidjson::SizeType) { return --depth >= 0; }
};

// Whether `text` is one JSON object (checked without building it, iteratively, depth bounded).
bool IsJsonObject(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i == text.size() || text[i] != '{') return false;
  rapidjson::Reader reader;
  DepthCheck handler;
  rapidjson::MemoryStream ms(text.data(), text.size());
  constexpr unsigned kFlags = rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
  return !reader.Parse<kFlags>(ms, handler).IsError() && [&] {
    for (size_t k = ms.Tell(); k < text.size(); ++k)
      if (!std::isspace(static_cast<unsigned char>(text[k]))) return false;
    return true;
  }();
}

// The record for an event, or none (logged) when `value` is not a JSON object.
std::optional<std::string> EventRecord(const std::string& name, const std::string& value, PemvoEventImportance importance,
                                       PemvoEventEscalation escalation) {
  const std::string_view v = value.empty() ? std::string_view("{}") : std::string_view(value);
  if (!IsJsonObject(v)) {
    Runtime::Warning("event " + name + " dropped: its value is not a JSON object");
    return std::nullopt;
  }
  std::string out;
  out.reserve(96 + name.size() + v.size());
  out += "{\"id\":\"";
  out += NextId();
  out += "\",\"name\":";
  AppendJsonString(out, name);
  out += ",\"value\":";
  out += v;
  out += ",\"importance\":";
  out += std::to_string(static_cast<int>(importance));
  out += ",\"escalation\":";
  out += std::to_string(static_cast<int>(escalation));
  out += ",\"time\":";
  out += std::to_string(PemvoSDKRunningTimeConfig::ClientNow());
  out += '}';
  return out;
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
  journal_.Append(std::move(record));
  if (oldestSince_ == -1) oldestSince_ = eng::Time::unscaledTime();
  if (journal_.droppedCount() > droppedLogged_) {
    Runtime::Warning("event queue " + journal_.path() + " is full: dropped the " +
                     std::to_string(journal_.droppedCount() - droppedLogged_) + " oldest record(s)");
    droppedLogged_ = journal_.droppedCount();
  }
}

size_t EventUploader::inFlight() const {
  size_t n = 0;
  for (const auto& b : batches_) n += b.answered ? 0 : b.count;
  return n;
}

void EventUploader::Pump() {
  journal_.Flush();
  const size_t batch = static_cast<size_t>(std::max(1, PemvoSDKRunningTimeConfig::EVENT_BATCH));
  const size_t maxInFlight = static_cast<size_t>(std::max(1, PemvoSDKRunningTimeConfig::EVENT_UPLOADS_IN_FLIGHT));
  const double now = eng::Time::unscaledTime();
  if (retryAt_ >= 0 && now < retryAt_) return;
  while (batches_.size() < maxInFlight) {
    size_t taken = 0;
    for (const auto& b : batches_) taken += b.count;
    const size_t waiting = journal_.pendingCount() > taken ? journal_.pendingCount() - taken : 0;
    if (waiting == 0) return;
    const bool full = waiting >= batch;
    const bool old = oldestSince_ != -1 && now - oldestSince_ >= PemvoSDKRunningTimeConfig::EVENT_FLUSH_SECONDS;
    if (!full && !old && retryAt_ < 0) return;
    if (!full && !old) oldestSince_ = -1e9;  // the retry is due: send what waits
    retryAt_ = -1;
    Send();
  }
}

void EventUploader::Send() {
  size_t taken = 0;
  for (const auto& b : batches_) taken += b.count;
  const size_t batch = static_cast<size_t>(std::max(1, PemvoSDKRunningTimeConfig::EVENT_BATCH));
  Tavrin* t = Tavrin::Active();
  std::string body = "{\"gameId\":\"";
  for (char c : t ? t->GameId() : std::string())
    if (std::isalnum(static_cast<unsigned char>(c))) body += c;
  body += "\",\"records\":[";
  body.reserve(body.size() + lastBodySize_);
  const size_t count = journal_.AppendTo(body, batch, taken, ',');
  body += "]}";
  lastBodySize_ = body.size();
  const uint64_t id = nextBatch_++;
  batches_.push_back(Batch{id, count, false, -1, {}});
  // The records after this batch wait from now on.
  oldestSince_ = journal_.pendingCount() > taken + count ? eng::Time::unscaledTime() : -1;
  std::weak_ptr<bool> alive = alive_;
  auto session = PemvoSession::Current();
  Runtime::Get().Post(endpoint_, std::move(body), [this, alive, id](const HttpAnswer& a) {
    auto live = alive.lock();
    if (!live || !*live) return;
    for (auto& b : batches_) {
      if (b.id != id) continue;
      b.answered = true;
      if (a.ok) {
        auto it = a.json.FindMember("accepted");
        if (it != a.json.MemberEnd() && it->value.IsInt64()) b.accepted = it->value.GetInt64();
        else b.why = "no \"accepted\" in the answer";
      } else {
        b.why = a.error;
      }
      Settle();
      return;
    }
    // An answer of a batch given up after an earlier refusal: its records are sent again.
  }, session ? session->GetAccessToken() : std::string());
}

// Acknowledges the answered batches from the oldest on; a refusal gives up every batch after it
// (their records are sent again, the service drops what it already has by id).
void EventUploader::Settle() {
  while (!batches_.empty() && batches_.front().answered) {
    Batch b = batches_.front();
    batches_.pop_front();
    if (b.accepted < 0 || static_cast<size_t>(b.accepted) < b.count) {
      const size_t n = b.accepted > 0 ? static_cast<size_t>(b.accepted) : 0;
      journal_.Ack(n);
      accepted_ += static_cast<int64_t>(n);
      batches_.clear();
      retryAt_ = eng::Time::unscaledTime() + PemvoSDKRunningTimeConfig::EVENT_RETRY_SECONDS;
      if (b.accepted < 0)
        Runtime::Warning("upload to " + endpoint_ + " refused (" + b.why + "); " + std::to_string(journal_.pendingCount()) +
                         " records stay queued");
      return;
    }
    journal_.Ack(b.count);
    accepted_ += static_cast<int64_t>(b.count);
  }
  if (batches_.empty() && journal_.pendingCount() > 0) oldestSince_ = -1e9;  // what waits goes at the next tick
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
