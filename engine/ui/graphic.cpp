#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"
#include "engine/ui/canvas.h"

namespace eng::ui {
namespace {
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

// ---- Graphic ----

Graphic::Graphic() { SetFrameCallbacks(0); }

void Graphic::SetColor(Color c) {
  if (c == color_) return;
  color_ = c;
  Touch();
}

RectTransform* Graphic::rectTransform() const { return gameObject() ? RectOf(*gameObject()) : nullptr; }

Canvas* Graphic::canvas() const { return gameObject() ? CanvasOf(&gameObject()->transform()) : nullptr; }

Color Graphic::tint() const {
  if (fadeDuration_ <= 0) return tintTo_;
  const double now = fadeUnscaled_ ? Time::unscaledTime() : Time::time();
  const double t = (now - fadeStart_) / fadeDuration_;
  if (t >= 1) return tintTo_;
  if (t <= 0) return tintFrom_;
  return Mix(tintFrom_, tintTo_, static_cast<float>(t));
}

bool Graphic::Animating() const {
  if (fadeDuration_ <= 0) return false;
  const double now = fadeUnscaled_ ? Time::unscaledTime() : Time::time();
  return now - fadeStart_ < fadeDuration_;
}

void Graphic::SetTint(Color c) {
  tintFrom_ = tintTo_ = c;
  fadeDuration_ = 0;
  Touch();
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
  const Color current = tint();
  if (!useRGB && !useAlpha) return;
  Color to = target;
  if (!useRGB) to = {current.r, current.g, current.b, target.a};
  if (!useAlpha) to.a = current.a;
  if (to == current && fadeDuration_ <= 0) return;
  tintFrom_ = current;
  tintTo_ = to;
  fadeUnscaled_ = ignoreTimeScale;
  fadeStart_ = ignoreTimeScale ? Time::unscaledTime() : Time::time();
  fadeDuration_ = duration > 0 ? duration : 0;
  Touch();
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  CrossFadeColor({1, 1, 1, alpha}, duration, ignoreTimeScale, true, false);
}

void Graphic::SetFlip(bool horizontal, bool vertical) {
  if (horizontal == flipH_ && vertical == flipV_) return;
  flipH_ = horizontal;
  flipV_ = vertical;
  Touch();
}

Color Graphic::DrawColor() const {
  const Color t = tint();
  return {color_.r * t.r, color_.g * t.g, color_.b * t.b, color_.a * t.a};
}

// ---- Image ----

void Image::SetSprite(std::shared_ptr<Sprite> s) {
  if (s == sprite_) return;
  sprite_ = std::move(s);
  Touch();
}
void Image::SetOverrideSprite(std::shared_ptr<Sprite> s) {
  if (s == override_) return;
  override_ = std::move(s);
  Touch();
}
void Image::SetType(ImageType t) {
  if (t == type_) return;
  type_ = t;
  Touch();
}
void Image::SetPreserveAspect(bool on) {
  if (on == preserveAspect_) return;
  preserveAspect_ = on;
  Touch();
}
void Image::SetFillCenter(bool on) {
  if (on == fillCenter_) return;
  fillCenter_ = on;
  Touch();
}
void Image::SetFillMethod(FillMethod m) {
  if (m == fillMethod_) return;
  fillMethod_ = m;
  Touch();
}
void Image::SetFillAmount(float f) {
  f = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
  if (f == fillAmount_) return;
  fillAmount_ = f;
  Touch();
}
void Image::SetFillClockwise(bool on) {
  if (on == fillClockwise_) return;
  fillClockwise_ = on;
  Touch();
}
void Image::SetFillOrigin(int o) {
  if (o == fillOrigin_) return;
  fillOrigin_ = o;
  Touch();
}
void Image::SetPixelsPerUnitMultiplier(float m) {
  m = std::max(0.01f, m);
  if (m == ppuMultiplier_) return;
  ppuMultiplier_ = m;
  Touch();
}

bool Image::hasBorder() const {
  const auto& s = overrideSprite();
  if (!s) return false;
  const Vector4 b = s->border();
  return b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0;
}

float Image::pixelsPerUnit() const {
  const auto& s = overrideSprite();
  const float spritePPU = s ? s->pixelsPerUnit() : 100.0f;
  const Canvas* c = canvas();
  const float ref = c ? c->referencePixelsPerUnit : 100.0f;
  return spritePPU / (ref > 0 ? ref : 100.0f) * ppuMultiplier_;
}

float Image::preferredWidth() const {
  const auto& s = overrideSprite();
  if (!s) return 0;
  if (type_ == ImageType::Sliced || type_ == ImageType::Tiled) return (s->border().x + s->border().z) / pixelsPerUnit();
  return s->rect().width / pixelsPerUnit();
}

float Image::preferredHeight() const {
  const auto& s = overrideSprite();
  if (!s) return 0;
  if (type_ == ImageType::Sliced || type_ == ImageType::Tiled) return (s->border().y + s->border().w) / pixelsPerUnit();
  return s->rect().height / pixelsPerUnit();
}

void Image::SetNativeSize() {
  const auto& s = overrideSprite();
  auto* rt = rectTransform();
  if (!s || !rt) return;
  const float ppu = pixelsPerUnit();
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta({s->rect().width / ppu, s->rect().height / ppu});
}

bool Image::IsRaycastLocationValid(Vector2 local) const {
  if (alphaHitTestMinimumThreshold <= 0) return true;
  if (alphaHitTestMinimumThreshold > 1) return false;
  const auto& s = overrideSprite();
  auto* rt = rectTransform();
  if (!s || !rt || !s->texture() || !s->texture()->isReadable()) return true;
  const Rect r = rt->rect();
  if (r.width <= 0 || r.height <= 0) return false;
  const float u = (local.x - r.x) / r.width, v = (local.y - r.y) / r.height;
  const Rect sr = s->rect();
  const int px = static_cast<int>(sr.x + u * sr.width), py = static_cast<int>(sr.y + v * sr.height);
  return s->texture()->GetPixel32(px, py).a / 255.0f >= alphaHitTestMinimumThreshold;
}

// ---- RawImage ----

void RawImage::SetTexture(std::shared_ptr<Texture2D> t) {
  if (t == texture_) return;
  texture_ = std::move(t);
  Touch();
}

void RawImage::SetUVRect(Rect r) {
  if (r == uvRect_) return;
  uvRect_ = r;
  Touch();
}

void RawImage::SetNativeSize() {
  auto* rt = rectTransform();
  if (!texture_ || !rt) return;
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta({texture_->width() * uvRect_.width, texture_->height() * uvRect_.height});
}

// ---- masks ----

Mask::Mask() { SetFrameCallbacks(0); }
RectMask2D::RectMask2D() { SetFrameCallbacks(0); }

}  // namespace eng::ui
