#include "engine/assets/asset_kind.h"

#include "engine/text.h"

namespace eng {

const char* AssetKindName(AssetKind kind) {
  switch (kind) {
    case AssetKind::Any: return "Object";
    case AssetKind::Text: return "TextAsset";
    case AssetKind::Texture: return "Texture2D";
    case AssetKind::Sprite: return "Sprite";
    case AssetKind::SpriteAtlas: return "SpriteAtlas";
    case AssetKind::Audio: return "AudioClip";
    case AssetKind::Template: return "ObjectTemplate";
  }
  return "Object";
}

AssetKind AssetKindFromTypeName(std::string_view t) {
  if (t == "TextAsset") return AssetKind::Text;
  if (t == "Texture2D" || t == "Texture") return AssetKind::Texture;
  if (t == "Sprite") return AssetKind::Sprite;
  if (t == "SpriteAtlas") return AssetKind::SpriteAtlas;
  if (t == "AudioClip") return AssetKind::Audio;
  if (t == "ObjectTemplate" || t == "GameObject") return AssetKind::Template;
  return AssetKind::Any;
}

std::string ExtensionOf(std::string_view name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return AsciiLower(name.substr(dot + 1));
}

static bool IsImage(std::string_view ext) { return ext == "png" || ext == "jpg" || ext == "jpeg"; }

AssetKind DefaultKindForExtension(std::string_view ext) {
  if (IsImage(ext)) return AssetKind::Texture;
  if (ext == "wav") return AssetKind::Audio;
  if (ext == "spriteatlas") return AssetKind::SpriteAtlas;
  if (ext == "prefab") return AssetKind::Template;
  return AssetKind::Text;
}

bool KindAcceptsExtension(AssetKind kind, std::string_view ext) {
  switch (kind) {
    case AssetKind::Any:
    case AssetKind::Text: return true;
    case AssetKind::Texture:
    case AssetKind::Sprite: return IsImage(ext);
    case AssetKind::SpriteAtlas: return ext == "spriteatlas";
    case AssetKind::Audio: return ext == "wav";
    case AssetKind::Template: return ext == "prefab";
  }
  return false;
}

}  // namespace eng
