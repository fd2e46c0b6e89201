// Pictures named in scene and template documents. A sprite is named by its path in the resource
// folder ("UI/bg" for UI/bg.png), or by an atlas path and a sprite name ("UI/common#btn_ok"); a
// texture by its path. A picture given at run time (not by a name) gets a name of its own while it
// lives, so copies of live objects keep their pictures.
//
// A resolver installed by a higher layer (the resource manager, with its bundles) is asked first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/media/sprite.h"
#include "engine/media/texture2d.h"

namespace eng::ui {

// Null (with a warning naming the document place, when a document asks) when it cannot be found.
std::shared_ptr<Sprite> FindSprite(std::string_view name);
std::shared_ptr<Texture2D> FindTexture(std::string_view name);
// The name to write for a picture: the one it was found by, or a name of its own; "" for none.
std::string SpriteName(const std::shared_ptr<Sprite>& sprite);
std::string TextureName(const std::shared_ptr<Texture2D>& texture);

using SpriteResolver = std::function<std::shared_ptr<Sprite>(std::string_view name)>;
using TextureResolver = std::function<std::shared_ptr<Texture2D>(std::string_view name)>;
void SetSpriteResolver(SpriteResolver resolver);
void SetTextureResolver(TextureResolver resolver);

}  // namespace eng::ui
