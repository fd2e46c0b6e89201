#include "sdk/publisher/Tavrin.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <vector>

#include "engine/application.h"
#include "engine/system_info.h"
#include "sdk/publisher/PemvoRuntime.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"

namespace pemvo {
namespace {
std::vector<Tavrin*> gLive;  // every facade, oldest first

std::string Json(std::initializer_list<std::pair<const char*, std::string>> fields) {
  rapidjson::StringBuffer sb;
  rapidjson::Writer<rapidjson::StringBuffer> w(sb);
  w.StartObject();
  for (const auto& [k, v] : fields) {
    w.Key(k);
    w.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
  }
  w.EndObject();
  return sb.GetString();
}

// The session in an answer {"session": {"userId", "token", "loginType"}}, or none.
SessionPtr SessionFrom(const HttpAnswer& a) {
  if (!a.ok) return nullptr;
  auto s = a.json.FindMember("session");
  if (s == a.json.MemberEnd() || !s->value.IsObject()) return nullptr;
  auto user = s->value.FindMember("userId");
  auto token = s->value.FindMember("token");
  if (user == s->value.MemberEnd() || !user->value.IsString() || token == s->value.MemberEnd() ||
      !token->value.IsString() || user->value.GetStringLength() == 0 || token->value.GetStringLength() == 0)
    return nullptr;
  int type = 1;
  if (auto t = s->value.FindMember("loginType"); t != s->value.MemberEnd() && t->value.IsInt()) type = t->value.GetInt();
  return std::make_shared<PemvoSession>(user->value.GetString(), token->value.GetString(), static_cast<PemvoLoginType>(type));
}
}  // namespace

std::string PemvoConfigurationProvider::ServerUrl() { return PemvoSDKRunningTimeConfig::ServerUrl(); }

Tavrin::Tavrin(std::shared_ptr<PemvoConfigurationProvider> provider) : provider_(std::move(provider)) {
  gLive.push_back(this);
  if (provider_) {
    if (auto host = provider_->SceneComponent()) Runtime::Get().Attach(host.get());
  }
}

Tavrin::~Tavrin() {
  *alive_ = false;
  if (confLoader_) confLoader_->Cancel();
  if (vusk_) vusk_->Stop();
  gLive.erase(std::remove(gLive.begin(), gLive.end(), this), gLive.end());
}

Tavrin* Tavrin::Active() {
  for (auto it = gLive.rbegin(); it != gLive.rend(); ++it)
    if (!(*it)->uninitialized_) return *it;
  return nullptr;
}

std::string Tavrin::GameId() const { return provider_ ? provider_->GameId() : std::string(); }

void Tavrin::Later(std::function<void()> fn) {
  Runtime::Get().Post([alive = std::weak_ptr<bool>(alive_), this, fn = std::move(fn)] {
    auto a = alive.lock();
    if (!a || !*a || uninitialized_) return;
    fn();
  });
}

void Tavrin::Initialize(const std::string& name, PemvoInitializationListener* listener) {
  if (!provider_) Runtime::Warning("Initialize on a facade without a configuration provider");
  Runtime::Info("initialising for game " + GameId() + " with configuration " + name);
  auto alive = std::weak_ptr<bool>(alive_);
  GetPreparedAppConfLoader()->LoadPrimaryConfig(
      name,
      [this, alive, listener](AppConfPtr conf, TimePtr serverTime) {
        auto a = alive.lock();
        if (!a || !*a || uninitialized_) return;
        initialized_ = true;
        if (advertising_) advertising_->ShouldInitialize();
        if (listener) listener->OnInitialized(std::move(conf), std::move(serverTime));
      },
      [this, alive, listener](BackupPtr backup, TimePtr clientTime, PemvoErrorPtr) {
        auto a = alive.lock();
        if (!a || !*a || uninitialized_) return;
        initialized_ = true;
        if (listener) listener->OnFailback(std::move(backup), std::move(clientTime));
      });
}

void Tavrin::Uninitialize(const std::string& newGameId) {
  Runtime::Info("uninitialising (next game id " + newGameId + ")");
  uninitialized_ = true;
  initialized_ = false;
  if (confLoader_) confLoader_->Cancel();
  if (vusk_) vusk_->Stop();
}

void Tavrin::QuickLogin(PemvoQuickLoginListener* listener) {
  SessionPtr remembered = SessionStore::Load();
  LoginWith(std::move(remembered), listener);
}

void Tavrin::LoginWith(SessionPtr remembered, PemvoQuickLoginListener* listener) {
  auto alive = std::weak_ptr<bool>(alive_);
  const std::string gameId = GameId();
  const std::string deviceId = eng::SystemInfo::deviceUniqueIdentifier();
  auto fresh = [alive] { auto a = alive.lock(); return a && *a; };
  if (!remembered) {
    Runtime::Info("quick login: asking for a guest account");
    Runtime::Get().Post("/sdk/login/guest", Json({{"gameId", gameId}, {"deviceId", deviceId}}),
                        [this, fresh, listener](const HttpAnswer& a) {
                          if (!fresh() || uninitialized_) return;
                          auto session = SessionFrom(a);
                          if (!session) {
                            auto error = a.ok ? PemvoError::Make("bad_answer", "the login answer has no session")
                                              : a.ToError();
                            Runtime::Warning("quick login failed: " + error->GetCode());
                            if (error->GetCode() == "banned" && sessionError_)
                              sessionError_->OnBanned(GetPreparedAccountManagementGuideline(), nullptr);
                            if (listener) listener->OnError(error, std::make_shared<PemvoAlertAction>());
                            return;
                          }
                          SessionStore::Save(*session);
                          PemvoSession::SetCurrent(session);
                          Runtime::Info("quick login: signed in as a new guest, " + session->ToString());
                          if (advertising_) {
                            advertising_->OnInstall();
                            advertising_->OnSignUp(session);
                            advertising_->OnLaunch(session);
                          }
                          if (listener) listener->OnLoggedIn(session);
                        });
    return;
  }
  Runtime::Info("quick login: resuming " + remembered->ToString());
  Runtime::Get().Post(
      "/sdk/login/session", Json({{"gameId", gameId}, {"deviceId", deviceId}, {"userId", remembered->GetUserId()}}),
      [this, fresh, listener, remembered](const HttpAnswer& a) {
        if (!fresh() || uninitialized_) return;
        auto session = SessionFrom(a);
        if (session) {
          SessionStore::Save(*session);
          PemvoSession::SetCurrent(session);
          Runtime::Info("quick login: signed in, " + session->ToString());
          if (advertising_) advertising_->OnLaunch(session);
          if (listener) listener->OnLoggedIn(session);
          return;
        }
        auto error = a.ok ? PemvoError::Make("bad_answer", "the login answer has no session") : a.ToError();
        const std::string code = error->GetCode();
        Runtime::Warning("quick login failed: " + code);
        auto guideline = GetPreparedAccountManagementGuideline();
        if (code == "session_invalid") {
          SessionStore::Clear();
          PemvoSession::SetCurrent(nullptr);
          if (sessionError_) sessionError_->OnSessionInvalidated(error, guideline, remembered, true);
          guideline->NotifySessionExpired(remembered);
        } else if (code == "banned") {
          PemvoSession::SetCurrent(nullptr);
          if (sessionError_) sessionError_->OnBanned(guideline, remembered);
        }
        if (listener) listener->OnError(error, std::make_shared<PemvoAlertAction>());
      },
      remembered->GetAccessToken());
}

std::shared_ptr<PemvoAppConfLoader> Tavrin::GetPreparedAppConfLoader() {
  if (!confLoader_) confLoader_ = std::make_shared<PemvoAppConfLoader>(GameId());
  return confLoader_;
}

std::shared_ptr<PemvoVuskybrid> Tavrin::GetPreparedVuskybrid() {
  if (!vusk_) vusk_ = std::make_shared<PemvoVuskybrid>();
  return vusk_;
}

std::shared_ptr<PemvoAccountManagementGuideline> Tavrin::GetPreparedAccountManagementGuideline() {
  if (!guideline_) guideline_ = std::make_shared<PemvoAccountManagementGuideline>();
  return guideline_;
}

std::shared_ptr<PemvoAgreementSigning> Tavrin::GetPreparedAgreementSigning() {
  if (!agreementSigning_) agreementSigning_ = std::make_shared<PemvoAgreementSigning>();
  return agreementSigning_;
}

std::shared_ptr<PemvoAgreementSigningUI> Tavrin::GetPreparedAgreementSigningUI() {
  if (!agreementUI_) agreementUI_ = std::make_shared<PemvoAgreementSigningUI>();
  return agreementUI_;
}

void Tavrin::PrepareAgreementSigningUI(std::shared_ptr<PemvoAgreementSigningUIDelegate> ui,
                                       std::shared_ptr<PemvoAgreementSigningUIBehaviourDelegate> b, OnPrepared done) {
  auto m = GetPreparedAgreementSigningUI();
  PemvoErrorPtr error;
  if (ui) m->headerTitle = ui->GetHeaderTitle();
  if (!b) {
    error = PemvoError::Make("no_delegate", "no UI behaviour delegate");
  } else {
    struct Row {
      std::shared_ptr<eng::GameObject> (PemvoAgreementSigningUIBehaviourDelegate::*will)();
      void (PemvoAgreementSigningUIBehaviourDelegate::*did)(std::shared_ptr<PemvoDialogBehaviour>);
      std::shared_ptr<PemvoDialogBehaviour> PemvoAgreementSigningUI::*slot;
      const char* role;
    };
    using D = PemvoAgreementSigningUIBehaviourDelegate;
    const Row rows[] = {
        {&D::WillSetUpInformingObject, &D::DidSetUpInformingObject, &PemvoAgreementSigningUI::informing, "informing"},
        {&D::WillSetUpSignedAgreementsObject, &D::DidSetUpSignedAgreementsObject, &PemvoAgreementSigningUI::signedList,
         "signed agreements"},
        {&D::WillSetUpTerminationObject, &D::DidSetUpTerminationObject, &PemvoAgreementSigningUI::termination,
         "termination"},
        {&D::WillSetUpTerminationConfirmingObject, &D::DidSetUpTerminationConfirmingObject,
         &PemvoAgreementSigningUI::terminationConfirming, "termination confirming"},
    };
    for (const auto& r : rows) {
      auto behaviour = AttachDialog(((*b).*r.will)(), r.role);
      (*m).*r.slot = behaviour;
      if (!behaviour) {
        Runtime::Warning(std::string("agreement signing: no ") + r.role + " dialog");
        error = PemvoError::Make("dialog_missing", std::string("no ") + r.role + " dialog");
        continue;
      }
      behaviour->header = m->headerTitle;
      ((*b).*r.did)(behaviour);
      behaviour->NotifyPrepared();
    }
  }
  if (done) Later([done, error] { done(error); });
}

std::shared_ptr<PemvoAppRating> Tavrin::GetPreparedAppRating() {
  if (!appRating_) appRating_ = std::make_shared<PemvoAppRating>();
  return appRating_;
}

std::shared_ptr<PemvoI18N> Tavrin::GetPreparedI18N() {
  if (!i18n_) i18n_ = std::make_shared<PemvoI18N>();
  return i18n_;
}

std::shared_ptr<PemvoAppRatingUI> Tavrin::GetPreparedAppRatingUI() {
  if (!ratingUI_) ratingUI_ = std::make_shared<PemvoAppRatingUI>();
  return ratingUI_;
}

void Tavrin::PrepareAppRatingUI(std::shared_ptr<PemvoI18N> i18n, std::shared_ptr<PemvoAppRatingUIDelegate> ui,
                                std::shared_ptr<PemvoAppRatingUIBehaviourDelegate> b, OnPrepared done) {
  auto m = GetPreparedAppRatingUI();
  PemvoErrorPtr error;
  if (ui) m->headerTitle = ui->GetHeaderTitle();
  m->language = i18n ? i18n->LanguageFor(GameId()) : "en";
  if (!b) {
    error = PemvoError::Make("no_delegate", "no UI behaviour delegate");
  } else {
    using D = PemvoAppRatingUIBehaviourDelegate;
    struct Row {
      std::shared_ptr<eng::GameObject> (D::*will)();
      void (D::*did)(std::shared_ptr<PemvoDialogBehaviour>);
      std::shared_ptr<PemvoDialogBehaviour> PemvoAppRatingUI::*slot;
      const char* role;
    };
    const Row rows[] = {
        {&D::WillSetUpMinimizedRatingObject, &D::DidSetUpMinimizedRatingObject, &PemvoAppRatingUI::minimized, "minimized"},
        {&D::WillSetUpStandardRatingObject, &D::DidSetUpStandardRatingObject, &PemvoAppRatingUI::standard, "standard"},
        {&D::WillSetUpStandardPraiseRatingObject, &D::DidSetUpStandardPraiseRatingObject, &PemvoAppRatingUI::praise,
         "praise"},
        {&D::WillSetUpStandardNegativeRatingObject, &D::DidSetUpStandardNegativeRatingObject,
         &PemvoAppRatingUI::negative, "negative"},
        {&D::WillSetUpStandardNegativeSubmitRatingObject, &D::DidSetUpStandardNegativeSubmitRatingObject,
         &PemvoAppRatingUI::negativeSubmit, "negative submit"},
        {&D::WillSetUpStandardNegativeSubmitSuccessRatingObject, &D::DidSetUpStandardNegativeSubmitSuccessRatingObject,
         &PemvoAppRatingUI::negativeSubmitSuccess, "negative submit success"},
    };
    for (const auto& r : rows) {
      auto behaviour = AttachDialog(((*b).*r.will)(), r.role);
      (*m).*r.slot = behaviour;
      if (!behaviour) {
        Runtime::Warning(std::string("app rating: no ") + r.role + " dialog");
        error = PemvoError::Make("dialog_missing", std::string("no ") + r.role + " dialog");
        continue;
      }
      behaviour->header = m->headerTitle;
      ((*b).*r.did)(behaviour);
      behaviour->NotifyPrepared();
    }
  }
  GetPreparedAppRating()->ui = m;
  if (done) Later([done, error] { done(error); });
}

std::shared_ptr<EventUploader> Tavrin::Uploader(const char* endpoint, const char* file) {
  return std::make_shared<EventUploader>(endpoint, Runtime::DataFolder() + "/" + file);
}

void Tavrin::PrepareEventCollection(OnPrepared done) {
  if (!events_) events_ = std::make_shared<PemvoEventCollection>(Uploader("/sdk/events", "events.journal"));
  PemvoErrorPtr error;
  if (!events_->uploader()->journal().isOpen())
    error = PemvoError::Make("storage", "the event queue file cannot be opened");
  if (done) Later([done, error] { done(error); });
}

std::shared_ptr<PemvoEventCollection> Tavrin::GetPreparedEventCollection() { return events_; }

void Tavrin::PrepareExperimentalEventCollection(OnPrepared done) {
  if (!experimental_)
    experimental_ = std::make_shared<PemvoExperimentalEventCollection>(
        Uploader("/sdk/events", "experimental_events.journal"), Uploader("/sdk/logs", "logs.journal"));
  PemvoErrorPtr error;
  if (!experimental_->logUploader()->journal().isOpen() || !experimental_->eventUploader()->journal().isOpen())
    error = PemvoError::Make("storage", "the event queue file cannot be opened");
  if (done) Later([done, error] { done(error); });
}

std::shared_ptr<PemvoExperimentalEventCollection> Tavrin::GetPreparedExperimentalEventCollection() {
  return experimental_;
}

void Tavrin::QuitApplication() {
  Runtime::Info("quitting the application");
  eng::Application::Quit(0);
}

}  // namespace pemvo
