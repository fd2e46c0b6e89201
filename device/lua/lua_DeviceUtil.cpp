// DeviceUtil for scripts: DeviceUtil.Instance:SDKLogin("{}") and the other device operations.
#include "device/DeviceUtil.h"
#include "device/lua/DeviceBindings.h"
#include "lua/binder/binder.h"

namespace shell_lua {

void OpenDeviceUtil(lua::Binder& binder) {
  using device::DeviceUtil;
  binder.Class<DeviceUtil>("DeviceUtil")
      .StaticProperty<[] { return DeviceUtil::Instance(); }, [](DeviceUtil*) {}>("Instance")
      .Method<&DeviceUtil::SDKGetPlatformType>("SDKGetPlatformType")
      .Method<&DeviceUtil::SDKGetVersionName>("SDKGetVersionName")
      .Method<&DeviceUtil::SDKInit>("SDKInit")
      .Method<&DeviceUtil::SDKLogin>("SDKLogin")
      .Method<&DeviceUtil::SDKLogout>("SDKLogout")
      .Method<&DeviceUtil::SDKEnterGame>("SDKEnterGame")
      .Method<&DeviceUtil::SDKCreateRole>("SDKCreateRole")
      .Method<&DeviceUtil::SDKSwitchAccount>("SDKSwitchAccount")
      .Method<&DeviceUtil::SDKExitGame>("SDKExitGame")
      .Method<&DeviceUtil::SDKLevelUp>("SDKLevelUp")
      .Method<&DeviceUtil::SDKCustomFunction>("SDKCustomFunction")
      .Method<&DeviceUtil::SDKCopyToClipboard>("SDKCopyToClipboard")
      .Method<&DeviceUtil::SDKGetMacAddress>("SDKGetMacAddress")
      .Method<&DeviceUtil::SDKReadConfig>("SDKReadConfig")
      .Method<&DeviceUtil::SDKGetBoardHeight>("SDKGetBoardHeight")
      .Method<&DeviceUtil::SDKGetBoardActive>("SDKGetBoardActive")
      .Method<&DeviceUtil::SDKAFSignUp>("SDKAFSignUp")
      .Method<&DeviceUtil::SDKFSignUp>("SDKFSignUp")
      .Method<&DeviceUtil::SDKGameRecord>("SDKGameRecord")
      .Method<&DeviceUtil::SDKAndroidSymLow>("SDKAndroidSymLow")
      .Method<&DeviceUtil::SDKGetNotch>("SDKGetNotch")
      .Method<&DeviceUtil::SDKShareText>("SDKShareText")
      .Method<&DeviceUtil::GetAvailMemory>("GetAvailMemory")
      .Method<&DeviceUtil::GetTotalMemory>("GetTotalMemory")
      .Method<[](DeviceUtil& u, std::optional<device::DeviceInteract::SDK_Delegate> d) {
        u.RegisterDelegate(d ? std::move(*d) : device::DeviceInteract::SDK_Delegate());
      }>("RegisterDelegate");
}

}  // namespace shell_lua
