// MessageDialog and WeiHuDialog for scripts (their parts, InitDialog, the button handlers,
// Refresh), and the configuration records the maintenance notice reads: AppConfiguration,
// GameMaintenance, MaintenanceTime.
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "ui/MessageDialog.h"
#include "ui/lua/UIBindings.h"

namespace shell_lua {

void OpenMessageDialog(lua::Binder& binder) {
  using ui::MessageDialog;
  using ui::WeiHuDialog;
  binder.Class<ui::MaintenanceTime>("MaintenanceTime")
      .Constructors<[] { return ui::MaintenanceTime{}; }, [](int64_t ts, std::string text) { return ui::MaintenanceTime{ts, std::move(text)}; }>()
      .Property<&ui::MaintenanceTime::timestamp>("timestamp")
      .Property<&ui::MaintenanceTime::text>("text");
  binder.Class<ui::GameMaintenance>("GameMaintenance")
      .Constructor<>()
      .Property<&ui::GameMaintenance::state>("state")
      .Property<&ui::GameMaintenance::start>("start")
      .Property<&ui::GameMaintenance::end>("end");
  binder.Class<ui::AppConfiguration>("AppConfiguration")
      .Constructor<>()
      .Property<&ui::AppConfiguration::rawJson>("rawJson")
      .Property<&ui::AppConfiguration::gameMaintenance>("gameMaintenance");

  binder.Class<MessageDialog>("MessageDialog")
      .Base<eng::Behaviour>()
      .Property<&MessageDialog::text_title>("text_title")
      .Property<&MessageDialog::text_msg>("text_msg")
      .Property<&MessageDialog::text_ok>("text_ok")
      .Property<&MessageDialog::text_confire>("text_confire")
      .Property<&MessageDialog::text_cancle>("text_cancle")
      .Property<&MessageDialog::btn_ok>("btn_ok")
      .Property<&MessageDialog::btn_confire>("btn_confire")
      .Property<&MessageDialog::btn_cancle>("btn_cancle")
      .Property<&MessageDialog::data>("data")
      .Method<[](MessageDialog& d, ui::MsgData m) { d.InitDialog(std::move(m)); }>("InitDialog")
      .Method<[](MessageDialog& d) { d.OKBtnClick(); }>("OKBtnClick")
      .Method<[](MessageDialog& d) { d.ConfireBtnClick(); }>("ConfireBtnClick")
      .Method<[](MessageDialog& d) { d.CancleBtnClick(); }>("CancleBtnClick");
  binder.Class<WeiHuDialog>("WeiHuDialog")
      .Base<MessageDialog>()
      .Property<&WeiHuDialog::text_cdTime>("text_cdTime")
      .Property<&WeiHuDialog::conf>("conf")
      .Property<&WeiHuDialog::time>("time")
      .Property<&WeiHuDialog::mt>("mt")
      .Property<&WeiHuDialog::isWeiHu>("isWeiHu")
      .Property<&WeiHuDialog::totalSeconds>("totalSeconds")
      .Method<[](WeiHuDialog& d, const ui::AppConfiguration& c, int64_t serverTime) { d.Refresh(c, serverTime); }>("Refresh");
  lua::RegisterComponentType("MessageDialog", [] { return std::make_shared<MessageDialog>(); });
  lua::RegisterComponentType("WeiHuDialog", [] { return std::make_shared<WeiHuDialog>(); });
}

}  // namespace shell_lua
