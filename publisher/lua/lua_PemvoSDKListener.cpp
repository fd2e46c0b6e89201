// PemvoSDKListener and QorAccountManagerGuidelineCompatProxy for scripts.
#include "publisher/PemvoSDKListener.h"
#include "sdk/publisher/Tavrin.h"

#include "lua/binder/binder.h"
#include "publisher/lua/PublisherBindings.h"

namespace shell_lua {

void OpenPemvoSDKListener(lua::Binder& binder) {
  using app::PemvoSDKListener;
  using L = PemvoSDKListener;
  binder.Class<PemvoSDKListener>("PemvoSDKListener")
      .StaticProperty<[] { return PemvoSDKListener::Instance(); }>("Instance")
      .Method<&L::GetGameCharacter>("GetGameCharacter")
      .Method<&L::GetGameServer>("GetGameServer")
      .Method<&L::OnInitialized>("OnInitialized")
      .Method<&L::OnFailback>("OnFailback")
      .Method<&L::OnLoggedIn>("OnLoggedIn")
      .Method<[](L& l, pemvo::PemvoErrorPtr e, std::shared_ptr<pemvo::PemvoAlertAction> a) { l.OnError(std::move(e), std::move(a)); }>("OnError")
      .Method<[](L& l, pemvo::PemvoErrorPtr e, std::shared_ptr<pemvo::PemvoAccountManagementGuideline> g, pemvo::SessionPtr s,
                 std::optional<bool> show) { l.OnSessionInvalidated(std::move(e), std::move(g), std::move(s), show.value_or(false)); }>(
          "OnSessionInvalidated")
      .Method<&L::OnBanned>("OnBanned")
      .Method<&L::ShouldInitialize>("ShouldInitialize")
      .Method<&L::OnLaunch>("OnLaunch")
      .Method<&L::OnInstall>("OnInstall")
      .Method<&L::OnSignUp>("OnSignUp")
      .Method<&L::OnDayTwoRetension>("OnDayTwoRetension")
      // The same listener as the facade's quick-login listener (scripts start the login with it).
      .Method<[](L& l, const std::shared_ptr<pemvo::Tavrin>& t) { if (t) t->QuickLogin(&l); }>("QuickLoginWith");

  using P = app::QorAccountManagerGuidelineCompatProxy;
  binder.Class<P>("QorAccountManagerGuidelineCompatProxy")
      .Constructor<>()
      .Method<&P::GetPemvoSession>("GetPemvoSession")
      .Method<[](P& p) {
        std::vector<int32_t> out;
        for (auto t : p.GetSupportedLoginTypes()) out.push_back(static_cast<int32_t>(t));
        return out;
      }>("GetSupportedLoginTypes");
}

}  // namespace shell_lua
