#include "resources/ResouseManager.h"

#include "core/AppConfig.h"
#include "content/LoadConfigFiles.h"
#include "engine/assets/resources.h"
#include "engine/log.h"
#include "engine/scene_document.h"

namespace script {
namespace {

struct Tables {
  ResObjectArray share;
  ResObjectArray scene;
  ResTemplateCache templates;
};

Tables& T() {
  static Tables t;
  return t;
}

}  // namespace

ResTemplateCache& ResouseManager::TemplateCache() { return T().templates; }

void ResouseManager::AddBundle(std::string_view keyname, const std::string& url, bool share) {
  (share ? T().share : T().scene).AddBundle(keyname, url);
}

void ResouseManager::AddBundle(std::string_view keyname, std::shared_ptr<eng::AssetBundle> bundle, bool share) {
  (share ? T().share : T().scene).AddBundle(keyname, std::move(bundle));
}

bool ResouseManager::ContainsBundle(std::string_view keyname, std::string_view, bool share) {
  return (share ? T().share : T().scene).Contains(keyname);
}

ResObjectArray::Map& ResouseManager::GetShareObjs() { return T().share.GetObjs(); }
ResObjectArray::Map& ResouseManager::GetSceneObjs() { return T().scene.GetObjs(); }

std::shared_ptr<eng::Object> ResouseManager::LoadFromRes(std::string_view path) {
  const size_t dot = path.find('.');
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  return eng::Resources::Load(path);
}

std::shared_ptr<eng::Object> ResouseManager::LoadAsset(std::string_view path, std::string_view bundle, bool& res) {
  res = true;
  if (bundle.empty()) return LoadFromRes(path);
  if (!app::AppConfig::ResBundleMode) {
    if (auto o = LoadFromRes(path)) return o;
  }
  res = false;
  if (auto o = T().scene.LoadTemplate(path, bundle)) return o;
  return T().share.LoadTemplate(path, bundle);
}

std::shared_ptr<eng::Object> ResouseManager::LoadTemplate(std::string_view path, std::string_view bundle) {
  bool res = false;
  return LoadAsset(path, bundle, res);
}

std::shared_ptr<eng::Object> ResouseManager::LoadObject(std::string_view path, std::string_view bundle) {
  bool res = false;
  return LoadAsset(path, bundle, res);
}

std::shared_ptr<eng::TextAsset> ResouseManager::LoadTextAsset(std::string_view path, std::string_view bundle, bool& res) {
  res = true;
  if (bundle.empty()) return std::dynamic_pointer_cast<eng::TextAsset>(LoadFromRes(path));
  if (!app::AppConfig::ResBundleMode) {
    if (auto t = std::dynamic_pointer_cast<eng::TextAsset>(LoadFromRes(path))) return t;
  }
  res = false;
  if (auto t = T().scene.LoadTextAsset(path, bundle)) return t;
  return T().share.LoadTextAsset(path, bundle);
}

std::shared_ptr<eng::GameObject> ResouseManager::LoadSceneObject(std::string_view path, std::string_view bundle) {
  return T().templates.LoadSceneObject(path, bundle);
}

std::shared_ptr<eng::AssetBundle> ResouseManager::LoadBundle(std::string_view bundle) {
  if (auto b = T().scene.GetBUndle(bundle)) return b;
  return T().share.GetBUndle(bundle);
}

std::shared_ptr<eng::SpriteAtlas> ResouseManager::LoadSpriteAtlas(std::string_view atlasName, std::string_view bundleName) {
  auto b = LoadBundle(bundleName);
  if (!b) return nullptr;
  return b->LoadAsset<eng::SpriteAtlas>(atlasName, eng::AssetKind::SpriteAtlas);
}

std::shared_ptr<eng::Sprite> ResouseManager::LoadSpriteForAtlas(std::string_view spName, std::string_view bundleName) {
  if (!app::AppConfig::ResBundleMode) return LoadSpriteForBundle(spName, bundleName);
  auto atlases = content::LoadConfigFiles::GetBundleSpriteAtlas(bundleName);
  if (!atlases) return nullptr;
  const size_t slash = spName.rfind('/');
  const std::string_view bare = slash == std::string_view::npos ? spName : spName.substr(slash + 1);
  for (const auto& atlasName : *atlases) {
    auto atlas = LoadSpriteAtlas(atlasName, bundleName);
    if (!atlas) continue;
    if (auto s = atlas->GetSprite(bare)) return s;
  }
  return nullptr;
}

std::shared_ptr<eng::Sprite> ResouseManager::LoadSpriteForBundle(std::string_view name, std::string_view bundle) {
  auto o = LoadObject(name, bundle);
  if (auto s = std::dynamic_pointer_cast<eng::Sprite>(o)) return s;
  if (auto t = std::dynamic_pointer_cast<eng::Texture2D>(o)) {
    auto s = eng::Sprite::Create(t, eng::Rect{0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())},
                                 eng::Vector2{0.5f, 0.5f}, 100.0f);
    if (s) s->SetName(t->name());
    return s;
  }
  return nullptr;
}

std::shared_ptr<eng::Texture2D> ResouseManager::LoadTexture2D(std::string_view name, std::string_view bundle) {
  return std::dynamic_pointer_cast<eng::Texture2D>(LoadObject(name, bundle));
}

std::shared_ptr<eng::AudioClip> ResouseManager::LoadAudioClipFromRes(std::string_view path, std::string_view bundle) {
  return std::dynamic_pointer_cast<eng::AudioClip>(LoadTemplate(path, bundle));
}

std::shared_ptr<eng::Object> ResouseManager::LoadUIAtlasObj(std::string_view name, std::string_view bundle) {
  return LoadObject(name, bundle);
}

std::shared_ptr<eng::AudioClip> ResouseManager::ConvertAudioClip(const std::shared_ptr<eng::Object>& o) {
  return std::dynamic_pointer_cast<eng::AudioClip>(o);
}
std::shared_ptr<eng::Texture2D> ResouseManager::ConvertTexture(const std::shared_ptr<eng::Object>& o) {
  return std::dynamic_pointer_cast<eng::Texture2D>(o);
}
std::shared_ptr<eng::GameObject> ResouseManager::ConvertSceneObject(const std::shared_ptr<eng::Object>& o) {
  return std::dynamic_pointer_cast<eng::GameObject>(o);
}
std::shared_ptr<eng::GameObject> ResouseManager::ConvertAnimClip(const std::shared_ptr<eng::Object>& o) {
  return std::dynamic_pointer_cast<eng::GameObject>(o);
}

void ResouseManager::Release() {
  T().templates.Release();
  T().scene.Release();
  eng::Resources::UnloadUnusedAssets();
  // Managed-memory collection is the script host's business (its per-frame housekeeping).
}

void ResouseManager::ResetForTests() {
  T().templates.Release();
  T().scene.Release();
  T().share.Release();
}

}  // namespace script
