// SysPrompt for scripts: SysPrompt.ShowSysPrompt(text), SysPrompt.HideSysPrompt(), SysPrompt.sysObj,
// and a prompt's text and destroyCounter.
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "ui/MessageDialog.h"
#include "ui/lua/UIBindings.h"

namespace shell_lua {

void OpenSysPrompt(lua::Binder& binder) {
  using ui::SysPrompt;
  binder.Class<SysPrompt>("SysPrompt")
      .Base<eng::Behaviour>()
      .Property<&SysPrompt::text>("text")
      .Property<&SysPrompt::destroyCounter>("destroyCounter")
      .StaticProperty<[]() -> std::shared_ptr<eng::GameObject> {
        auto o = SysPrompt::sysObj.lock();
        return eng::IsNull(o) ? nullptr : o;
      }>("sysObj")
      .Static<[](std::optional<std::string> text) { SysPrompt::ShowSysPrompt(text.value_or("")); }>("ShowSysPrompt")
      .Static<&SysPrompt::HideSysPrompt>("HideSysPrompt");
  lua::RegisterComponentType("SysPrompt", [] { return std::make_shared<SysPrompt>(); });
}

}  // namespace shell_lua
