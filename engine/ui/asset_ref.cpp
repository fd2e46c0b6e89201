#include "engine/ui/asset_ref.h"

#include <unordered_map>

#include "engine/assets/resources.h"
#include "engine/assets/sprite_atlas.h"
#include "engine/log.h"
#include "engine/scene_document.h"

namespace eng::ui {
namespace {

struct Named {
  std::weak_ptr<Object> object;
  std::string name;
};

struct Tables {
  std::unordered_map<const Object*, Named> names;            // picture -> the name it is known by
  std::unordered_map<std::string, std::weak_ptr<Object>> live;  // "@id" -> picture
  SpriteResolver sprites;
  TextureResolver textures;
};
Tables& T() {
  static Tables t;
  return t;
}

void Remember(const std::shared_ptr<Object>& o, std::string name) {
  auto& tables = T();
  if (tables.names.size() > 4096) {
    std::erase_if(tables.names, [](const auto& kv) { return kv.second.object.expired(); });
    std::erase_if(tables.live, [](const auto& kv) { return kv.second.expired(); });
  }
  auto& n = tables.names[o.get()];
  n.object = o;
  n.name = std::move(name);
}

std::shared_ptr<Object> Live(std::string_view name) {
  auto it = T().live.find(std::string(name));
  if (it == T().live.end()) return nullptr;
  auto o = it->second.lock();
  if (!o || !o->IsAlive()) {
    T().live.erase(it);
    return nullptr;
  }
  return o;
}

std::string NameOf(const std::shared_ptr<Object>& o) {
  if (!o || !o->IsAlive()) return {};
  auto& tables = T();
  if (auto it = tables.names.find(o.get()); it != tables.names.end()) {
    if (auto known = it->second.object.lock(); known == o) return it->second.name;
    tables.names.erase(it);
  }
  std::string name = "@" + std::to_string(o->GetInstanceID());
  tables.live[name] = o;
  Remember(o, name);
  return name;
}

void Missing(const char* what, std::string_view name) {
  const std::string place = CurrentFieldPlace();
  Log::Warning((place.empty() ? std::string("UI") : place) + ": the " + what + " '" + std::string(name) +
               "' is not found; the image shows its colour only");
}

}  // namespace

void SetSpriteResolver(SpriteResolver resolver) { T().sprites = std::move(resolver); }
void SetTextureResolver(TextureResolver resolver) { T().textures = std::move(resolver); }

std::shared_ptr<Sprite> FindSprite(std::string_view name) {
  if (name.empty()) return nullptr;
  if (name.front() == '@') {
    if (auto s = std::dynamic_pointer_cast<Sprite>(Live(name))) return s;
    Missing("sprite", name);
    return nullptr;
  }
  std::shared_ptr<Sprite> s;
  if (T().sprites) s = T().sprites(name);
  if (!s) {
    const size_t hash = name.find('#');
    if (hash != std::string_view::npos) {
      if (auto atlas = Resources::Load<SpriteAtlas>(name.substr(0, hash), AssetKind::SpriteAtlas))
        s = atlas->GetSprite(name.substr(hash + 1));
    } else {
      s = Resources::Load<Sprite>(name, AssetKind::Sprite);
    }
  }
  if (!s) {
    Missing("sprite", name);
    return nullptr;
  }
  Remember(s, std::string(name));
  return s;
}

std::shared_ptr<Texture2D> FindTexture(std::string_view name) {
  if (name.empty()) return nullptr;
  if (name.front() == '@') {
    if (auto t = std::dynamic_pointer_cast<Texture2D>(Live(name))) return t;
    Missing("texture", name);
    return nullptr;
  }
  std::shared_ptr<Texture2D> t;
  if (T().textures) t = T().textures(name);
  if (!t) t = Resources::Load<Texture2D>(name, AssetKind::Texture);
  if (!t) {
    Missing("texture", name);
    return nullptr;
  }
  Remember(t, std::string(name));
  return t;
}

std::string SpriteName(const std::shared_ptr<Sprite>& sprite) { return NameOf(sprite); }
std::string TextureName(const std::shared_ptr<Texture2D>& texture) { return NameOf(texture); }

}  // namespace eng::ui
