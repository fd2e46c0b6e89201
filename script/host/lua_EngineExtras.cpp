// Engine types the scripts need beyond lua::OpenEngine:
//   PlayerPrefs        the key-value settings store (SetInt/GetInt/SetFloat/GetFloat/SetString/
//                      GetString/HasKey/DeleteKey/DeleteAll/Save)
//   TextAsset          text, bytes, dataSize
//   Texture2D, Sprite, AudioClip   sizes and names (so loaded media read as their own classes)
//   AssetBundle        LoadFromFile, GetAllAssetNames, Contains, LoadAsset(name [, typeName]), Unload
//   Collider           isTrigger; EngineEvents.RaisePointerDown / RaiseTriggerEnter /
//                      RaiseCollisionEnter / RaiseAnimationEvent
//   SceneManager       LoadScene(name), activeSceneName
#include "engine/assets/asset_bundle.h"
#include "engine/engine.h"
#include "engine/events.h"
#include "engine/media/audio_clip.h"
#include "engine/media/sprite.h"
#include "engine/media/text_asset.h"
#include "engine/media/texture2d.h"
#include "engine/settings_store.h"
#include "script/binding/binder.h"
#include "script/binding/lua_engine.h"
#include "script/host/ShellBindings.h"

namespace shell_lua {

void OpenEngineExtras(lua::Binder& binder) {
  using eng::PlayerPrefs;
  binder.Module("PlayerPrefs")
      .Function<[](std::string_view k, int32_t v) { PlayerPrefs::SetInt(k, v); }>("SetInt")
      .Function<[](std::string_view k, std::optional<int32_t> d) { return PlayerPrefs::GetInt(k, d.value_or(0)); }>("GetInt")
      .Function<[](std::string_view k, float v) { PlayerPrefs::SetFloat(k, v); }>("SetFloat")
      .Function<[](std::string_view k, std::optional<float> d) { return PlayerPrefs::GetFloat(k, d.value_or(0)); }>("GetFloat")
      .Function<[](std::string_view k, std::string_view v) { PlayerPrefs::SetString(k, v); }>("SetString")
      .Function<[](std::string_view k, std::optional<std::string> d) {
        return PlayerPrefs::GetString(k, d ? std::string_view(*d) : std::string_view());
      }>("GetString")
      .Function<[](std::string_view k) { return PlayerPrefs::HasKey(k); }>("HasKey")
      .Function<[](std::string_view k) { PlayerPrefs::DeleteKey(k); }>("DeleteKey")
      .Function<[] { PlayerPrefs::DeleteAll(); }>("DeleteAll")
      .Function<[] { return PlayerPrefs::Save(); }>("Save");

  binder.Class<eng::TextAsset>("TextAsset")
      .Static<[](std::string name, std::string_view text) { return eng::TextAsset::FromText(std::move(name), text); }>("New")
      .Property<&eng::TextAsset::text>("text")
      .Property<[](eng::TextAsset& t) { return t.bytes(); }>("bytes")
      .Property<[](eng::TextAsset& t) { return static_cast<int64_t>(t.dataSize()); }>("dataSize");

  binder.Class<eng::Texture2D>("Texture2D")
      .Static<[](int w, int h) { return eng::Texture2D::Create(w, h); }>("New")
      .Property<&eng::Texture2D::width>("width")
      .Property<&eng::Texture2D::height>("height");
  binder.Class<eng::Sprite>("Sprite").Property<&eng::Sprite::rect>("rect");
  binder.Class<eng::AudioClip>("AudioClip").Property<&eng::AudioClip::samples>("samples");

  binder.Class<eng::AssetBundle>("AssetBundle")
      .Static<[](const std::string& path) { return eng::AssetBundle::LoadFromFile(path); }>("LoadFromFile")
      .Property<[](eng::AssetBundle& b) { return b.GetAllAssetNames(); }>("assetNames")
      .Method<[](eng::AssetBundle& b) { return b.GetAllAssetNames(); }>("GetAllAssetNames")
      .Method<&eng::AssetBundle::Contains>("Contains")
      .Method<[](eng::AssetBundle& b, std::string_view name, std::optional<std::string> type) {
        return b.LoadAsset(name, type ? eng::AssetKindFromTypeName(*type) : eng::AssetKind::Any);
      }>("LoadAsset")
      .Method<[](eng::AssetBundle& b, std::optional<bool> all) { b.Unload(all.value_or(false)); }>("Unload");

  binder.Class<eng::Collider>("Collider").Base<eng::Behaviour>().Property<&eng::Collider::isTrigger>("isTrigger");
  lua::RegisterComponentType("Collider", [] { return std::make_shared<eng::Collider>(); });
  eng::RegisterEventComponents();
  binder.Module("EngineEvents")
      .Function<[](eng::GameObject& go) { return eng::RaisePointerDown(go); }>("RaisePointerDown")
      .Function<[](eng::GameObject& a, eng::GameObject& b) { eng::RaiseTriggerEnter(a, b); }>("RaiseTriggerEnter")
      .Function<[](eng::GameObject& a, eng::GameObject& b) { eng::RaiseCollisionEnter(a, b); }>("RaiseCollisionEnter")
      .Function<[](eng::GameObject& go, std::string_view fn, std::optional<eng::Value> arg) {
        return eng::RaiseAnimationEvent(go, fn, arg.value_or(eng::Value()));
      }>("RaiseAnimationEvent");

  binder.Module("SceneManager")
      .Function<[](const std::string& name) {
        if (auto* e = eng::Engine::Current()) e->scenes().LoadScene(name);
      }>("LoadScene")
      .Property<[]() -> std::string {
        auto* e = eng::Engine::Current();
        return e ? e->scenes().activeScene().name() : std::string();
      }>("activeSceneName");
}

}  // namespace shell_lua
