// The device on Android: every operation is a method of the current activity, called by name
// through the engine's Android bridge (engine/android). The activity is taken once, from the
// engine's player class's static field "currentActivity", when the device is created.
#pragma once

#include "device/IDevice.h"
#include "engine/android/android_bridge.h"

namespace device {

class MobileDevice_Android final : public IDevice {
 public:
  MobileDevice_Android();

  int32_t SDKGetPlatformType() override { return currentActivity.Call<int32_t>("SDK_GetPlatformType"); }
  std::string SDKGetVersionName() override { return currentActivity.Call<std::string>("SDK_GetVersionName"); }
  void SDKInit(const std::string& p) override { currentActivity.Call("SDK_Init", p); }
  void SDKLogin(const std::string& p) override { currentActivity.Call("SDK_Login", p); }
  void SDKLogout(const std::string& p) override { currentActivity.Call("SDK_Logout", p); }
  void SDKEnterGame(const std::string& p) override { currentActivity.Call("SDK_EnterGame", p); }
  void SDKCreateRole(const std::string& p) override { currentActivity.Call("SDK_CreateRole", p); }
  void SDKSwitchAccount(const std::string& p) override { currentActivity.Call("SDK_SwitchAccount", p); }
  void SDKExitGame(const std::string& p) override { currentActivity.Call("SDK_ExitGame", p); }
  void SDKLevelUp(const std::string& p) override { currentActivity.Call("SDK_LevelUp", p); }
  void SDKCustomFunction(int32_t type, const std::string& p) override {
    currentActivity.Call("SDK_CustomFunction", type, p);
  }
  void SDKCopyToClipboard(const std::string& text) override { currentActivity.Call("SDK_CopyToClipboard", text); }
  std::string SDKGetMacAddress() override { return currentActivity.Call<std::string>("SDK_GetMacAddress"); }
  eng::Bytes SDKReadConfig(const std::string& filepath) override;
  int32_t SDKGetBoardHeight() override { return currentActivity.Call<int32_t>("SDK_GetBoardHeight"); }
  bool SDKGetBoardActive() override { return currentActivity.Call<bool>("SDK_GetBoardActive"); }
  void SDKAFSignUp(const std::string& uid) override { currentActivity.Call("AppFlyerSignUp", uid); }
  void SDKFSignUp(const std::string& uid) override { currentActivity.Call("FireBaseSignUp", uid); }
  void SDKGameRecord(const std::string& eventName, const std::string& jsonstr) override {
    currentActivity.Call("FireBaseGameEvent", eventName, jsonstr);
  }
  bool SDKAndroidSymLow() override { return currentActivity.Call<bool>("SDKAndroidSymLow"); }
  std::string SDKGetNotch() override { return currentActivity.Call<std::string>("SDKGetNotch"); }
  void SDKShareText(const std::string& info) override { currentActivity.Call("SDK_NativeShare", info); }
  int64_t GetAvailMemory() override { return currentActivity.Call<int64_t>("getAvailMemory"); }
  int64_t GetTotalMemory() override { return currentActivity.Call<int64_t>("getTotalMemory"); }

  eng::android::AndroidJavaClass playerClass{eng::android::kPlayerClass};
  eng::android::AndroidJavaObject currentActivity;
};

}  // namespace device
