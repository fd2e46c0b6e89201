// The attribution core: the scripts attach one adapter per analytics service, initialise the
// core with the game id and report marketing events through it; every event goes, under the
// core's own name and parameter keys, to every attached adapter in attach order (the same
// dictionary object to each), and each adapter decides what its service receives.
//
// Besides the fixed events and free-form ones, SendGeneralEvents derives the general events from
// stored dates and counters (keys in the settings store, LocalStorage):
//  - sign-up: once ("SIGN_UP"); at most three attempts;
//  - launch: once per natural day ("pemvo_complete_registration" with method "guest", then
//    "PEMVO_LAUNCH", after the first IOptionInfoTask adapter's app-instance id when there is one);
//  - day two: the first call records the first login; "DAY2_RETENTION" once when a later call
//    falls inside the morrow window of it (DateTimeHelper::IsMorrow);
//  - OS version: once when the device's Android (iOS) version reaches the threshold the scripts
//    exposed.
//
// The clock set backwards: a launch is sent only on a later local date than the stored launch
// date. When the clock reads an earlier date than the stored one (it was set back, or the stored
// date came from a clock that ran ahead), nothing is sent and the stored date is moved back to
// now, so the launch event resumes on the next local day of the clock as it now runs: never a
// second launch for a day already sent as seen by the clock, never a launch stopped until a far
// date comes round.
//
// The uninstall token travels through the pending-task list (PendingSendTask): TrackUninstall
// stores it durably, the next Initialize hands it to every adapter once.
//
// An adapter's failure (an exception) stops the loop over the adapters at that adapter and
// reaches the caller (a script sees a Lua error). Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "attribution/Dictionary.h"
#include "attribution/LocalStorage.h"
#include "attribution/PemvoADVendor.h"
#include "attribution/PemvoPlayer.h"
#include "attribution/PendingSendTask.h"

namespace attribution {

// The marker object GetADSDKVersion returns.
struct PemvoADSDKVersion {};

class PemvoADSDK {
 public:
  static constexpr const char* TAG = "PemvoADSDK";
  static constexpr const char* UNINSTALL = "uninstall";
  static constexpr const char* TOKEN = "token";

  static constexpr const char* kSignUpKey = "pemvo.ad.sdk.primary.ad.signup";
  static constexpr const char* kSignUpTimesKey = "pemvo.ad.sdk.primary.ad.signup.times";
  static constexpr const char* kLaunchDateKey = "pemvo.ad.sdk.primary.launch.date";
  static constexpr const char* kDayTwoKey = "pemvo.ad.sdk.primary.ad.day.two.retension";
  static constexpr const char* kDayTwoTimesKey = "pemvo.ad.sdk.primary.ad.day.two.retension.times";
  static constexpr const char* kOsVersionKey = "pemvo.ad.sdk.primary.ad.os.version.above";
  static constexpr const char* kOsVersionTimesKey = "pemvo.ad.sdk.primary.ad.os.version.above.times";

  // Android API level of each Android major version (index 5 holds 20).
  static constexpr std::array<int32_t, 12> VERSION_TO_API = {0, 0, 7, 11, 14, 20, 23, 24, 26, 28, 29, 30};

  static inline std::vector<std::shared_ptr<PemvoADVendor>> eventSenders;
  static inline int32_t requireAndroidVersion = 0;
  static inline int32_t requireiOSVersion = 0;
  static inline std::shared_ptr<PemvoPlayer> player;
  static inline std::string PemvoID;
  static inline bool hasPemvoID = false;  // PemvoID was set (none before the first SendGeneralEvents)
  static inline LocalStorage profile;
  static inline PendingSendTask pendingSendTask;
  static inline PemvoADSDKVersion version;

  static void AttachVendor(std::shared_ptr<PemvoADVendor> eventSender);
  static const PemvoADSDKVersion& GetADSDKVersion() { return version; }
  static void Initialize(const std::string& gameId);
  static void ExposeFromAndroidVersion(int32_t version);
  static void ExposeFromiOSVersion(int32_t version);

  static void SendEvent(const std::string& name, const DictionaryPtr& customParams);
  static void SendGeneralEvents(const std::shared_ptr<PemvoPlayer>& player);
  static void SendGeneralEvents(const std::string& pemvoID);

  static void SendPurchase(float purchaseAmount, const std::string& currency, const DictionaryPtr& parameters);
  static void SendLevelUp(const std::string& character, int64_t level);
  static void SendTutorialBegin();
  static void SendTutorialComplete(const std::string& content, const std::string& contentId, bool success);
  static void SendJoinGroup(const std::string& groupId);
  static void SendUnlockAchievement(const std::string& achievementId);
  static void SendAdClick(const std::string& adType);
  static void SendAdImpression(const std::string& adType);
  static void SendEarnVirtualCurrency(const std::string& currencyName, const std::string& currency, double value);
  static void SendSpendVirtualCurrency(const std::string& content, const std::string& contentId,
                                       const std::string& contentType, double value, const std::string& itemName);

  // The device token of ADInfoHelper, when there is one.
  static void TrackUninstall();
  // Stores the token as a pending "uninstall" task for the next Initialize.
  static void TrackUninstall(const std::string& customParam);

  static bool IsAndroidOSVersionAbove();
  static bool IsIOSOSVersionAbove();

  // Back to a fresh process's state (tests).
  static void ResetForTests();

 private:
  static void SendCompleteRegistration(const std::string& method);
  static void TrackUninstallInternal(const std::string& token);
  static DictionaryPtr UserParams();
  static void AddCharIdIfNeed(Dictionary& trackedParams);
  template <class Op>
  static void TryNotifyEvent(const char* flagKey, const char* timesKey, Op operation);
  static void SignUpStep();
  static void LaunchStep();
  static void DayTwoStep();
  static void OsVersionStep();
};

}  // namespace attribution
