// PemvoADSDK for scripts: every operation of the core as a function of the PemvoADSDK table,
// its constants and its state; PemvoADVendor, the adapters' base (Initialize, SendEvent,
// TrackUninstall on any adapter). Parameters are Lua tables (attribution/lua/LuaDictionary.h).
#include "attribution/PemvoADSDK.h"
#include "attribution/StandardEventName.h"
#include "attribution/lua/AttributionBindings.h"
#include "attribution/lua/LuaDictionary.h"
#include "lua/binder/binder.h"

namespace shell_lua {

namespace {
using attribution::DictionaryPtr;
using attribution::PemvoADSDK;
using attribution::PemvoADVendor;
using attribution::PemvoPlayer;

void GeneralForPlayer(std::shared_ptr<PemvoPlayer> player) { PemvoADSDK::SendGeneralEvents(player); }
void GeneralForId(const std::string& id) { PemvoADSDK::SendGeneralEvents(id); }
void UninstallFromFile() { PemvoADSDK::TrackUninstall(); }
void UninstallToken(const std::string& token) { PemvoADSDK::TrackUninstall(token); }
}  // namespace

void OpenPemvoADSDK(lua::Binder& binder) {
  binder.Class<PemvoADVendor>("PemvoADVendor")
      .Method<&PemvoADVendor::Initialize>("Initialize")
      .Method<&PemvoADVendor::SendEvent>("SendEvent")
      .Method<&PemvoADVendor::TrackUninstall>("TrackUninstall");
  binder.Class<attribution::PemvoADSDKVersion>("PemvoADSDKVersion");

  binder.Module("PemvoADSDK")
      .Constant("TAG", std::string(PemvoADSDK::TAG))
      .Constant("UNINSTALL", std::string(PemvoADSDK::UNINSTALL))
      .Constant("TOKEN", std::string(PemvoADSDK::TOKEN))
      .Function<&PemvoADSDK::AttachVendor>("AttachVendor")
      .Function<[] { return PemvoADSDK::GetADSDKVersion(); }>("GetADSDKVersion")
      .Function<&PemvoADSDK::Initialize>("Initialize")
      .Function<&PemvoADSDK::ExposeFromAndroidVersion>("ExposeFromAndroidVersion")
      .Function<&PemvoADSDK::ExposeFromiOSVersion>("ExposeFromiOSVersion")
      .Function<&PemvoADSDK::SendEvent>("SendEvent")
      .Overloads<&GeneralForPlayer, &GeneralForId>("SendGeneralEvents")
      .Function<&PemvoADSDK::SendPurchase>("SendPurchase")
      .Function<&PemvoADSDK::SendLevelUp>("SendLevelUp")
      .Function<&PemvoADSDK::SendTutorialBegin>("SendTutorialBegin")
      .Function<&PemvoADSDK::SendTutorialComplete>("SendTutorialComplete")
      .Function<&PemvoADSDK::SendJoinGroup>("SendJoinGroup")
      .Function<&PemvoADSDK::SendUnlockAchievement>("SendUnlockAchievement")
      .Function<&PemvoADSDK::SendAdClick>("SendAdClick")
      .Function<&PemvoADSDK::SendAdImpression>("SendAdImpression")
      .Function<&PemvoADSDK::SendEarnVirtualCurrency>("SendEarnVirtualCurrency")
      .Function<&PemvoADSDK::SendSpendVirtualCurrency>("SendSpendVirtualCurrency")
      .Overloads<&UninstallFromFile, &UninstallToken>("TrackUninstall")
      .Property<[] { return PemvoADSDK::requireAndroidVersion; }>("requireAndroidVersion")
      .Property<[] { return PemvoADSDK::requireiOSVersion; }>("requireiOSVersion")
      .Property<[]() -> std::optional<std::string> {
        if (!PemvoADSDK::hasPemvoID) return std::nullopt;
        return PemvoADSDK::PemvoID;
      }>("PemvoID")
      .Property<[] { return PemvoADSDK::player; }>("player")
      .Property<[] {
        return std::vector<int32_t>(PemvoADSDK::VERSION_TO_API.begin(), PemvoADSDK::VERSION_TO_API.end());
      }>("VERSION_TO_API");

  binder.Module("StandardEventName")
      .Property<[] { return attribution::StandardEventName::PlatformVersionAbove; }>("PlatformVersionAbove");
}

}  // namespace shell_lua
