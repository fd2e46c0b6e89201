// The publisher SDK for scripts: Tavrin and its modules, the value objects, the account guideline
// (with the session-expired callback forwarded to a script object), the run-time switches.
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "sdk/facebook/FB.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"
#include "sdk/publisher/Tavrin.h"
#include "sdk/publisher/lua/SdkPublisherBindings.h"

namespace shell_lua {
namespace {

using namespace pemvo;

// A script object standing in for PemvoAccountManagementGuidelineDelegate: OnSessionExpired calls
// the object's "OnSessionExpired"(self, session); a missing function is the script error "no such
// function OnSessionExpired", and a script error becomes the callback's error (thrown to the
// SDK's caller). The stack is restored either way.
class ScriptGuidelineDelegate final : public PemvoAccountManagementGuidelineDelegate {
 public:
  explicit ScriptGuidelineDelegate(std::shared_ptr<lua::LuaRef> object) : object_(std::move(object)) {}
  void OnSessionExpired(SessionPtr expiredSession) override {
    object_->TryCallMethod<void>("OnSessionExpired", expiredSession);
  }

 private:
  std::shared_ptr<lua::LuaRef> object_;
};

template <class E>
void Constants(lua::Binder& binder, const char* name, std::initializer_list<std::pair<const char*, E>> values) {
  auto m = binder.Module(name);
  for (auto [n, v] : values) m.Constant(n, static_cast<int32_t>(v));
}

}  // namespace

void OpenPemvoSDK(lua::Binder& binder) {
  binder.Class<PemvoError>("PemvoError")
      .Method<&PemvoError::IsNone>("IsNone")
      .Method<&PemvoError::IsOccurred>("IsOccurred")
      .Method<&PemvoError::GetCode>("GetCode")
      .Method<&PemvoError::GetMessage>("GetMessage")
      .Method<&PemvoError::GetReadableUniqueCode>("GetReadableUniqueCode")
      .Method<&PemvoError::ToString>("ToString");
  binder.Class<PemvoEasternStandardTime>("PemvoEasternStandardTime")
      .Property<&PemvoEasternStandardTime::Timestamp>("Timestamp")
      .Method<&PemvoEasternStandardTime::ToString>("ToString");
  binder.Class<PemvoTimePeriod>("PemvoTimePeriod")
      .Property<&PemvoTimePeriod::StartAt>("StartAt")
      .Property<&PemvoTimePeriod::EndAt>("EndAt");
  binder.Class<PemvoGameMaintenance>("PemvoGameMaintenance")
      .Property<&PemvoGameMaintenance::State>("State")
      .Property<&PemvoGameMaintenance::TimePeriod>("TimePeriod")
      .Property<&PemvoGameMaintenance::Message>("Message");
  binder.Class<PemvoPrimaryAppConf>("PemvoPrimaryAppConf")
      .Method<&PemvoPrimaryAppConf::GetName>("GetName")
      .Method<&PemvoPrimaryAppConf::GetRawString>("GetRawString")
      .Method<&PemvoPrimaryAppConf::GetMaintenance>("GetMaintenance");
  binder.Class<PemvoPrimaryAppConfBackup>("PemvoPrimaryAppConfBackup").Property<&PemvoPrimaryAppConfBackup::appconf>("appconf");
  binder.Class<PemvoSession>("PemvoSession")
      .Method<&PemvoSession::GetUserId>("GetUserId")
      .Method<&PemvoSession::GetAccessToken>("GetAccessToken")
      .Method<[](PemvoSession& s) { return static_cast<int32_t>(s.GetLoginType()); }>("GetLoginType")
      .Method<[](PemvoSession& s) {
        std::vector<int32_t> out;
        for (auto t : s.GetAuthorizationProfiles()) out.push_back(static_cast<int32_t>(t));
        return out;
      }>("GetAuthorizationProfiles")
      .Method<&PemvoSession::ToString>("ToString")
      .StaticProperty<[] { return PemvoSession::Current(); }>("Current");
  binder.Class<PemvoGameCharacter>("PemvoGameCharacter")
      .ReadOnly<&PemvoGameCharacter::Id>("Id")
      .ReadOnly<&PemvoGameCharacter::Name>("Name")
      .ReadOnly<&PemvoGameCharacter::Level>("Level");
  binder.Class<PemvoGameServer>("PemvoGameServer")
      .ReadOnly<&PemvoGameServer::Id>("Id")
      .ReadOnly<&PemvoGameServer::LineId>("LineId");
  binder.Class<PemvoAlertAction>("PemvoAlertAction").Property<&PemvoAlertAction::Title>("Title");
  Constants<PemvoLoginType>(binder, "PemvoLoginType",
                            {{"Guest", PemvoLoginType::Guest}, {"GooglePlus", PemvoLoginType::GooglePlus},
                             {"Facebook", PemvoLoginType::Facebook}, {"Apple", PemvoLoginType::Apple},
                             {"PemvoAccount", PemvoLoginType::PemvoAccount}});
  Constants<PemvoAccountLoginBehavior>(binder, "PemvoAccountLoginBehavior",
                                       {{"Default", PemvoAccountLoginBehavior::Default},
                                        {"Browser", PemvoAccountLoginBehavior::Browser}});
  using AS = PemvoAgreementSigningStatusValue;
  Constants<AS>(binder, "PemvoAgreementSigningStatusValue",
                {{"Signed", AS::Signed}, {"ShouldRenew", AS::ShouldRenew},
                 {"ShouldRenewButPostponed", AS::ShouldRenewButPostponed}, {"NotNeedRequest", AS::NotNeedRequest},
                 {"HasDisagreed", AS::HasDisagreed}, {"NoConfiguration", AS::NoConfiguration}});
  Constants<PemvoAppRatingMode>(binder, "PemvoAppRatingMode",
                                {{"Disable", PemvoAppRatingMode::Disable}, {"Standard", PemvoAppRatingMode::Standard},
                                 {"Minimized", PemvoAppRatingMode::Minimized}});
  Constants<PemvoEventImportance>(binder, "PemvoEventImportance",
                                  {{"Undefined", PemvoEventImportance::Undefined}, {"Basic", PemvoEventImportance::Basic},
                                   {"Important", PemvoEventImportance::Important}, {"Crucial", PemvoEventImportance::Crucial}});
  Constants<PemvoEventEscalation>(binder, "PemvoEventEscalation",
                                  {{"None", PemvoEventEscalation::None}, {"Level1", PemvoEventEscalation::Level1},
                                   {"Level2", PemvoEventEscalation::Level2}});

  // Account.
  binder.Class<PemvoAccountLoginResult>("PemvoAccountLoginResult").Method<&PemvoAccountLoginResult::HasBound>("HasBound");
  binder.Class<PemvoLoginScene>("PemvoLoginScene")
      .Method<[](PemvoLoginScene& s) { return static_cast<int32_t>(s.GetLoginType()); }>("GetLoginType")
      .Method<[](PemvoLoginScene& s, int32_t b) { s.SetBehavior(static_cast<PemvoAccountLoginBehavior>(b)); }>("SetBehavior")
      .Method<&PemvoLoginScene::CheckCandidate>("CheckCandidate");
  binder.Class<PemvoAccountLoginScenes>("PemvoAccountLoginScenes")
      .Method<&PemvoAccountLoginScenes::GetGuestLoginScene>("GetGuestLoginScene")
      .Method<&PemvoAccountLoginScenes::GetGoogleLoginScene>("GetGoogleLoginScene")
      .Method<&PemvoAccountLoginScenes::GetFacebookLoginScene>("GetFacebookLoginScene")
      .Method<&PemvoAccountLoginScenes::GetPemvoAccountLoginScene>("GetPemvoAccountLoginScene")
      .Method<&PemvoAccountLoginScenes::GetAppleLoginScene>("GetAppleLoginScene");
  binder.Class<PemvoAccountManagementGuideline>("PemvoAccountManagementGuideline")
      .Method<&PemvoAccountManagementGuideline::GetAccountLoginScene>("GetAccountLoginScene")
      .Method<[](PemvoAccountManagementGuideline& g, std::shared_ptr<lua::LuaRef> delegate) {
        g.SetDelegate(delegate ? std::make_shared<ScriptGuidelineDelegate>(std::move(delegate)) : nullptr);
      }>("SetDelegate")
      .Method<&PemvoAccountManagementGuideline::NotifySessionExpired>("NotifySessionExpired");

  // Support.
  binder.Class<PemvoImageLoaderHelper>("PemvoImageLoaderHelper")
      .Static<&PemvoImageLoaderHelper::InitImageLoader>("InitImageLoader");
  binder.Class<PemvoVuskybrid>("PemvoVuskybrid")
      .Method<&PemvoVuskybrid::SetUnreadMessageCountDelegate>("SetUnreadMessageCountDelegate")
      .Method<&PemvoVuskybrid::SetNotificationsEnabledInGame>("SetNotificationsEnabledInGame")
      .Method<&PemvoVuskybrid::ShowPanel>("ShowPanel");

  // Configuration.
  binder.Class<PemvoAppConfLoader>("PemvoAppConfLoader")
      .Method<&PemvoAppConfLoader::LoadPrimaryConfig>("LoadPrimaryConfig")
      .Static<&PemvoAppConfLoader::LoadCached>("LoadCached");

  // Agreements.
  binder.Class<PemvoAgreementSigningStatus>("PemvoAgreementSigningStatus")
      .Property<[](PemvoAgreementSigningStatus& s) { return static_cast<int32_t>(s.Value); }>("Value")
      .Method<&PemvoAgreementSigningStatus::ToString>("ToString");
  binder.Class<PemvoAgreement>("PemvoAgreement")
      .ReadOnly<&PemvoAgreement::Id>("Id")
      .ReadOnly<&PemvoAgreement::Title>("Title")
      .ReadOnly<&PemvoAgreement::Url>("Url")
      .ReadOnly<&PemvoAgreement::Text>("Text")
      .ReadOnly<&PemvoAgreement::Version>("Version");
  binder.Class<PemvoAgreementSigning>("PemvoAgreementSigning").Method<&PemvoAgreementSigning::RequestStatus>("RequestStatus");
  binder.Class<PemvoAgreementSigningUI>("PemvoAgreementSigningUI")
      .Method<&PemvoAgreementSigningUI::InformIfMatch>("InformIfMatch")
      .Method<&PemvoAgreementSigningUI::InformAsap>("InformAsap")
      .Method<&PemvoAgreementSigningUI::InformKindly>("InformKindly")
      .Method<&PemvoAgreementSigningUI::ShowAssignedAgreements>("ShowAssignedAgreements")
      .Method<&PemvoAgreementSigningUI::RequestAssignedAgreements>("RequestAssignedAgreements")
      .Method<&PemvoAgreementSigningUI::IntendToTerminate>("IntendToTerminate");
  binder.Class<PemvoDialogBehaviour>("PemvoDialogBehaviour")
      .Base<eng::Behaviour>()
      .Method<[](PemvoDialogBehaviour& d, std::optional<int32_t> choice) { d.Confirm(choice.value_or(0)); }>("Confirm")
      .Method<&PemvoDialogBehaviour::Cancel>("Cancel")
      .Method<&PemvoDialogBehaviour::isShowing>("IsShowing")
      .Property<&PemvoDialogBehaviour::title>("title")
      .Property<&PemvoDialogBehaviour::content>("content")
      .Property<&PemvoDialogBehaviour::header>("header")
      .Property<&PemvoDialogBehaviour::input>("input")
      .Property<&PemvoDialogBehaviour::items>("items");

  // App rating.
  binder.Class<PemvoI18N>("PemvoI18N").Method<&PemvoI18N::Add>("Add").Method<&PemvoI18N::LanguageFor>("LanguageFor");
  binder.Class<PemvoAppRatingStatus>("PemvoAppRatingStatus")
      .Property<[](PemvoAppRatingStatus& s) { return static_cast<int32_t>(s.Mode); }>("Mode");
  binder.Class<PemvoMinimizedAppRating>("PemvoMinimizedAppRating").Method<&PemvoMinimizedAppRating::GoRating>("GoRating");
  binder.Class<PemvoStandardAppRating>("PemvoStandardAppRating").Method<&PemvoStandardAppRating::GoRating>("GoRating");
  binder.Class<PemvoAppRatingUI>("PemvoAppRatingUI").Method<&PemvoAppRatingUI::Text>("Text");
  binder.Class<PemvoAppRating>("PemvoAppRating");

  // Event collection.
  binder.Class<PemvoPredefinedEvent>("PemvoPredefinedEvent")
      .ReadOnly<&PemvoPredefinedEvent::Name>("Name")
      .Property<[](PemvoPredefinedEvent& e) { return static_cast<int32_t>(e.Importance); }>("Importance");
  binder.Class<PemvoManagedEventCollector>("PemvoManagedEventCollector")
      .Method<[](PemvoManagedEventCollector& c, const std::string& name, const std::string& value, int32_t escalation) {
        return c.Push(name, value, static_cast<PemvoEventEscalation>(escalation));
      }>("Push");
  binder.Class<PemvoUnmanagedEventCollector>("PemvoUnmanagedEventCollector")
      .Method<[](PemvoUnmanagedEventCollector& c, const std::string& name, const std::string& value, int32_t importance,
                 int32_t escalation) {
        return c.Push(name, value, static_cast<PemvoEventImportance>(importance), static_cast<PemvoEventEscalation>(escalation));
      }>("Push");
  binder.Class<PemvoLogCollector>("PemvoLogCollector")
      .Method<&PemvoLogCollector::Debug>("Debug")
      .Method<&PemvoLogCollector::Info>("Info")
      .Method<&PemvoLogCollector::Warn>("Warn")
      .Method<&PemvoLogCollector::Error>("Error")
      .Method<&PemvoLogCollector::Fatal>("Fatal");
  binder.Class<PemvoEventCollection>("PemvoEventCollection")
      .Method<&PemvoEventCollection::GetManagedEventCollector>("GetManagedEventCollector")
      .Method<&PemvoEventCollection::GetUnmanagedEventCollector>("GetUnmanagedEventCollector");
  binder.Class<PemvoExperimentalEventCollection>("PemvoExperimentalEventCollection")
      .Method<&PemvoExperimentalEventCollection::Unlock>("Unlock")
      .Method<&PemvoExperimentalEventCollection::GetUnmanagedEventCollector>("GetUnmanagedEventCollector")
      .Method<&PemvoExperimentalEventCollection::GetLogCollector>("GetLogCollector");

  // The facade.
  binder.Class<Tavrin>("Tavrin")
      .Method<&Tavrin::GameId>("GameId")
      .Method<&Tavrin::isInitialized>("IsInitialized")
      .Method<&Tavrin::Uninitialize>("Uninitialize")
      .Method<&Tavrin::GetPreparedAppConfLoader>("GetPreparedAppConfLoader")
      .Method<&Tavrin::GetPreparedVuskybrid>("GetPreparedVuskybrid")
      .Method<&Tavrin::GetPreparedAccountManagementGuideline>("GetPreparedAccountManagementGuideline")
      .Method<&Tavrin::GetPreparedAgreementSigning>("GetPreparedAgreementSigning")
      .Method<&Tavrin::GetPreparedAgreementSigningUI>("GetPreparedAgreementSigningUI")
      .Method<&Tavrin::GetPreparedAppRating>("GetPreparedAppRating")
      .Method<&Tavrin::GetPreparedI18N>("GetPreparedI18N")
      .Method<&Tavrin::GetPreparedAppRatingUI>("GetPreparedAppRatingUI")
      .Method<&Tavrin::GetPreparedEventCollection>("GetPreparedEventCollection")
      .Method<&Tavrin::GetPreparedExperimentalEventCollection>("GetPreparedExperimentalEventCollection")
      .Static<&Tavrin::QuitApplication>("QuitApplication");

  binder.Class<PemvoSDKRunningTimeConfig>("PemvoSDKRunningTimeConfig")
      .StaticProperty<[] { return PemvoSDKRunningTimeConfig::ENABLE_LOG; },
                      [](bool on) { PemvoSDKRunningTimeConfig::ENABLE_LOG = on; }>("ENABLE_LOG");
}

void OpenFacebookSDK(lua::Binder& binder) {
  using facebook::FB;
  binder.Class<FB>("FB")
      .Static<&FB::IsInitialized>("IsInitialized")
      .Static<&FB::ActivateApp>("ActivateApp")
      .Static<[](std::optional<FB::InitDelegate> done, std::optional<FB::HideDelegate> hide) {
        FB::Init(done ? *done : FB::InitDelegate(), hide ? *hide : FB::HideDelegate());
      }>("Init");
}

}  // namespace shell_lua
