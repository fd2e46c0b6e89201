#include "sdk/publisher/PemvoAgreementSigning.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "sdk/publisher/PemvoRuntime.h"
#include "sdk/publisher/Tavrin.h"

namespace pemvo {
namespace {

using V = PemvoAgreementSigningStatusValue;

struct ServiceState {
  PemvoErrorPtr error;
  V status = V::NoConfiguration;
  std::string inform = "asap";
  bool postponed = false;
  AgreementList agreements;
};

std::optional<V> StatusFromName(std::string_view s) {
  for (V v : {V::Signed, V::ShouldRenew, V::ShouldRenewButPostponed, V::NotNeedRequest, V::HasDisagreed, V::NoConfiguration})
    if (s == StatusName(v)) return v;
  return std::nullopt;
}

ServiceState Read(const HttpAnswer& a) {
  ServiceState s;
  if (!a.ok) {
    s.error = a.ToError();
    return s;
  }
  const auto& j = a.json;
  auto st = j.FindMember("status");
  std::optional<V> v;
  if (st != j.MemberEnd() && st->value.IsString()) v = StatusFromName(st->value.GetString());
  if (!v) {
    s.error = PemvoError::Make("bad_answer", "the agreement status is missing or unknown");
    return s;
  }
  s.status = *v;
  if (auto it = j.FindMember("inform"); it != j.MemberEnd() && it->value.IsString()) s.inform = it->value.GetString();
  if (auto it = j.FindMember("postponed"); it != j.MemberEnd() && it->value.IsBool()) s.postponed = it->value.GetBool();
  if (auto it = j.FindMember("agreements"); it != j.MemberEnd() && it->value.IsArray()) {
    for (const auto& e : it->value.GetArray()) {
      if (!e.IsObject() || !e.HasMember("id") || !e["id"].IsString()) continue;
      auto ag = std::make_shared<PemvoAgreement>();
      ag->Id = e["id"].GetString();
      if (e.HasMember("title") && e["title"].IsString()) ag->Title = e["title"].GetString();
      if (e.HasMember("url") && e["url"].IsString()) ag->Url = e["url"].GetString();
      if (e.HasMember("text") && e["text"].IsString()) ag->Text = e["text"].GetString();
      if (e.HasMember("version") && e["version"].IsInt()) ag->Version = e["version"].GetInt();
      s.agreements.push_back(std::move(ag));
    }
  }
  return s;
}

std::string Query() {
  Tavrin* t = Tavrin::Active();
  auto s = PemvoSession::Current();
  return "?gameId=" + UrlEncode(t ? t->GameId() : std::string()) + "&userId=" + UrlEncode(s ? s->GetUserId() : "");
}
std::string Token() {
  auto s = PemvoSession::Current();
  return s ? s->GetAccessToken() : std::string();
}

void Fetch(std::function<void(ServiceState)> then) {
  Runtime::Get().Get("/sdk/agreements" + Query(), [then = std::move(then)](const HttpAnswer& a) { then(Read(a)); }, Token());
}

// POST to an agreement endpoint; `then` hears the error and the status the service answers.
void Change(const std::string& what, const AgreementList& agreements,
            std::function<void(PemvoErrorPtr, std::optional<V>)> then) {
  rapidjson::StringBuffer sb;
  rapidjson::Writer<rapidjson::StringBuffer> w(sb);
  w.StartObject();
  w.Key("agreements");
  w.StartArray();
  for (const auto& a : agreements) {
    w.StartObject();
    w.Key("id");
    w.String(a->Id.c_str());
    w.Key("version");
    w.Int(a->Version);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  Runtime::Get().Post("/sdk/agreements/" + what + Query(), sb.GetString(), [then = std::move(then)](const HttpAnswer& a) {
    ServiceState s = Read(a);
    if (s.error) then(s.error, std::nullopt);
    else then(nullptr, s.status);
  }, Token());
}

std::vector<std::string> Titles(const AgreementList& list) {
  std::vector<std::string> out;
  for (const auto& a : list) out.push_back(a->Title.empty() ? a->Id : a->Title);
  return out;
}
std::vector<std::string> Urls(const AgreementList& list) {
  std::vector<std::string> out;
  for (const auto& a : list) out.push_back(a->Url);
  return out;
}

StatusPtr Status(V v) { return std::make_shared<PemvoAgreementSigningStatus>(v); }

}  // namespace

const char* StatusName(PemvoAgreementSigningStatusValue v) {
  switch (v) {
    case V::Signed: return "Signed";
    case V::ShouldRenew: return "ShouldRenew";
    case V::ShouldRenewButPostponed: return "ShouldRenewButPostponed";
    case V::NotNeedRequest: return "NotNeedRequest";
    case V::HasDisagreed: return "HasDisagreed";
    case V::NoConfiguration: return "NoConfiguration";
  }
  return "?";
}

void PemvoAgreementSigning::RequestStatus(StatusCallback callback) {
  Fetch([callback = std::move(callback)](ServiceState s) {
    if (callback) callback(s.error, s.error ? nullptr : Status(s.status));
  });
}

void PemvoAgreementSigningUI::Inform(bool kindly, StatusCallback callback) {
  auto self = std::static_pointer_cast<PemvoAgreementSigningUI>(shared_from_this());
  Fetch([self, kindly, callback = std::move(callback)](ServiceState s) {
    if (s.error) {
      if (callback) callback(s.error, nullptr);
      return;
    }
    if (s.status != V::ShouldRenew) {
      if (callback) callback(nullptr, Status(s.status));
      return;
    }
    if (kindly && s.postponed) {
      if (callback) callback(nullptr, Status(V::ShouldRenewButPostponed));
      return;
    }
    if (!self->informing) {
      Runtime::Warning("agreement signing: the informing dialog is missing");
      if (callback) callback(PemvoError::Make("dialog_missing", "no informing dialog"), Status(V::ShouldRenew));
      return;
    }
    std::string body;
    for (const auto& a : s.agreements) body += (body.empty() ? "" : "\n") + (a->Text.empty() ? a->Title : a->Text);
    auto agreements = s.agreements;
    // Kindly: the app hears ShouldRenew as soon as the dialog is up; the signing goes on there.
    auto answer = kindly ? StatusCallback() : callback;
    self->informing->links = Urls(agreements);
    self->informing->Show("Please accept our updated agreements", body, Titles(agreements),
                          [answer, agreements](bool confirmed, int, const std::string&) {
                            if (!confirmed) {
                              if (answer) answer(nullptr, Status(V::ShouldRenew));
                              return;
                            }
                            Change("sign", agreements, [answer](PemvoErrorPtr e, std::optional<V> v) {
                              if (!e) Runtime::Info("agreements signed");
                              if (answer) answer(e, e ? nullptr : Status(v.value_or(V::Signed)));
                            });
                          });
    if (kindly && callback) callback(nullptr, Status(V::ShouldRenew));
  });
}

void PemvoAgreementSigningUI::InformIfMatch(const std::string& informType, StatusCallback callback) {
  auto self = std::static_pointer_cast<PemvoAgreementSigningUI>(shared_from_this());
  Fetch([self, informType, callback = std::move(callback)](ServiceState s) {
    if (s.error) {
      if (callback) callback(s.error, nullptr);
      return;
    }
    if (s.inform != informType) {
      if (callback) callback(nullptr, Status(V::NotNeedRequest));
      return;
    }
    self->Inform(informType == "kindly", callback);
  });
}

void PemvoAgreementSigningUI::InformAsap(StatusCallback callback) { Inform(false, std::move(callback)); }
void PemvoAgreementSigningUI::InformKindly(StatusCallback callback) { Inform(true, std::move(callback)); }

void PemvoAgreementSigningUI::ShowAssignedAgreements(StatusCallback callback) {
  auto self = std::static_pointer_cast<PemvoAgreementSigningUI>(shared_from_this());
  Fetch([self, callback = std::move(callback)](ServiceState s) {
    if (s.error || !self->signedList) {
      if (callback) callback(s.error ? s.error : PemvoError::Make("dialog_missing", "no agreements dialog"), nullptr);
      return;
    }
    const V status = s.status;
    self->signedList->links = Urls(s.agreements);
    self->signedList->Show("Agreements", "", Titles(s.agreements), [callback, status](bool, int, const std::string&) {
      if (callback) callback(nullptr, Status(status));
    });
  });
}

void PemvoAgreementSigningUI::RequestAssignedAgreements(AgreementsCallback callback) {
  Fetch([callback = std::move(callback)](ServiceState s) {
    if (callback) callback(s.error, s.error ? AgreementList{} : s.agreements);
  });
}

void PemvoAgreementSigningUI::IntendToTerminate(StatusCallback callback) {
  auto self = std::static_pointer_cast<PemvoAgreementSigningUI>(shared_from_this());
  Fetch([self, callback = std::move(callback)](ServiceState s) {
    if (s.error) {
      if (callback) callback(s.error, nullptr);
      return;
    }
    if (!self->termination || !self->terminationConfirming) {
      if (callback) callback(PemvoError::Make("dialog_missing", "no termination dialogs"), Status(s.status));
      return;
    }
    const V before = s.status;
    auto agreements = s.agreements;
    self->termination->links = Urls(agreements);
    self->termination->Show("Withdraw from the agreements?",
                            "Without them you cannot go on playing.", Titles(agreements),
                            [self, callback, before, agreements](bool confirmed, int, const std::string&) {
                              if (!confirmed) {
                                if (callback) callback(nullptr, Status(before));
                                return;
                              }
                              self->terminationConfirming->Show(
                                  "Are you sure?", "The app will close.", {},
                                  [callback, before, agreements](bool sure, int, const std::string&) {
                                    if (!sure) {
                                      if (callback) callback(nullptr, Status(before));
                                      return;
                                    }
                                    Change("terminate", agreements, [callback](PemvoErrorPtr e, std::optional<V> v) {
                                      if (callback) callback(e, e ? nullptr : Status(v.value_or(V::HasDisagreed)));
                                    });
                                  });
                            });
  });
}

}  // namespace pemvo
