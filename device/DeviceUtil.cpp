#include "device/DeviceUtil.h"

#include <mutex>

#include "device/DesktopActivity.h"
#include "device/MobileDevice_Android.h"
#include "device/Util.h"
#include "device/WinDevice.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/system_info.h"

namespace device {
namespace {
std::unique_ptr<DeviceUtil> gInstance;
std::unique_ptr<IDevice> gDevice;
}  // namespace

DeviceUtil* DeviceUtil::Instance() {
  if (!gInstance) {
    if (eng::Application::platform() == eng::RuntimePlatform::WindowsEditor) {
      gDevice = std::make_unique<WinDevice>();
    } else {
      DesktopActivity::InstallIfMissing();  // the desktop's Android side
      gDevice = std::make_unique<MobileDevice_Android>();
    }
    gInstance.reset(new DeviceUtil());
  }
  return gInstance.get();
}

IDevice* DeviceUtil::device() {
  Instance();
  return gDevice.get();
}

void DeviceUtil::SDKEnterGame(const std::string& otherParams) {
  eng::Log::Info("SDKEnterGame " + otherParams);
  dev().SDKEnterGame(otherParams);
}

void DeviceUtil::SDKCreateRole(const std::string& otherParams) {
  eng::Log::Info("SDKCreateRole " + otherParams);
  dev().SDKCreateRole(otherParams);
}

void DeviceUtil::RegisterDelegate(DeviceInteract::SDK_Delegate sdk_delegate) {
  if (auto di = DeviceInteract::Instance()) di->RegisterDelegate(std::move(sdk_delegate));
}

void DeviceUtil::ResetForTests() {
  gInstance.reset();
  gDevice.reset();
}

MobileDevice_Android::MobileDevice_Android()
    : currentActivity(playerClass.GetStatic<eng::android::AndroidJavaObject>("currentActivity")) {}

eng::Bytes MobileDevice_Android::SDKReadConfig(const std::string& filepath) {
  const std::string text = currentActivity.Call<std::string>("ReadConfig", filepath);
  return eng::Bytes(text.begin(), text.end());
}

void WinDevice::SDKCopyToClipboard(const std::string& text) { eng::Clipboard::SetText(text); }

std::string WinDevice::SDKGetMacAddress() { return eng::SystemInfo::deviceUniqueIdentifier(); }

eng::Bytes WinDevice::SDKReadConfig(const std::string& filepath) {
  return Util::GetFileBytes(filepath).value_or(eng::Bytes{});
}

}  // namespace device
