// The desktop editor's stand-in for the device: fixed answers, the clipboard, the safe file read.
#pragma once

#include "device/IDevice.h"

namespace device {

class WinDevice final : public IDevice {
 public:
  int32_t SDKGetPlatformType() override { return 1; }
  std::string SDKGetVersionName() override { return {}; }
  void SDKInit(const std::string&) override {}
  void SDKLogin(const std::string&) override {}
  void SDKLogout(const std::string&) override {}
  void SDKEnterGame(const std::string&) override {}
  void SDKCreateRole(const std::string&) override {}
  void SDKSwitchAccount(const std::string&) override {}
  void SDKExitGame(const std::string&) override {}
  void SDKLevelUp(const std::string&) override {}
  void SDKCustomFunction(int32_t, const std::string&) override {}
  void SDKCopyToClipboard(const std::string& text) override;
  std::string SDKGetMacAddress() override;
  eng::Bytes SDKReadConfig(const std::string& filepath) override;
  int32_t SDKGetBoardHeight() override { return 0; }
  bool SDKGetBoardActive() override { return true; }
  void SDKAFSignUp(const std::string&) override {}
  void SDKFSignUp(const std::string&) override {}
  void SDKGameRecord(const std::string&, const std::string&) override {}
  bool SDKAndroidSymLow() override { return false; }
  std::string SDKGetNotch() override { return {}; }
  void SDKShareText(const std::string&) override {}
  int64_t GetAvailMemory() override { return 4000; }
  int64_t GetTotalMemory() override { return 4000; }
};

}  // namespace device
