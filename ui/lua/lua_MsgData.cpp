// MsgData for scripts: MsgData.New(), its keys, MsgType, action and cancleAction.
#include "lua/binder/binder.h"
#include "ui/MsgData.h"
#include "ui/lua/UIBindings.h"

namespace shell_lua {

void OpenMsgData(lua::Binder& binder) {
  using ui::MsgData;
  binder.Class<MsgData>("MsgData")
      .Constructor<>()
      .Property<&MsgData::titleKey>("titleKey")
      .Property<&MsgData::msgKey>("msgKey")
      .Property<&MsgData::OkKey>("OkKey")
      .Property<&MsgData::ConfireKey>("ConfireKey")
      .Property<&MsgData::CancleKey>("CancleKey")
      .Property<&MsgData::MsgType>("MsgType")
      .Property<&MsgData::action>("action")
      .Property<&MsgData::cancleAction>("cancleAction");
}

}  // namespace shell_lua
