// The kinds of assets that bundles and the resource folder hold, and how a stored file's extension
// maps onto them.
//
//   text assets     any file (".txt", ".json", ".bytes", ".lua", ".pb"...)
//   textures        ".png", ".jpg", ".jpeg"
//   sprites         the same pictures, as one sprite covering the whole texture
//   sprite atlases  ".spriteatlas": JSON naming rectangles of one texture (see sprite_atlas.h)
//   sound clips     ".wav"
//   templates       ".prefab": an object template document (engine/scene_document.h)
#pragma once

#include <string>
#include <string_view>

namespace eng {

enum class AssetKind { Any, Text, Texture, Sprite, SpriteAtlas, Audio, Template };

const char* AssetKindName(AssetKind kind);
// From a type name as scripts and callers pass it: "TextAsset", "Texture2D", "Texture", "Sprite",
// "SpriteAtlas", "AudioClip", "ObjectTemplate" / "GameObject"; anything else (and "") is Any.
AssetKind AssetKindFromTypeName(std::string_view typeName);

// The lower-cased extension of a stored name, without the dot ("" when there is none).
std::string ExtensionOf(std::string_view name);
// The kind a file of this extension loads as when no kind is asked for.
AssetKind DefaultKindForExtension(std::string_view ext);
// Whether a file of this extension can be loaded as `kind`.
bool KindAcceptsExtension(AssetKind kind, std::string_view ext);

}  // namespace eng
