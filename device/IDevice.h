// The device operations the scripts reach through DeviceUtil; one implementation per platform
// (MobileDevice_Android calls the app's Android activity by method name, WinDevice stands in for
// the desktop editor).
#pragma once

#include <cstdint>
#include <string>

#include "engine/value.h"

namespace device {

class IDevice {
 public:
  virtual ~IDevice() = default;
  virtual int32_t SDKGetPlatformType() = 0;
  virtual std::string SDKGetVersionName() = 0;
  virtual void SDKInit(const std::string& otherParams) = 0;
  virtual void SDKLogin(const std::string& otherParams) = 0;
  virtual void SDKLogout(const std::string& otherParams) = 0;
  virtual void SDKEnterGame(const std::string& otherParams) = 0;
  virtual void SDKCreateRole(const std::string& otherParams) = 0;
  virtual void SDKSwitchAccount(const std::string& otherParams) = 0;
  virtual void SDKExitGame(const std::string& otherParams) = 0;
  virtual void SDKLevelUp(const std::string& otherParams) = 0;
  virtual void SDKCustomFunction(int32_t type, const std::string& otherParams) = 0;
  virtual void SDKCopyToClipboard(const std::string& text) = 0;
  virtual std::string SDKGetMacAddress() = 0;
  virtual eng::Bytes SDKReadConfig(const std::string& filepath) = 0;
  virtual int32_t SDKGetBoardHeight() = 0;
  virtual bool SDKGetBoardActive() = 0;
  virtual void SDKAFSignUp(const std::string& uid) = 0;
  virtual void SDKFSignUp(const std::string& uid) = 0;
  virtual void SDKGameRecord(const std::string& eventName, const std::string& jsonstr) = 0;
  virtual bool SDKAndroidSymLow() = 0;
  virtual std::string SDKGetNotch() = 0;
  virtual void SDKShareText(const std::string& info) = 0;
  virtual int64_t GetAvailMemory() = 0;
  virtual int64_t GetTotalMemory() = 0;
};

}  // namespace device
