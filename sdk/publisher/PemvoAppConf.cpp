#include "sdk/publisher/PemvoAppConf.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/json_reader.h"
#include "sdk/publisher/PemvoRuntime.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"

namespace pemvo {
namespace {

bool ReadTime(const rapidjson::Value& obj, const char* key, TimePtr& out, std::string* error) {
  auto it = obj.FindMember(key);
  if (it == obj.MemberEnd() || it->value.IsNull()) return true;
  if (!it->value.IsInt64()) {
    if (error) *error = std::string("maintenance/") + key + " is not a number of seconds";
    return false;
  }
  out = PemvoEasternStandardTime::Make(it->value.GetInt64());
  return true;
}

}  // namespace

std::string PemvoAppConfLoader::CachePath(const std::string& name) {
  std::string safe;
  for (char c : name) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
  return Runtime::DataFolder() + "/config_" + safe + ".json";
}

AppConfPtr PemvoAppConfLoader::Parse(const std::string& name, const std::string& text, int64_t* serverTime,
                                     std::string* error) {
  auto fail = [&](std::string why) -> AppConfPtr {
    if (error) *error = std::move(why);
    return nullptr;
  };
  rapidjson::Document parsed;
  std::string why;
  if (!eng::ReadJson(text, parsed, why)) return fail("the configuration document is not JSON: " + why);
  const rapidjson::Document& doc = parsed;
  if (!doc.IsObject()) return fail("the configuration document is not a JSON object");
  auto config = doc.FindMember("config");
  if (config == doc.MemberEnd() || !config->value.IsObject()) return fail("the document has no \"config\" object");
  auto time = doc.FindMember("serverTime");
  if (time == doc.MemberEnd() || !time->value.IsInt64()) return fail("the document has no \"serverTime\" in seconds");
  auto maintenance = std::make_shared<PemvoGameMaintenance>();
  maintenance->State = "0";
  if (auto m = doc.FindMember("maintenance"); m != doc.MemberEnd() && !m->value.IsNull()) {
    if (!m->value.IsObject()) return fail("\"maintenance\" is not an object");
    auto state = m->value.FindMember("State");
    if (state != m->value.MemberEnd()) {
      if (!state->value.IsString()) return fail("maintenance/State is not a text");
      maintenance->State = state->value.GetString();
    }
    if (!ReadTime(m->value, "StartAt", maintenance->TimePeriod->StartAt, error)) return nullptr;
    if (!ReadTime(m->value, "EndAt", maintenance->TimePeriod->EndAt, error)) return nullptr;
    if (auto msg = m->value.FindMember("Message"); msg != m->value.MemberEnd()) {
      if (!msg->value.IsString()) return fail("maintenance/Message is not a text");
      maintenance->Message = msg->value.GetString();
    }
  }
  rapidjson::StringBuffer sb;
  rapidjson::Writer<rapidjson::StringBuffer> w(sb);
  config->value.Accept(w);
  if (serverTime) *serverTime = time->value.GetInt64();
  return std::make_shared<PemvoPrimaryAppConf>(name, std::string(sb.GetString(), sb.GetSize()), std::move(maintenance));
}

AppConfPtr PemvoAppConfLoader::LoadCached(const std::string& name) {
  auto text = ReadWholeFile(CachePath(name));
  if (!text) return nullptr;
  std::string error;
  auto conf = Parse(name, *text, nullptr, &error);
  if (!conf) Runtime::Warning("the cached configuration " + name + " is unusable: " + error);
  return conf;
}

void PemvoAppConfLoader::LoadPrimaryConfig(const std::string& name, AppConfDelegate appConfDelegate,
                                           BackupAppConfDelegate backupAppConfDelegate) {
  const int generation = generation_;
  auto self = std::static_pointer_cast<PemvoAppConfLoader>(shared_from_this());
  Runtime::Info("loading the configuration " + name);
  Runtime::Get().Get(
      "/sdk/config?name=" + UrlEncode(name) + "&gameId=" + UrlEncode(gameId_),
      [self, generation, name, ok = std::move(appConfDelegate), backup = std::move(backupAppConfDelegate)](const HttpAnswer& a) {
        if (generation != self->generation_) return;
        std::string why;
        if (a.ok) {
          int64_t serverTime = 0;
          if (auto conf = Parse(name, a.body, &serverTime, &why)) {
            WriteFileAtomic(CachePath(name), a.body, false);
            Runtime::Info("configuration " + name + " loaded");
            if (ok) ok(conf, PemvoEasternStandardTime::Make(serverTime));
            return;
          }
        } else {
          why = a.error;
        }
        auto error = a.ok ? PemvoError::Make("bad_answer", why) : a.ToError();
        auto b = std::make_shared<PemvoPrimaryAppConfBackup>();
        b->appconf = LoadCached(name);
        Runtime::Warning("configuration " + name + " could not be loaded (" + why + "); " +
                         (b->appconf ? "using the cached copy" : "no cached copy"));
        if (backup) backup(b, PemvoEasternStandardTime::Make(PemvoSDKRunningTimeConfig::ClientNow()), error);
      });
}

}  // namespace pemvo
