// The bundle tables behind ResouseManager for scripts: ResObjectArray (GetObjs, AddBundle,
// Contains, GetBUndle, LoadTemplate, LoadTextAsset, Release) and ResObject (Bundle, LoadTemplate,
// LoadTA, Release), the values of ResouseManager.GetShareObjs() and GetSceneObjs().
#include "engine/assets/asset_bundle.h"
#include "engine/media/text_asset.h"
#include "lua/binder/binder.h"
#include "resources/lua/ResourcesBindings.h"
#include "resources/ResObject.h"
#include "resources/ResObjectArray.h"

namespace shell_lua {

void OpenResObject(lua::Binder& binder) {
  using script::ResObject;
  using script::ResObjectArray;
  using Str = std::string_view;
  binder.Class<ResObject>("ResObject")
      .Static<[](const std::string& path) { return std::make_shared<ResObject>(path); }>("FromFile")
      .Static<[](std::shared_ptr<eng::AssetBundle> bundle) { return std::make_shared<ResObject>(std::move(bundle)); }>(
          "FromBundle")
      .ReadOnly<[](const ResObject& o) { return o.Bundle(); }>("Bundle")
      .Method<&ResObject::LoadTemplate>("LoadTemplate")
      .Method<&ResObject::LoadTA>("LoadTA")
      .Method<&ResObject::Release>("Release");

  binder.Class<ResObjectArray>("ResObjectArray")
      .Constructor<>()
      .Method<[](ResObjectArray& a) { return a.GetObjs(); }>("GetObjs")
      .Overloads<static_cast<void (ResObjectArray::*)(Str, const std::string&)>(&ResObjectArray::AddBundle),
                 static_cast<void (ResObjectArray::*)(Str, std::shared_ptr<eng::AssetBundle>)>(&ResObjectArray::AddBundle)>(
          "AddBundle")
      .Method<&ResObjectArray::Contains>("Contains")
      .Method<&ResObjectArray::GetBUndle>("GetBUndle")
      .Method<&ResObjectArray::LoadTemplate>("LoadTemplate")
      .Method<&ResObjectArray::LoadTextAsset>("LoadTextAsset")
      .Method<&ResObjectArray::Release>("Release");
}

}  // namespace shell_lua
