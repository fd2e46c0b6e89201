// A sprite atlas: named sprites cut from one texture.
//
// Stored as JSON beside its texture:
//   {
//     "texture": "common.png",                     // relative to the atlas file's folder
//     "sprites": [
//       {"name": "btn_ok", "rect": [0, 0, 64, 32],  // x, y, width, height in pixels, from the bottom left
//        "pivot": [0.5, 0.5], "border": [0, 0, 0, 0], "pixelsPerUnit": 100}   // all three optional
//     ]
//   }
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/sprite.h"
#include "engine/media/texture2d.h"
#include "engine/object.h"

namespace eng {

class SpriteAtlas : public Object {
 public:
  // Builds the atlas from its JSON; `loadTexture` resolves the "texture" path. Null with `error`
  // when the JSON is bad, the texture missing or a rectangle leaves the texture.
  static std::shared_ptr<SpriteAtlas> FromJson(std::string name, std::string_view json,
                                               const std::function<std::shared_ptr<Texture2D>(const std::string&)>& loadTexture,
                                               std::string* error);

  std::string_view TypeName() const override { return "SpriteAtlas"; }

  int spriteCount() const { return static_cast<int>(sprites_.size()); }
  // The sprite of that name (exact), or null.
  std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
  const std::vector<std::shared_ptr<Sprite>>& GetSprites() const { return sprites_; }
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }

 protected:
  SpriteAtlas() = default;
  void OnKilled() override {
    sprites_.clear();
    texture_.reset();
  }

 private:
  std::shared_ptr<Texture2D> texture_;
  std::vector<std::shared_ptr<Sprite>> sprites_;
};

}  // namespace eng
