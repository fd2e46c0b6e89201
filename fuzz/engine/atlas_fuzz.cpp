// Sprite atlases from arbitrary text, over a fixed 64 x 32 texture: every sprite made must lie
// inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/sprite_atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::shared_ptr<eng::Texture2D> texture = eng::Texture2D::Create(64, 32);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto atlas = eng::SpriteAtlas::FromJson(
      "fuzz", text, [](const std::string& path) { return path == "t.png" ? texture : nullptr; }, &error);
  if (!atlas) return 0;
  for (const auto& s : atlas->GetSprites()) {
    const eng::Rect r = s->rect();
    if (r.x < 0 || r.y < 0 || r.x + r.width > 64 || r.y + r.height > 32) std::abort();
    if (atlas->GetSprite(s->name()) == nullptr) std::abort();
  }
  return 0;
}
