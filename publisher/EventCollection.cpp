#include "publisher/EventCollection.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/GameEvent.h"
#include "core/PemvoSDKConfig.h"
#include "engine/assets/resources.h"
#include "engine/json_reader.h"
#include "engine/main_thread.h"
#include "engine/media/text_asset.h"
#include "publisher/PemvoSDKMgr.h"

namespace app {

// ---- EventCollectionHelper ----

pemvo::PemvoEventImportance EventCollectionHelper::ImportanceOf(const std::string& text) {
  if (text == "basic") return pemvo::PemvoEventImportance::Basic;
  if (text == "important") return pemvo::PemvoEventImportance::Important;
  if (text == "crucial") return pemvo::PemvoEventImportance::Crucial;
  return pemvo::PemvoEventImportance::Undefined;
}

void EventCollectionHelper::Init() {
  PemvoSDKMgr::Instance()->GetTavrin()->PrepareEventCollection(
      [this](pemvo::PemvoErrorPtr error) { OnPrepared(std::move(error)); });
}

void EventCollectionHelper::OnPrepared(pemvo::PemvoErrorPtr error) {
  hasPrepared = !pemvo::Failed(error);
  auto events = LoadPredefinedEvents();
  if (auto c = PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedEventCollection())
    c->GetManagedEventCollector()->Initialize(std::move(events));
}

pemvo::PredefinedList EventCollectionHelper::LoadPredefinedEvents() {
  pemvo::PredefinedList out;
  auto asset = eng::Resources::Load<eng::TextAsset>("ZephkitConfig", eng::AssetKind::Text);
  if (!asset) {
    PemvoLog::Error(std::string(36, '^') + "zephkitConfigResources == null");
    return out;
  }
  const std::string text = asset->text();
  rapidjson::Document doc;
  std::string why;
  const char* failure = nullptr;
  if (!eng::ReadJson(text, doc, why) || !doc.IsObject()) failure = "ZephkitConfig is not a JSON object";
  else if (!doc.HasMember("EventCollection") || !doc["EventCollection"].IsObject()) failure = "ZephkitConfig has no EventCollection";
  else if (!doc["EventCollection"].HasMember("events") || !doc["EventCollection"]["events"].IsArray())
    failure = "ZephkitConfig has no EventCollection/events array";
  if (failure) {
    eng::Log::Error(failure);
    PemvoLog::Exception(failure);
    return out;
  }
  for (const auto& e : doc["EventCollection"]["events"].GetArray()) {
    pemvo::PemvoEventImportance importance = pemvo::PemvoEventImportance::Undefined;
    if (e.IsObject() && e.HasMember("importance")) {
      if (e["importance"].IsString()) importance = ImportanceOf(e["importance"].GetString());
      else PemvoLog::Exception("the importance of an event is not a text");
    }
    if (importance == pemvo::PemvoEventImportance::Undefined) {
      rapidjson::StringBuffer sb;
      rapidjson::Writer<rapidjson::StringBuffer> w(sb);
      e.Accept(w);
      PemvoLog::Error("{0}, Importance 配置异常 ,请检测 Resources ZephkitConfig.txt 配置", {sb.GetString()});
      break;
    }
    if (!e.HasMember("name") || !e["name"].IsString()) {
      PemvoLog::Error("请检测 Resources ZephkitConfig.txt 配置");
      continue;
    }
    out.push_back(std::make_shared<pemvo::PemvoPredefinedEvent>(e["name"].GetString(), importance));
  }
  return out;
}

void EventCollectionHelper::Push(const std::string& name, const std::string& value, pemvo::PemvoEventImportance,
                                 pemvo::PemvoEventEscalation escalation) {
  if (!hasPrepared) return;
  if (auto c = PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedEventCollection())
    c->GetManagedEventCollector()->Push(name, value, escalation);
}

void EventCollectionHelper::PushWithUnLimit(const std::string& name, const std::string& value,
                                            pemvo::PemvoEventImportance importance, pemvo::PemvoEventEscalation escalation) {
  if (!hasPrepared) return;
  if (auto c = PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedEventCollection())
    c->GetUnmanagedEventCollector()->Push(name, value, importance, escalation);
}

// ---- ExperimentalEventCollectionHelper ----

void ExperimentalEventCollectionHelper::Init() {
  PemvoSDKMgr::Instance()->GetTavrin()->PrepareExperimentalEventCollection(
      [this](pemvo::PemvoErrorPtr error) { OnPrepared(std::move(error)); });
}

void ExperimentalEventCollectionHelper::OnPrepared(pemvo::PemvoErrorPtr error) {
  hasPrepared = !pemvo::Failed(error);
  if (auto c = PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedExperimentalEventCollection())
    c->Unlock(PemvoSDKConfig::ExperimentalUnlockCode);
}

void ExperimentalEventCollectionHelper::PushWithUnLimit(const std::string& name, const std::string& value,
                                                        pemvo::PemvoEventImportance importance,
                                                        pemvo::PemvoEventEscalation escalation) {
  if (!hasPrepared) return;
  if (auto c = PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedExperimentalEventCollection())
    c->GetUnmanagedEventCollector()->Push(name, value, importance, escalation);
}

void ExperimentalEventCollectionHelper::PushLog(const std::string& message, ECLogLevel level) {
  if (!hasPrepared) return;
  auto c = PemvoSDKMgr::Instance()->GetTavrin()->GetPreparedExperimentalEventCollection();
  if (!c) return;
  auto log = c->GetLogCollector();
  switch (level) {
    case ECLogLevel::Debug: log->Debug(message); break;
    case ECLogLevel::Info: log->Info(message); break;
    case ECLogLevel::Warn: log->Warn(message); break;
    case ECLogLevel::Error: log->Error(message); break;
    case ECLogLevel::Fatal: log->Fatal(message); break;
    default: break;  // not a level: ignored
  }
}

// ---- PemvoLog ----

std::string PemvoLog::Format(const std::string& message, const std::vector<std::string>& args) {
  std::string out = message;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string key = "{" + std::to_string(i) + "}";
    for (size_t p = out.find(key); p != std::string::npos; p = out.find(key, p + args[i].size()))
      out.replace(p, key.size(), args[i]);
  }
  return out;
}

