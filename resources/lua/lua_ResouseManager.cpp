// ResouseManager for scripts: bundle tables and asset loading by path and bundle key. Calls with an
// out flag (LoadAsset, LoadTextAsset) return it as a second result. ConvertSceneObject and
// ConvertAnimClip pass templates through, so that a script instantiates what it loaded:
//   local tpl = ResouseManager.ConvertSceneObject(ResouseManager.LoadTemplate("ui/Dialog", "lobby_ui"))
//   local dialog = Object.Instantiate(tpl, parent.transform)
#include "engine/assets/asset_bundle.h"
#include "engine/assets/sprite_atlas.h"
#include "engine/media/audio_clip.h"
#include "engine/media/sprite.h"
#include "engine/media/text_asset.h"
#include "engine/scene_document.h"
#include "lua/binder/binder.h"
#include "resources/lua/ResourcesBindings.h"
#include "resources/ResouseManager.h"

namespace shell_lua {

namespace {
// What scripts instantiate (Object.Instantiate): a scene object, or a template as LoadTemplate,
// LoadObject and LoadAsset give it; none for anything else.
std::shared_ptr<eng::Object> SceneObjectOrTemplate(const std::shared_ptr<eng::Object>& o) {
  if (auto go = script::ResouseManager::ConvertSceneObject(o)) return go;
  if (auto tmpl = std::dynamic_pointer_cast<eng::ObjectTemplate>(o)) return tmpl;
  return nullptr;
}
}  // namespace

void OpenResouseManager(lua::Binder& binder) {
  using script::ResouseManager;
  using Str = std::string_view;
  binder.Module("ResouseManager")
      .Overloads<static_cast<void (*)(Str, const std::string&, bool)>(&ResouseManager::AddBundle),
                 static_cast<void (*)(Str, std::shared_ptr<eng::AssetBundle>, bool)>(&ResouseManager::AddBundle)>(
          "AddBundle")
      .Function<&ResouseManager::ContainsBundle>("ContainsBundle")
      .Function<[] { return ResouseManager::GetShareObjs(); }>("GetShareObjs")
      .Function<[] { return ResouseManager::GetSceneObjs(); }>("GetSceneObjs")
      .Function<[](Str path, Str bundle) {
        bool res = false;
        auto o = ResouseManager::LoadAsset(path, bundle, res);
        return std::make_tuple(o, res);
      }>("LoadAsset")
      .Function<&ResouseManager::LoadTemplate>("LoadTemplate")
      .Function<&ResouseManager::LoadObject>("LoadObject")
      .Function<[](Str path, Str bundle) {
        bool res = false;
        auto t = ResouseManager::LoadTextAsset(path, bundle, res);
        return std::make_tuple(t, res);
      }>("LoadTextAsset")
      .Function<&ResouseManager::LoadSceneObject>("LoadSceneObject")
      .Function<&ResouseManager::LoadFromRes>("LoadFromRes")
      .Function<&ResouseManager::LoadBundle>("LoadBundle")
      .Function<&ResouseManager::LoadSpriteAtlas>("LoadSpriteAtlas")
      .Function<&ResouseManager::LoadSpriteForAtlas>("LoadSpriteForAtlas")
      .Function<&ResouseManager::LoadSpriteForBundle>("LoadSpriteForBundle")
      .Function<&ResouseManager::LoadTexture2D>("LoadTexture2D")
      .Function<&ResouseManager::LoadAudioClipFromRes>("LoadAudioClipFromRes")
      .Function<&ResouseManager::LoadUIAtlasObj>("LoadUIAtlasObj")
      .Function<&ResouseManager::ConvertAudioClip>("ConvertAudioClip")
      .Function<&ResouseManager::ConvertTexture>("ConvertTexture")
      .Function<&SceneObjectOrTemplate>("ConvertSceneObject")
      .Function<&SceneObjectOrTemplate>("ConvertAnimClip")
      .Function<&ResouseManager::Release>("Release");
}

}  // namespace shell_lua
