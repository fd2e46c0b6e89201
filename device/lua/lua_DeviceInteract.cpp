// DeviceInteract for scripts: the Android side's results (a callback of code and text), the
// main-thread queue, and SdkType's codes.
#include "device/DeviceInteract.h"
#include "device/lua/DeviceBindings.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"

namespace shell_lua {

void OpenDeviceInteract(lua::Binder& binder) {
  using device::DeviceInteract;
  using device::SdkType;
  auto codes = binder.Module("SdkType");
  codes.Constant("switchAccountSuccess", static_cast<int32_t>(SdkType::switchAccountSuccess))
      .Constant("bindAccountSuccess", static_cast<int32_t>(SdkType::bindAccountSuccess))
      .Constant("loginSuccess", static_cast<int32_t>(SdkType::loginSuccess))
      .Constant("loginFail", static_cast<int32_t>(SdkType::loginFail))
      .Constant("logoutSuccess", static_cast<int32_t>(SdkType::logoutSuccess))
      .Constant("switchSuccess", static_cast<int32_t>(SdkType::switchSuccess))
      .Constant("custonFunction", static_cast<int32_t>(SdkType::custonFunction));

  binder.Class<DeviceInteract>("DeviceInteract")
      .Base<eng::Behaviour>()
      .StaticProperty<[] { return DeviceInteract::Instance(); }>("Instance")
      .Method<[](DeviceInteract& d, std::optional<DeviceInteract::SDK_Delegate> cb) {
        d.RegisterDelegate(cb ? std::move(*cb) : DeviceInteract::SDK_Delegate());
      }>("RegisterDelegate")
      .Method<[](DeviceInteract& d, std::function<void()> a) { d.RunInMainThread(std::move(a)); }>("RunInMainThread")
      .Property<&DeviceInteract::sdk_delegate>("sdk_delegate")
      .Method<&DeviceInteract::SwitchAccountSuccess>("SwitchAccountSuccess")
      .Method<&DeviceInteract::BindAccountSuccess>("BindAccountSuccess")
      .Method<&DeviceInteract::LoginSuccess>("LoginSuccess")
      .Method<&DeviceInteract::LoginFail>("LoginFail")
      .Method<&DeviceInteract::LogoutSuccess>("LogoutSuccess")
      .Method<&DeviceInteract::SwitchSuccess>("SwitchSuccess")
      .Method<&DeviceInteract::CustomFunction>("CustomFunction")
      .Method<&DeviceInteract::LowMem>("LowMem")
      .Method<&DeviceInteract::AppPause>("AppPause")
      .Method<&DeviceInteract::AppResume>("AppResume");
  lua::RegisterComponentType("DeviceInteract", [] { return std::make_shared<DeviceInteract>(); });
}

}  // namespace shell_lua
