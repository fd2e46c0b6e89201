#include "engine/media/sprite.h"

#include <string>

#include "engine/log.h"

namespace eng {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
  if (IsNull(texture)) {
    Log::Error("Sprite.Create: no texture");
    return nullptr;
  }
  const bool inside = rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 &&
                      rect.xMax() <= static_cast<float>(texture->width()) &&
                      rect.yMax() <= static_cast<float>(texture->height());
  if (!inside) {
    Log::Error("Sprite.Create: rect (" + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
               std::to_string(rect.width) + ", " + std::to_string(rect.height) + ") is outside the texture '" +
               texture->name() + "' of " + std::to_string(texture->width()) + " x " +
               std::to_string(texture->height()));
    return nullptr;
  }
  if (!(pixelsPerUnit > 0)) {
    Log::Error("Sprite.Create: pixelsPerUnit must be positive");
    return nullptr;
  }
  std::shared_ptr<Sprite> s(new Sprite());
  s->SetName(texture->name());
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivot_ = pivot;
  s->pixelsPerUnit_ = pixelsPerUnit;
  s->border_ = border;
  return s;
}

}  // namespace eng
