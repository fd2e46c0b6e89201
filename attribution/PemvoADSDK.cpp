#include "attribution/PemvoADSDK.h"

#include <charconv>

#include "attribution/ADInfoHelper.h"
#include "attribution/DateTimeHelper.h"
#include "attribution/StandardEventName.h"
#include "attribution/UniformLogger.h"
#include "engine/application.h"

namespace attribution {
namespace {

void Log(std::string_view message) { UniformLogger::Info(PemvoADSDK::TAG, message); }
void LogError(std::string_view message) { UniformLogger::Error(PemvoADSDK::TAG, message); }

std::vector<std::string> SplitOn(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// A decimal 32-bit integer, the whole text; false otherwise.
bool ParseInt32(const std::string& text, int32_t& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto r = std::from_chars(first, last, out);
  return r.ec == std::errc() && r.ptr == last && first != last;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "^API-[0-9]+$"
bool MatchesApiPiece(const std::string& piece) {
  if (piece.size() < 5 || piece.compare(0, 4, "API-") != 0) return false;
  for (size_t i = 4; i < piece.size(); ++i)
    if (!IsDigit(piece[i])) return false;
  return true;
}

// "^[0-9]+.*$": digits first, and no line break (which '.' does not match).
bool MatchesVersionPiece(const std::string& piece) {
  return !piece.empty() && IsDigit(piece[0]) && piece.find_first_of("\n\r") == std::string::npos;
}

// Calls fn on each adapter attached when the loop starts, in attach order; an adapter attached
// during the loop (by an adapter) is not called this time. The adapter is held while it runs.
template <class Fn>
void ForEachSender(Fn fn) {
  const size_t count = PemvoADSDK::eventSenders.size();
  for (size_t i = 0; i < count && i < PemvoADSDK::eventSenders.size(); ++i) {
    const std::shared_ptr<PemvoADVendor> s = PemvoADSDK::eventSenders[i];
    fn(*s);
  }
}

}  // namespace

void PemvoADSDK::AttachVendor(std::shared_ptr<PemvoADVendor> eventSender) {
  Log("PemvoADSDK AttachVendor");
  if (!eventSender) {
    LogError("PemvoADSDK AttachVendor: no adapter given; nothing attached");
    return;
  }
  eventSenders.push_back(std::move(eventSender));
}

void PemvoADSDK::Initialize(const std::string& gameId) {
  Log("PemvoADSDK Initialize");
  ForEachSender([&gameId](PemvoADVendor& s) { s.Initialize(gameId); });
  // The pending tasks, in time-stamp order.
  for (const auto& task : PendingSendTask::Restore()) {
    if (task.name != UNINSTALL) continue;
    const ADValue* token = task.params->Find(TOKEN);
    TrackUninstallInternal(token ? token->ToText() : std::string());
  }
  // The list is gone once its tasks have run: the removal becomes durable now.
  profile.Save();
}

void PemvoADSDK::ExposeFromAndroidVersion(int32_t v) {
  requireAndroidVersion = v;
  Log("PemvoADSDK ExposeFromAndroidVersion:" + std::to_string(v));
}

void PemvoADSDK::ExposeFromiOSVersion(int32_t v) {
  requireiOSVersion = v;
  Log("PemvoADSDK ExposeFromiOSVersion:" + std::to_string(v));
}

void PemvoADSDK::SendEvent(const std::string& name, const DictionaryPtr& customParams) {
  Log("PemvoADSDK LogEvent");
  ForEachSender([&](PemvoADVendor& s) { s.SendEvent(name, customParams); });
}

void PemvoADSDK::SendGeneralEvents(const std::shared_ptr<PemvoPlayer>& p) {
  if (!p) {
    LogError("PemvoADSDK SendGeneralEvents: no player given");
    return;
  }
  Log("PemvoADSDK player:" + p->charId + "-" + p->PemvoID);
  player = p;
  SendGeneralEvents(p->PemvoID);
}

void PemvoADSDK::SendGeneralEvents(const std::string& pemvoID) {
  PemvoID = pemvoID;
  hasPemvoID = true;
  SignUpStep();
  LaunchStep();
  DayTwoStep();
  OsVersionStep();
}

DictionaryPtr PemvoADSDK::UserParams() {
  auto d = std::make_shared<Dictionary>();
  d->Set("userid", hasPemvoID ? ADValue(PemvoID) : ADValue());
  AddCharIdIfNeed(*d);
  return d;
}

void PemvoADSDK::AddCharIdIfNeed(Dictionary& trackedParams) {
  if (player && !player->charId.empty()) trackedParams.Set("char_id", player->charId);
}

template <class Op>
void PemvoADSDK::TryNotifyEvent(const char* flagKey, const char* timesKey, Op operation) {
  if (profile.ReadInt(flagKey) != 0 || profile.ReadInt(timesKey) > 2) return;
  profile.WriteInt(timesKey, profile.ReadInt(timesKey) + 1);
  if (operation()) profile.WriteInt(flagKey, 1);
}

void PemvoADSDK::SignUpStep() {
  TryNotifyEvent(kSignUpKey, kSignUpTimesKey, [] {
    UniformLogger::Info(TAG, "AD-OnSignUp");
    SendEvent("SIGN_UP", UserParams());
    return true;
  });
}

void PemvoADSDK::LaunchStep() {
  const int64_t past = profile.ReadLong(kLaunchDateKey);
  UniformLogger::Info(TAG, "AD-OnLaunch cacheLaunchDate:" + std::to_string(past));
  const bool exceeds = DateTimeHelper::DoesExceedOneNaturalDay(past);
  UniformLogger::Info(TAG, std::string("AD-OnLaunch DoesExceedOneNaturalDay:") + (exceeds ? "True" : "False"));
  if (past != 0 && !exceeds) {
    // Same local date: done for today. An earlier date than the stored one: the clock went back
    // (or the stored date is ahead of it); the stored date follows the clock back, nothing is sent.
    if (DateTimeHelper::CompareDates(DateTimeHelper::Now(), DateTimeHelper::GetDateTimeFromTimeStamp(past)) < 0) {
      const int64_t now = DateTimeHelper::GetNowTimeStamp();
      UniformLogger::Info(TAG, "AD-OnLaunch the clock reads an earlier day than the stored launch date; the stored date "
                               "moves back to " + std::to_string(now) + " and the launch event resumes on the next day");
      profile.WriteLong(kLaunchDateKey, now);
    }
    return;
  }
  profile.WriteLong(kLaunchDateKey, DateTimeHelper::GetNowTimeStamp());
  UniformLogger::Info(TAG, "AD-OnLaunch");
  DictionaryPtr params = UserParams();
  SendCompleteRegistration("guest");
  std::shared_ptr<IOptionInfoTask> info;
  for (const auto& s : eventSenders) {
    if (auto i = std::dynamic_pointer_cast<IOptionInfoTask>(s)) {
      info = std::move(i);
      break;
    }
  }
  if (!info) {
    SendEvent("PEMVO_LAUNCH", params);
    return;
  }
  info->GetFirebaseAnalyticsInstanceId([params](const InstanceIdTask& task) {
    if (task.IsCompleted && !task.IsFaulted && !task.IsCanceled) {
      UniformLogger::Info(TAG, "AD-OnLaunch ga4f_aiid:" + task.Result);
      params->Set("ga4f_aiid", task.Result);
    }
    SendEvent("PEMVO_LAUNCH", params);
  });
}

void PemvoADSDK::DayTwoStep() {
  // The key holds the first login's time stamp (text) until the event is sent, then the integer
  // flag 1, which reads back here as the time stamp 1 (1970): never inside a morrow window again.
  const int64_t past = profile.ReadLong(kDayTwoKey);
  UniformLogger::Info(TAG, "AD-OnDayTwoRetension cacheFirstLoginedDate:" + std::to_string(past));
  if (past == 0) {
    profile.WriteLong(kDayTwoKey, DateTimeHelper::GetNowTimeStamp());
    return;
  }
  if (!DateTimeHelper::IsMorrow(past)) return;
  TryNotifyEvent(kDayTwoKey, kDayTwoTimesKey, [] {
    UniformLogger::Info(TAG, "AD-OnDayTwoRetension");
    SendEvent("DAY2_RETENTION", UserParams());
    return true;
  });
}

void PemvoADSDK::OsVersionStep() {
  const auto platform = eng::Application::platform();
  if (platform == eng::RuntimePlatform::Android && !IsAndroidOSVersionAbove()) {
    UniformLogger::Info(TAG, "AD-OnOSVersionAbove the device's Android version is below " +
                                 std::to_string(requireAndroidVersion));
    return;
  }
  if (platform == eng::RuntimePlatform::IPhonePlayer && !IsIOSOSVersionAbove()) {
    UniformLogger::Info(TAG, "AD-OnOSVersionAbove the device's iOS version is below " + std::to_string(requireiOSVersion));
    return;
  }
  TryNotifyEvent(kOsVersionKey, kOsVersionTimesKey, [platform] {
    UniformLogger::Info(TAG, "AD-OnOSVersionAbove");
    DictionaryPtr params = UserParams();
    if (platform == eng::RuntimePlatform::Android)
      StandardEventName::PlatformVersionAbove = "ANDROID_" + std::to_string(requireAndroidVersion) + "_AND_ABOVE";
    else if (platform == eng::RuntimePlatform::IPhonePlayer)
      StandardEventName::PlatformVersionAbove = "IOS_" + std::to_string(requireiOSVersion) + "_AND_ABOVE";
    SendEvent(StandardEventName::PlatformVersionAbove, params);
    return true;
  });
}

bool PemvoADSDK::IsAndroidOSVersionAbove() {
  if (requireAndroidVersion < 0 || requireAndroidVersion >= static_cast<int32_t>(VERSION_TO_API.size())) {
    LogError("configuration.RequireAndroidVersion:" + std::to_string(requireAndroidVersion) +
             " has no API level (0 to 11); the device does not qualify");
    return false;
  }
  const int32_t api = VERSION_TO_API[static_cast<size_t>(requireAndroidVersion)];
  for (const auto& piece : SplitOn(ADInfoHelper::OperatingSystem(), ' ')) {
    Log("info:" + piece);
    if (!MatchesApiPiece(piece)) continue;
    Log("info match (^API-[0-9]+$):" + piece);
    const auto parts = SplitOn(piece, '-');
    if (parts.size() < 2) continue;
    int32_t versionValue = 0;
    if (!ParseInt32(parts[1], versionValue)) {
      LogError("Parse android version error");
      versionValue = 0;
    }
    Log("versionValue:" + std::to_string(versionValue));
    Log("configuration.RequireAndroidVersion:" + std::to_string(requireAndroidVersion));
    Log("AndroidVersionMapAPI:" + std::to_string(api));
    if (versionValue >= api) return true;
  }
  return false;
}

bool PemvoADSDK::IsIOSOSVersionAbove() {
  for (const auto& piece : SplitOn(ADInfoHelper::OperatingSystem(), ' ')) {
    Log("info:" + piece);
    if (!MatchesVersionPiece(piece)) continue;
    Log("info match (^[0-9]+.*$):" + piece);
    const auto parts = SplitOn(piece, '.');
    if (parts.size() < 2) continue;
    int32_t versionValue = 0;
    if (!ParseInt32(parts[0], versionValue)) {
      LogError("Parse ios version error");
      versionValue = 0;
    }
    Log("versionValue:" + std::to_string(versionValue));
    Log("configuration.RequireiOSVersion:" + std::to_string(requireiOSVersion));
    if (versionValue >= requireiOSVersion) return true;
  }
  return false;
}

void PemvoADSDK::SendCompleteRegistration(const std::string& method) {
  Log("PemvoADSDK SendCompleteRegistration");
  SendEvent("pemvo_complete_registration", Dictionary::Make({{"pemvo_complete_registration_method", method}}));
}

void PemvoADSDK::SendPurchase(float purchaseAmount, const std::string& currency, const DictionaryPtr& parameters) {
  Log("PemvoADSDK SendPurchase");
  SendEvent("pemvo_purchase", Dictionary::Make({{"pemvo_purchase_amount", purchaseAmount},
                                                {"pemvo_purchase_currency", currency},
                                                {"pemvo_purchase_parameters", ADValue(parameters)}}));
}

void PemvoADSDK::SendLevelUp(const std::string& character, int64_t level) {
  Log("PemvoADSDK SendLevelUp");
  SendEvent("pemvo_level_up", Dictionary::Make({{"pemvo_level_up_character", character}, {"pemvo_level_up_level", level}}));
}

void PemvoADSDK::SendTutorialBegin() {
  Log("PemvoADSDK SendTutorialBegin");
  SendEvent("pemvo_tutorial_begin", Dictionary::Make());
}

void PemvoADSDK::SendTutorialComplete(const std::string& content, const std::string& contentId, bool success) {
  Log("PemvoADSDK SendTutorialComplete");
  SendEvent("pemvo_tutorial_complete",
            Dictionary::Make({{"pemvo_tutorial_complete_content", content},
                              {"pemvo_tutorial_complete_content_id", contentId},
                              {"pemvo_tutorial_complete_success", success ? "1" : "0"},
                              {"pemvo_tutorial_complete_user_id", hasPemvoID ? ADValue(PemvoID) : ADValue()}}));
}

void PemvoADSDK::SendJoinGroup(const std::string& groupId) {
  Log("PemvoADSDK SendJoinGroup");
  SendEvent("pemvo_join_group", Dictionary::Make({{"pemvo_join_group_group_id", groupId}}));
}

void PemvoADSDK::SendUnlockAchievement(const std::string& achievementId) {
  Log("PemvoADSDK SendUnlockAchievement");
  SendEvent("pemvo_unlock_achievement", Dictionary::Make({{"pemvo_unlock_achievement_achievement_id", achievementId}}));
}

void PemvoADSDK::SendAdClick(const std::string& adType) {
  Log("PemvoADSDK SendAdClick");
  SendEvent("pemvo_ad_click", Dictionary::Make({{"pemvo_ad_click_ad_type", adType}}));
}

void PemvoADSDK::SendAdImpression(const std::string& adType) {
  Log("PemvoADSDK SendAdImpression");
  SendEvent("pemvo_ad_impression", Dictionary::Make({{"pemvo_ad_impression_ad_type", adType}}));
}

void PemvoADSDK::SendEarnVirtualCurrency(const std::string& currencyName, const std::string& currency, double value) {
  Log("PemvoADSDK SendEarnVirtualCurrency");
  SendEvent("pemvo_earn_virtual_currency", Dictionary::Make({{"pemvo_earn_virtual_currency_currencyname", currencyName},
                                                             {"pemvo_earn_virtual_currency_currency", currency},
                                                             {"pemvo_earn_virtual_currency_value", value}}));
}

void PemvoADSDK::SendSpendVirtualCurrency(const std::string& content, const std::string& contentId,
                                          const std::string& contentType, double value, const std::string& itemName) {
  Log("PemvoADSDK SendSpendVirtualCurrency");
  SendEvent("pemvo_spend_virtual_currency", Dictionary::Make({{"pemvo_spend_virtual_currency_content", content},
                                                              {"pemvo_spend_virtual_currency_content_id", contentId},
                                                              {"pemvo_spend_virtual_currency_content_type", contentType},
                                                              {"pemvo_spend_virtual_currency_value", value},
                                                              {"pemvo_spend_virtual_currency_item_name", itemName}}));
}

void PemvoADSDK::TrackUninstall() {
  const std::string token = ADInfoHelper::GetDeviceToken();
  Log("PemvoADSDK TrackUninstall token(from wrapper):" + token);
  if (token.empty()) return;
  Log("PemvoADSDK TrackUninstall(from wrapper)");
  TrackUninstall(token);
}

void PemvoADSDK::TrackUninstall(const std::string& customParam) {
  Log("PemvoADSDK TrackUninstall token:" + customParam);
  PendingSendTask::Store(UNINSTALL, Dictionary::Make({{TOKEN, customParam}}));
}

void PemvoADSDK::TrackUninstallInternal(const std::string& token) {
  Log("PemvoADSDK TrackUninstallInternal token:" + token);
  ForEachSender([&token](PemvoADVendor& s) { s.TrackUninstall(token); });
}

void PemvoADSDK::ResetForTests() {
  eventSenders.clear();
  requireAndroidVersion = 0;
  requireiOSVersion = 0;
  player.reset();
  PemvoID.clear();
  hasPemvoID = false;
  StandardEventName::PlatformVersionAbove = "PLATFORM_VERSION_AND_ABOVE";
}

}  // namespace attribution
