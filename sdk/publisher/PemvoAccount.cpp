#include "sdk/publisher/PemvoAccount.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>

#include "engine/json_reader.h"
#include "engine/system_info.h"
#include "sdk/publisher/PemvoRuntime.h"
#include "sdk/publisher/Tavrin.h"

namespace pemvo {

std::string SessionStore::Path() { return Runtime::DataFolder() + "/session.json"; }

SessionPtr SessionStore::Load() {
  auto text = ReadWholeFile(Path());
  if (!text) return nullptr;
  rapidjson::Document d;
  std::string why;
  if (!eng::ReadJson(*text, d, why) || !d.IsObject() || !d.HasMember("userId") || !d["userId"].IsString() ||
      !d.HasMember("token") || !d["token"].IsString()) {
    Runtime::Warning("the remembered account is unreadable; signing in anew");
    Clear();
    return nullptr;
  }
  const int type = d.HasMember("loginType") && d["loginType"].IsInt() ? d["loginType"].GetInt() : 1;
  return std::make_shared<PemvoSession>(d["userId"].GetString(), d["token"].GetString(), static_cast<PemvoLoginType>(type));
}

bool SessionStore::Save(const PemvoSession& s) {
  rapidjson::StringBuffer sb;
  rapidjson::Writer<rapidjson::StringBuffer> w(sb);
  w.StartObject();
  w.Key("userId");
  w.String(s.GetUserId().c_str());
  w.Key("token");
  w.String(s.GetAccessToken().c_str());
  w.Key("loginType");
  w.Int(static_cast<int>(s.GetLoginType()));
  w.EndObject();
  return WriteFileAtomic(Path(), std::string_view(sb.GetString(), sb.GetSize()), true);
}

void SessionStore::Clear() { std::remove(Path().c_str()); }

void PemvoAccountManagementGuideline::NotifySessionExpired(SessionPtr expired) {
  if (auto d = delegate_) d->OnSessionExpired(std::move(expired));
}

void PemvoLoginScene::CheckCandidate(CheckCandidateCallback onResult) {
  Tavrin* t = Tavrin::Active();
  const std::string path = "/sdk/account/candidate?deviceId=" + UrlEncode(eng::SystemInfo::deviceUniqueIdentifier()) +
                           "&loginType=" + std::to_string(static_cast<int>(type_)) +
                           "&gameId=" + UrlEncode(t ? t->GameId() : std::string());
  Runtime::Get().Get(path, [onResult = std::move(onResult)](const HttpAnswer& a) {
    if (!onResult) return;
    if (!a.ok || !a.json.HasMember("bound") || !a.json["bound"].IsBool()) {
      onResult(a.ok ? PemvoError::Make("bad_answer", "no \"bound\" in the answer") : a.ToError(), nullptr);
      return;
    }
    onResult(nullptr, std::make_shared<PemvoAccountLoginResult>(a.json["bound"].GetBool()));
  });
}

}  // namespace pemvo
