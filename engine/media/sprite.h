// A sprite: a rectangle of a texture with a pivot, the unit that images draw.
#pragma once

#include <memory>
#include <string_view>

#include "engine/math.h"
#include "engine/media/texture2d.h"
#include "engine/object.h"

namespace eng {

class Sprite : public Object {
 public:
  // rect is in texture pixels (from the bottom-left); pivot is normalised to the rect ((0, 0) is
  // its bottom-left corner, (0.5, 0.5) its centre); border (left, bottom, right, top) in pixels is
  // the nine-slice border. Null with a log line when the texture is missing or the rect leaves it.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                        float pixelsPerUnit = 100.0f, Vector4 border = {});

  std::string_view TypeName() const override { return "Sprite"; }

  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  Rect rect() const { return rect_; }
  Rect textureRect() const { return rect_; }
  Vector2 normalizedPivot() const { return pivot_; }
  // The pivot in pixels, relative to the rect's bottom-left corner.
  Vector2 pivot() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  Vector4 border() const { return border_; }

 protected:
  Sprite() = default;
  void OnKilled() override { texture_.reset(); }

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_ = 100.0f;
  Vector4 border_;
};

}  // namespace eng