void PemvoLog::Debug(const std::string& m) { if (sLevel <= 1) eng::Log::Info(m); }
void PemvoLog::Debug(const std::string& m, const std::vector<std::string>& a) { Debug(Format(m, a)); }
void PemvoLog::Warning(const std::string& m) { if (sLevel <= 2) eng::Log::Warning(m); }
void PemvoLog::Warning(const std::string& m, const std::vector<std::string>& a) { Warning(Format(m, a)); }
void PemvoLog::Error(const std::string& m) { if (sLevel <= 3) eng::Log::Error(m); }
void PemvoLog::Error(const std::string& m, const std::vector<std::string>& a) { Error(Format(m, a)); }
void PemvoLog::Exception(const std::string& e) { if (sLevel <= 3) eng::Log::Error("Exception: " + e); }

// ---- GameLog ----

GameLog::~GameLog() {
  *alive_ = false;
  Unsubscribe();
}

void GameLog::Start() {
  std::weak_ptr<bool> alive = alive_;
  subscription_ = eng::Log::Subscribe([this, alive](eng::LogLevel level, const std::string& message, const std::string& stack) {
    const auto type = level == eng::LogLevel::Error     ? GameLogData::LogType::Error
                      : level == eng::LogLevel::Warning ? GameLogData::LogType::Warning
                                                        : GameLogData::LogType::Log;
    if (eng::MainThread::IsMainThread()) {
      CaptureLog(message, stack, type);
      return;
    }
    // Messages of other threads are captured on the main thread.
    eng::MainThread::Post([this, alive, message, stack, type] {
      if (auto a = alive.lock(); a && *a) CaptureLog(message, stack, type);
    });
  });
}

void GameLog::OnDestroy() { Unsubscribe(); }

void GameLog::Unsubscribe() {
  if (subscription_) eng::Log::Unsubscribe(subscription_);
  subscription_ = 0;
}

void GameLog::CaptureLog(const std::string& condition, const std::string& stacktrace, GameLogData::LogType type) {
  if (type == GameLogData::LogType::Error || type == GameLogData::LogType::Exception)
    errorLog.emplace_back(condition, stacktrace, type);
  // A G_GameLog listener that logs would raise the event again from inside itself without end:
  // messages written while the event is being sent are captured but raise nothing more.
  if (depth_ > 0) return;
  ++depth_;
  GameEvent::SendEvent(GameEventType::G_GameLog, {});
  --depth_;
}

}  // namespace app
