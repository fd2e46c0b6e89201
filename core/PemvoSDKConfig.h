// Static values of the publisher SDK integration, all readable and writable from the scripts: the
// game ids per platform and edition, the configuration names, copies of the remote configuration,
// account flags set by the SDK listener, and timing marks (the engine's real seconds since start).
#pragma once

#include <cstdint>
#include <string>

namespace app {

class PemvoSDKConfig {
 public:
  // Account state (the SDK listener).
  static inline bool sesionError = false;
  static inline bool Banned = false;
  static inline bool QuickLoginSuc = false;
  // From the remote configuration.
  static inline bool ADOpen = true;
  static inline std::string GameId = "58230406675";
  static inline bool ShowLoginNotice = false;
  static inline std::string LoginNotice;
  static inline std::string ForceVersion;
  static inline std::string ForceVersionNotice;
  static inline std::string ForceGoogleUrl;
  static inline std::string ForceAppleUrl;
  // The publisher's game ids: EN English, TW traditional Chinese, CN simplified Chinese.
  static inline std::string Android_EN_GH = "58230406675";
  static inline std::string Android_TW_GH = "58230506675";
  static inline std::string Android_CN_GH = "58231706675";
  static inline std::string IOS_EN_GH = "58230408695";
  static inline std::string IOS_TW_GH = "58230508695";
  static inline std::string IOS_CN_GH = "58231708695";
  // Timing marks.
  static inline float InitStartTime = 0;
  static inline float InitEndTime = 0;
  static inline float WeihuOpenDialogTime = 0;
  static inline float WeihuEndTime = 0;
  static inline float HotFixPreStartTime = 0;
  static inline float HotFixOpenDialogTime = 0;
  static inline float HotFixStartTime = 0;
  static inline float HotFixEndTime = 0;
  // The SDK loads its test configuration name instead of the production one; set by the start-up
  // component from its scene field PemvoSDK_USETESTCONF.
  static inline bool USETESTCONF = false;
  static inline std::string ConfName_Offical = "server_config";
  static inline std::string ConfName_test = "server_config_test";
  // Review build and servers.
  static inline bool openReview = false;
  static inline std::string openReviewVersion;
  static inline std::string reviewServerUrl;
  // The production login server named by the remote configuration ("https://" + host), or empty.
  static inline std::string officalServerUrl;
  // The code that unlocks the SDK's experimental event collection (a deployment setting; the
  // value the SDK in use expects).
  static inline int64_t ExperimentalUnlockCode = 7355608;

  // The configuration name the SDK loads (ConfName_test under USETESTCONF).
  static const std::string& ConfName() { return USETESTCONF ? ConfName_test : ConfName_Offical; }

  // Back to the values of a fresh process (tests).
  static void ResetForTests() {
    sesionError = Banned = QuickLoginSuc = false;
    ADOpen = true;
    GameId = "58230406675";
    ShowLoginNotice = false;
    LoginNotice.clear();
    ForceVersion.clear();
    ForceVersionNotice.clear();
    ForceGoogleUrl.clear();
    ForceAppleUrl.clear();
    Android_EN_GH = "58230406675";
    Android_TW_GH = "58230506675";
    Android_CN_GH = "58231706675";
    IOS_EN_GH = "58230408695";
    IOS_TW_GH = "58230508695";
    IOS_CN_GH = "58231708695";
    InitStartTime = InitEndTime = WeihuOpenDialogTime = WeihuEndTime = 0;
    HotFixPreStartTime = HotFixOpenDialogTime = HotFixStartTime = HotFixEndTime = 0;
    USETESTCONF = false;
    ConfName_Offical = "server_config";
    ConfName_test = "server_config_test";
    openReview = false;
    openReviewVersion.clear();
    reviewServerUrl.clear();
    officalServerUrl.clear();
    ExperimentalUnlockCode = 7355608;
  }
};

}  // namespace app
