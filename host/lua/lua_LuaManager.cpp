// LuaManager for scripts: LuaManager.Instance and the host's operations.
#include "lua/binder/binder.h"
#include "host/LuaManager.h"
#include "host/lua/HostBindings.h"

namespace shell_lua {

namespace {

// manager:GetLuaEnv() -> the global table (nil before InitLuaEnv).
int GetLuaEnv(lua_State* L) {
  lua::Box* b = lua::ToBox(L, 1);
  script::LuaManager* m = b ? lua::detail::BoxAs<script::LuaManager>(b) : nullptr;
  if (m && !lua::BoxIsDead(b) && m->GetLuaEnv()) lua_pushglobaltable(L);
  else lua_pushnil(L);
  return 1;
}

std::tuple<std::optional<eng::Bytes>, std::string> CustomLoader(std::string name) {
  auto bytes = script::LuaManager::CustomLoader(name);
  return {std::move(bytes), std::move(name)};
}

}  // namespace

void OpenLuaManager(lua::Binder& binder) {
  using script::LuaManager;
  binder.Class<LuaManager>("LuaManager")
      .Base<eng::Behaviour>()
      .StaticProperty<[] { return LuaManager::Instance(); }>("Instance")
      .Method<&LuaManager::InitLuaEnv>("InitLuaEnv")
      .RawMethod("GetLuaEnv", &GetLuaEnv)
      .Method<[](LuaManager& m, std::string_view text, std::optional<std::string> chunk) {
        return m.SafeDoString(text, chunk ? std::string_view(*chunk) : std::string_view("chunk"));
      }>("SafeDoString")
      .Method<&LuaManager::LoadScript>("LoadScript")
      .Method<&LuaManager::LoadOutsideFile>("LoadOutsideFile")
      .Method<[](LuaManager& m, std::optional<std::function<void()>> loginOk) {
        m.StartLogin(loginOk ? std::move(*loginOk) : std::function<void()>());
      }>("StartLogin")
      .Method<&LuaManager::OnLoginOk>("OnLoginOk")
      .Static<&CustomLoader>("CustomLoader");
}

}  // namespace shell_lua
