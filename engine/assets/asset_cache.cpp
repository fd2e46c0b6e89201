#include "engine/assets/asset_cache.h"

#include <set>

#include "engine/assets/sprite_atlas.h"
#include "engine/media/audio_clip.h"
#include "engine/media/sprite.h"
#include "engine/media/text_asset.h"
#include "engine/media/texture2d.h"
#include "engine/scene_document.h"
#include "engine/text.h"

namespace eng::detail {
namespace {

// Never destroyed: caches owned by other statics unregister during exit.
std::set<AssetCache*>& Live() {
  static auto* live = new std::set<AssetCache*>();
  return *live;
}

// The name without folders and extension: what an asset object is called.
std::string StemOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

}  // namespace

AssetCache::AssetCache(std::string owner, Reader reader, bool lowerCaseNames)
    : owner_(std::move(owner)), reader_(std::move(reader)), lowerCaseNames_(lowerCaseNames) {
  Live().insert(this);
}

AssetCache::~AssetCache() { Live().erase(this); }

std::shared_ptr<Object> AssetCache::Load(const std::string& name, AssetKind kind, std::string* error) {
  if (kind == AssetKind::Any) kind = DefaultKindForExtension(ExtensionOf(name));
  const auto key = std::make_pair(name, kind);
  auto it = loaded_.find(key);
  if (it != loaded_.end() && it->second->IsAlive()) return it->second;
  std::string why;
  auto obj = Decode(name, kind, why);
  if (!obj) {
    if (error) *error = owner_ + ": " + name + ": " + why;
    return nullptr;
  }
  loaded_[key] = obj;
  return obj;
}

std::shared_ptr<Object> AssetCache::Decode(const std::string& name, AssetKind kind, std::string& error) {
  const std::string ext = ExtensionOf(name);
  if (!KindAcceptsExtension(kind, ext)) {
    error = std::string("a .") + ext + " file is not a " + AssetKindName(kind);
    return nullptr;
  }
  if (kind == AssetKind::Sprite) {
    // The whole picture as one sprite, over the same texture object a texture load gives.
    auto tex = std::dynamic_pointer_cast<Texture2D>(Load(name, AssetKind::Texture, &error));
    if (!tex) return nullptr;
    auto sprite = Sprite::Create(tex, Rect{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())},
                                 Vector2{0.5f, 0.5f}, 100.0f);
    if (!sprite) {
      error = "cannot make a sprite of it";
      return nullptr;
    }
    sprite->SetName(StemOf(name));
    return sprite;
  }

  auto bytes = reader_(name, error);
  if (!bytes) return nullptr;
  switch (kind) {
    case AssetKind::Any:
    case AssetKind::Text:
      return TextAsset::Create(StemOf(name), std::move(*bytes));
    case AssetKind::Texture: {
      auto tex = Texture2D::Create(0, 0);
      if (!tex || !tex->LoadImage(*bytes)) {
        error = tex ? tex->lastError() : "cannot make a texture";
        return nullptr;
      }
      tex->SetName(StemOf(name));
      return tex;
    }
    case AssetKind::Audio: {
      auto clip = AudioClip::FromWav(StemOf(name), *bytes, &error);
      return clip;
    }
    case AssetKind::Template: {
      const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      auto tmpl = ObjectTemplate::FromJson(text, owner_ + ":" + name, &error);
      if (tmpl) tmpl->SetName(StemOf(name));
      return tmpl;
    }
    case AssetKind::SpriteAtlas: {
      const size_t slash = name.rfind('/');
      const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
      std::string texError;
      auto loadTexture = [&](const std::string& rel) -> std::shared_ptr<Texture2D> {
        if (rel.empty() || rel.front() == '/' || rel.find("..") != std::string::npos || rel.find('\\') != std::string::npos) {
          texError = "texture path " + rel + " must stay in the atlas's folder";
          return nullptr;
        }
        const std::string texName = folder + (lowerCaseNames_ ? AsciiLower(rel) : rel);
        return std::dynamic_pointer_cast<Texture2D>(Load(texName, AssetKind::Texture, &texError));
      };
      const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      auto atlas = SpriteAtlas::FromJson(StemOf(name), text, loadTexture, &error);
      if (!atlas && !texError.empty()) error += " (" + texError + ")";
      return atlas;
    }
    case AssetKind::Sprite:
      break;
  }
  error = "unknown kind";
  return nullptr;
}

void AssetCache::Clear(bool killAssets) {
  auto loaded = std::move(loaded_);
  loaded_.clear();
  if (killAssets)
    for (auto& [key, obj] : loaded) Object::DestroyImmediate(obj);
}

size_t AssetCache::SweepUnused() {
  size_t dropped = 0;
  for (auto it = loaded_.begin(); it != loaded_.end();) {
    if (it->second.use_count() == 1 || !it->second->IsAlive()) {
      it = loaded_.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

size_t AssetCache::SweepAll() {
  size_t total = 0;
  for (;;) {
    size_t round = 0;
    for (auto* cache : Live()) round += cache->SweepUnused();
    if (round == 0) break;
    total += round;
  }
  return total;
}

}  // namespace eng::detail
