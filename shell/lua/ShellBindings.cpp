// The list of the shell's binding modules, in registration order.
#include "shell/lua/ShellBindings.h"

#include <exception>
#include <string>

#include "engine/log.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "lua/engine_ui/lua_engine_ui.h"
#include "ads/lua/AdsBindings.h"
#include "attribution/lua/AttributionBindings.h"
#include "content/lua/ContentBindings.h"
#include "core/lua/CoreBindings.h"
#include "device/lua/DeviceBindings.h"
#include "host/lua/HostBindings.h"
#include "net/lua/NetBindings.h"
#include "publisher/lua/PublisherBindings.h"
#include "resources/lua/ResourcesBindings.h"
#include "ui/lua/UIBindings.h"
#include "uikit/lua/UIKitBindings.h"
#include "sdk/publisher/lua/SdkPublisherBindings.h"
#include "update/lua/UpdateBindings.h"
#include "web/lua/WebBindings.h"

namespace shell_lua {

// Builds the table on the first call and returns the same one afterwards, so the reference stays
// valid while the program runs. Each entry pairs a label with the function that opens the module.
// RegisterShellBindings walks the table from top to bottom, so a module that relies on another has
// to stand below it. The label appears in the log when a module fails; some labels, such as
// "tweeners", name a group and not a single class.
const std::vector<BindingModule>& ShellBindingModules() {
  static const std::vector<BindingModule> modules = {
      {"engine extras", &lua::OpenEngineExtras},
      {"engine ui", &lua::OpenEngineUI},
      {"LuaManager", &OpenLuaManager},
      {"LuaFileManager", &OpenLuaFileManager},
      {"LuaComponent", &OpenLuaComponent},
      {"ResObject", &OpenResObject},
      {"ResouseManager", &OpenResouseManager},
      {"LoopScrollResourceManager", &OpenLoopScrollResourceManager},
      {"ResQueueItem", &OpenResQueueItem},
      {"ResDownLoadManager", &OpenResDownLoadManager},
      {"FileItem", &OpenFileItem},
      {"ResDownLoadItem", &OpenResDownLoadItem},
      {"BookResDownLoadManager", &OpenBookResDownLoadManager},
      {"BookUpdateManager", &OpenBookUpdateManager},
      {"ResUpdateManager", &OpenResUpdateManager},
      {"MoudleManager", &OpenMoudleManager},
      {"GameEvent", &OpenGameEvent},
      {"AppConfig", &OpenAppConfig},
      {"GameConfig", &OpenGameConfig},
      {"PemvoSDKConfig", &OpenPemvoSDKConfig},
      {"Util", &OpenUtil},
      {"GameHelpUtil", &OpenGameHelpUtil},
      {"DeviceInteract", &OpenDeviceInteract},
      {"DeviceUtil", &OpenDeviceUtil},
      {"PemvoNativeUtils", &OpenPemvoNativeUtils},
      {"NetPacket", &OpenNetPacket},
      {"NetTcpClient", &OpenNetTcpClient},
      {"SimpleClient", &OpenSimpleClient},
      {"NetWorkManager", &OpenNetWorkManager},
      {"NetComponent", &OpenNetComponent},
      {"WebRequestManager", &OpenWebRequestManager},
      {"AsyncImageDownload", &OpenAsyncImageDownload},
      {"NetHttpPost", &OpenNetHttpPost},
      {"HttpPost", &OpenHttpPost},
      {"YP_SMS_Verify", &OpenYP_SMS_Verify},
      {"Multiple", &OpenMultiple},
      {"MsgData", &OpenMsgData},
      {"MessageDialog", &OpenMessageDialog},
      {"SysPrompt", &OpenSysPrompt},
      {"CSUIManager", &OpenCSUIManager},
      {"LoopScrollView", &OpenLoopScrollView},
      {"centring scrollers", &OpenCenterScrollers},
      {"tweeners", &OpenTweeners},
      {"frame animations", &OpenFrameAnimations},
      {"TextureUtility", &OpenTextureUtility},
      {"layout effects", &OpenLayoutEffects},
      {"publisher SDK", &OpenPemvoSDK},
      {"Facebook SDK", &OpenFacebookSDK},
      {"PemvoSDKComponent", &OpenPemvoSDKComponent},
      {"PemvoSDKMgr", &OpenPemvoSDKMgr},
      {"PemvoSDKListener", &OpenPemvoSDKListener},
      {"AgreementSigningBehaviour", &OpenAgreementSigningBehaviour},
      {"AppRatingBehaviour", &OpenAppRatingBehaviour},
      {"EventCollection", &OpenEventCollection},
      {"PemvoPlayer", &OpenPemvoPlayer},
      {"PemvoADSDK", &OpenPemvoADSDK},
      {"PemvoADVendorFacebook", &OpenPemvoADVendorFacebook},
      {"PemvoADVendorFirebase", &OpenPemvoADVendorFirebase},
      {"PemvoADVendorAppsflyer", &OpenPemvoADVendorAppsflyer},
      {"CustomAppsFlyerObjectScript", &OpenCustomAppsFlyerObjectScript},
      {"RewardedAd", &OpenRewardedAd},
      {"GoogleAdMobController", &OpenGoogleAdMobController},
      {"GameManager", &OpenGameManager},
  };
  return modules;
}

}  // namespace shell_lua

// Fills one Lua state: it fetches the binder that belongs to the state, opens the engine's
// bindings, then calls each module in the table with that same binder. Failures are only logged,
// as nothing is returned to the caller.
void RegisterShellBindings(lua_State* L) {
  lua::Binder* binder = lua::Binder::From(L);
  // Every binding goes through the binder, so without one nothing can be registered and the state
  // is left as it came.
  if (!binder) {
    eng::Log::Error("RegisterShellBindings: the Lua state has no binder");
    return;
  }
  // Runs ahead of the table and outside the try block, so an exception from here leaves the
  // function before any shell module is opened.
  lua::OpenEngine(*binder);
  for (const auto& m : shell_lua::ShellBindingModules()) {
    // The try block sits inside the loop so that one failing module costs only its own bindings
    // and the later ones are still opened. Whatever the module registered before it threw isn't
    // rolled back here. Only exceptions derived from std::exception are caught; others end the
    // loop and reach the caller.
    try {
      m.open(*binder);
    } catch (const std::exception& e) {
      eng::Log::Error(std::string("RegisterShellBindings: ") + m.name + " failed: " + e.what());
    }
  }
}
