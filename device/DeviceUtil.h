// The scripts' facade of the device bridge: each operation forwards to the IDevice chosen when the
// instance is first read (WinDevice in the Windows desktop editor, MobileDevice_Android on every
// other platform; on the desktop the Android path reaches the stand-in activity of
// device/DesktopActivity.h). Main thread.
#pragma once

#include <memory>
#include <string>

#include "device/DeviceInteract.h"
#include "device/IDevice.h"

namespace device {

class DeviceUtil {
 public:
  static DeviceUtil* Instance();
  static IDevice* device();

  int32_t SDKGetPlatformType() { return dev().SDKGetPlatformType(); }
  std::string SDKGetVersionName() { return dev().SDKGetVersionName(); }
  void SDKInit(const std::string& otherParams) { dev().SDKInit(otherParams); }
  void SDKLogin(const std::string& otherParams) { dev().SDKLogin(otherParams); }
  void SDKLogout(const std::string& otherParams) { dev().SDKLogout(otherParams); }
  void SDKEnterGame(const std::string& otherParams);
  void SDKCreateRole(const std::string& otherParams);
  void SDKSwitchAccount(const std::string& otherParams) { dev().SDKSwitchAccount(otherParams); }
  void SDKExitGame(const std::string& otherParams) { dev().SDKExitGame(otherParams); }
  void SDKLevelUp(const std::string& otherParams) { dev().SDKLevelUp(otherParams); }
  void SDKCustomFunction(int32_t type, const std::string& otherParams) { dev().SDKCustomFunction(type, otherParams); }
  void SDKCopyToClipboard(const std::string& text) { dev().SDKCopyToClipboard(text); }
  std::string SDKGetMacAddress() { return dev().SDKGetMacAddress(); }
  eng::Bytes SDKReadConfig(const std::string& filepath) { return dev().SDKReadConfig(filepath); }
  int32_t SDKGetBoardHeight() { return dev().SDKGetBoardHeight(); }
  bool SDKGetBoardActive() { return dev().SDKGetBoardActive(); }
  void SDKAFSignUp(const std::string& uid) { dev().SDKAFSignUp(uid); }
  void SDKFSignUp(const std::string& uid) { dev().SDKFSignUp(uid); }
  void SDKGameRecord(const std::string& eventName, const std::string& jsonstr) { dev().SDKGameRecord(eventName, jsonstr); }
  bool SDKAndroidSymLow() { return dev().SDKAndroidSymLow(); }
  std::string SDKGetNotch() { return dev().SDKGetNotch(); }
  void SDKShareText(const std::string& info) { dev().SDKShareText(info); }
  int64_t GetAvailMemory() { return dev().GetAvailMemory(); }
  int64_t GetTotalMemory() { return dev().GetTotalMemory(); }
  // Stores the callback in DeviceInteract.Instance (nothing when there is none).
  void RegisterDelegate(DeviceInteract::SDK_Delegate sdk_delegate);

  // Drops the instance and its device, so the next Instance() chooses again (tests).
  static void ResetForTests();

 private:
  IDevice& dev() { return *device(); }
};

}  // namespace device
