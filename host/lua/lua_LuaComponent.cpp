// LuaComponent for scripts: the static lookups, the fields, LuaModule, CallLuaFunction; scripts can
// add one by name (go:AddComponent("LuaComponent")) too.
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "host/LuaComponent.h"
#include "host/lua/HostBindings.h"

namespace shell_lua {

void OpenLuaComponent(lua::Binder& binder) {
  using script::LuaComponent;
  using GoPtr = std::shared_ptr<eng::GameObject>;
  binder.Class<LuaComponent>("LuaComponent")
      .Base<eng::Behaviour>()
      .Property<&LuaComponent::m_LuaScriptFile>("m_LuaScriptFile")
      .Property<&LuaComponent::m_LuaScriptFileInner>("m_LuaScriptFileInner")
      .Property<&LuaComponent::m_LuaScriptShadow>("m_LuaScriptShadow")
      .Property<[](LuaComponent& c) { return c.LuaModule(); }>("LuaModule")
      .Method<[](LuaComponent& c, std::string_view name, std::optional<eng::ValueArray> args) {
        c.CallLuaFunction(name, args.value_or(eng::ValueArray{}));
      }>("CallLuaFunction")
      .Method<[](LuaComponent& c, std::string_view name, std::optional<eng::ValueArray> args) {
        return c.CallLuaMethod(name, args.value_or(eng::ValueArray{}));
      }>("CallLuaMethod")
      .Static<&LuaComponent::AddLuaComponent>("AddLuaComponent")
      .StaticOverloads<static_cast<std::shared_ptr<lua::LuaRef> (*)(const GoPtr&)>(&LuaComponent::GetLuaComponent),
                       static_cast<std::shared_ptr<lua::LuaRef> (*)(const GoPtr&, std::string_view)>(
                           &LuaComponent::GetLuaComponent)>("GetLuaComponent")
      .Static<&LuaComponent::GetLuaComponents>("GetLuaComponents")
      .Static<&LuaComponent::RemoveLuaComponent>("RemoveLuaComponent")
      .Static<[](std::string_view name) { return LuaComponent::NormalizeName(name); }>("NormalizeName");
  lua::RegisterComponentType("LuaComponent", [] { return std::make_shared<LuaComponent>(); });
  script::RegisterLuaComponentType();
}

}  // namespace shell_lua
