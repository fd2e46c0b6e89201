// The one place that loads assets for the shell and the scripts: object templates, text assets,
// textures, sprites, sprite atlases and sound clips, from the engine's resource folder or from
// asset bundles. Bundles sit in two tables: those of the shared module (module 1), kept for the
// whole process, and those of the module that is open, released at every scene change.
//
// AppConfig::ResBundleMode false (development): the resource folder is tried first, bundles
// second. True: a request that names a bundle is served from bundles only. An empty bundle name
// always means the resource folder. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/sprite_atlas.h"
#include "engine/media/audio_clip.h"
#include "engine/media/sprite.h"
#include "engine/media/text_asset.h"
#include "engine/media/texture2d.h"
#include "engine/object.h"
#include "resources/ResObjectArray.h"
#include "resources/ResTemplateCache.h"

namespace script {

class ResouseManager {
 public:
  ResouseManager() = delete;

  static void AddBundle(std::string_view keyname, const std::string& url, bool share);
  static void AddBundle(std::string_view keyname, std::shared_ptr<eng::AssetBundle> bundle, bool share);
  static bool ContainsBundle(std::string_view keyname, std::string_view url, bool share);
  static ResObjectArray::Map& GetShareObjs();
  static ResObjectArray::Map& GetSceneObjs();

  // The central lookup; `res` tells whether the asset came from the resource folder.
  static std::shared_ptr<eng::Object> LoadAsset(std::string_view path, std::string_view bundle, bool& res);
  static std::shared_ptr<eng::Object> LoadTemplate(std::string_view path, std::string_view bundle);
  static std::shared_ptr<eng::Object> LoadObject(std::string_view path, std::string_view bundle);
  static std::shared_ptr<eng::TextAsset> LoadTextAsset(std::string_view path, std::string_view bundle, bool& res);
  static std::shared_ptr<eng::GameObject> LoadSceneObject(std::string_view path, std::string_view bundle);
  // The resource folder by path; an extension (anything from the first ".") is ignored.
  static std::shared_ptr<eng::Object> LoadFromRes(std::string_view path);
  // The open module's table first, then the shared one.
  static std::shared_ptr<eng::AssetBundle> LoadBundle(std::string_view bundle);
  static std::shared_ptr<eng::SpriteAtlas> LoadSpriteAtlas(std::string_view atlasName, std::string_view bundleName);
  static std::shared_ptr<eng::Sprite> LoadSpriteForAtlas(std::string_view spName, std::string_view bundleName);
  static std::shared_ptr<eng::Sprite> LoadSpriteForBundle(std::string_view name, std::string_view bundle);
  static std::shared_ptr<eng::Texture2D> LoadTexture2D(std::string_view name, std::string_view bundle);
  static std::shared_ptr<eng::AudioClip> LoadAudioClipFromRes(std::string_view path, std::string_view bundle);
  static std::shared_ptr<eng::Object> LoadUIAtlasObj(std::string_view name, std::string_view bundle);

  static std::shared_ptr<eng::AudioClip> ConvertAudioClip(const std::shared_ptr<eng::Object>& o);
  static std::shared_ptr<eng::Texture2D> ConvertTexture(const std::shared_ptr<eng::Object>& o);
  static std::shared_ptr<eng::GameObject> ConvertSceneObject(const std::shared_ptr<eng::Object>& o);
  static std::shared_ptr<eng::GameObject> ConvertAnimClip(const std::shared_ptr<eng::Object>& o);

  // After a scene change: the template cache is emptied, the open module's bundles are unloaded
  // with their assets, and every asset nothing holds any more is dropped. Shared bundles stay.
  static void Release();

  static ResTemplateCache& TemplateCache();
  // Empties both tables and the cache (tests; a fresh process starts this way).
  static void ResetForTests();
};

}  // namespace script
