// CustomAppsFlyerObjectScript for scripts and scene documents: a component with its four fields,
// added by name (AddComponent("CustomAppsFlyerObjectScript")) or placed in a scene.
#include "attribution/CustomAppsFlyerObjectScript.h"
#include "attribution/lua/AttributionBindings.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"

namespace shell_lua {

void OpenCustomAppsFlyerObjectScript(lua::Binder& binder) {
  using attribution::CustomAppsFlyerObjectScript;
  attribution::RegisterAttributionComponents();
  binder.Class<CustomAppsFlyerObjectScript>("CustomAppsFlyerObjectScript")
      .Base<eng::Behaviour>()
      .Property<&CustomAppsFlyerObjectScript::devKey>("devKey")
      .Property<&CustomAppsFlyerObjectScript::appID>("appID")
      .Property<&CustomAppsFlyerObjectScript::isDebug>("isDebug")
      .Property<&CustomAppsFlyerObjectScript::getConversionData>("getConversionData");
  lua::RegisterComponentType("CustomAppsFlyerObjectScript", [] { return std::make_shared<CustomAppsFlyerObjectScript>(); });
}

}  // namespace shell_lua
