#include "engine/ui/renderer.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/log.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/screen.h"
#include "engine/ui/screen_effect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tree.h"

namespace eng::ui {
namespace {

constexpr float kPi = 3.14159265358979f;

cairo_matrix_t ToCairo(const Affine2D& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.tx, m.ty);
  return c;
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A surface that the renderer owns (released with cairo_surface_destroy).
struct SurfaceRef {
  cairo_surface_t* s = nullptr;
  SurfaceRef() = default;
  explicit SurfaceRef(cairo_surface_t* surf) : s(surf) {}
  SurfaceRef(SurfaceRef&& o) noexcept : s(o.s) { o.s = nullptr; }
  SurfaceRef& operator=(SurfaceRef&& o) noexcept {
    if (this != &o) {
      reset();
      s = o.s;
      o.s = nullptr;
    }
    return *this;
  }
  SurfaceRef(const SurfaceRef&) = delete;
  SurfaceRef& operator=(const SurfaceRef&) = delete;
  ~SurfaceRef() { reset(); }
  void reset() {
    if (s) cairo_surface_destroy(s);
    s = nullptr;
  }
};

// A rectangle of a texture as a premultiplied ARGB32 surface (rows from the top).
cairo_surface_t* SurfaceFromTexture(const Texture2D& tex, Rect region) {
  const int x0 = std::clamp(static_cast<int>(std::lround(region.x)), 0, tex.width());
  const int y0 = std::clamp(static_cast<int>(std::lround(region.y)), 0, tex.height());
  const int w = std::clamp(static_cast<int>(std::lround(region.width)), 0, tex.width() - x0);
  const int h = std::clamp(static_cast<int>(std::lround(region.height)), 0, tex.height() - y0);
  if (w <= 0 || h <= 0) return nullptr;
  const auto pixels = tex.pixels();
  if (pixels.empty()) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int row = 0; row < h; ++row) {
    // Texture rows go up from the bottom; surface rows go down from the top.
    const int ty = y0 + (h - 1 - row);
    const Color32* src = pixels.data() + static_cast<size_t>(ty) * static_cast<size_t>(tex.width()) + x0;
    auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row) * static_cast<size_t>(stride));
    for (int x = 0; x < w; ++x) {
      const Color32 c = src[x];
      const uint32_t a = c.a;
      const uint32_t r = (c.r * a + 127) / 255, g = (c.g * a + 127) / 255, b = (c.b * a + 127) / 255;
      dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

cairo_surface_t* TintedCopy(cairo_surface_t* src, Color tint) {
  const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(src);
  cairo_surface_flush(s);
  const int ss = cairo_image_surface_get_stride(src), ds = cairo_image_surface_get_stride(s);
  const uint8_t* sd = cairo_image_surface_get_data(src);
  uint8_t* dd = cairo_image_surface_get_data(s);
  const uint32_t tr = Byte(tint.r), tg = Byte(tint.g), tb = Byte(tint.b);
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(sd + static_cast<size_t>(y) * static_cast<size_t>(ss));
    auto* out = reinterpret_cast<uint32_t*>(dd + static_cast<size_t>(y) * static_cast<size_t>(ds));
    for (int x = 0; x < w; ++x) {
      const uint32_t p = in[x];
      const uint32_t r = (((p >> 16) & 0xff) * tr + 127) / 255, g = (((p >> 8) & 0xff) * tg + 127) / 255,
                     b = ((p & 0xff) * tb + 127) / 255;
      out[x] = (p & 0xff000000u) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// ---- the display list ----

enum class Kind : uint8_t { Solid, Simple, Sliced, Tiled, Filled, Raw, Text };

struct DrawItem {
  const Graphic* graphic = nullptr;
  int64_t graphicId = 0;
  uint64_t version = 0;
  Kind kind = Kind::Solid;
  Affine2D m;  // the element's space to the frame's pixels (y down)
  Rect rect;
  Color color;
  bool clipped = false;
  Rect clip;    // frame pixels
  Rect bounds;  // frame pixels, clip applied
  int64_t contentId = 0;
  uint64_t contentVersion = 0;

  bool Same(const DrawItem& o) const {
    return graphicId == o.graphicId && version == o.version && kind == o.kind && m == o.m && rect == o.rect &&
           color == o.color && clipped == o.clipped && (!clipped || clip == o.clip) && contentId == o.contentId &&
           contentVersion == o.contentVersion;
  }
};

Rect Expand(Rect r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// Borders of a sliced image in the element's units, shrunk to fit a small rectangle.
Vector4 AdjustedBorders(Vector4 border, Rect r) {
  Vector4 b = border;
  const float w = b.x + b.z, h = b.y + b.w;
  if (w > r.width && w > 0) {
    const float s = r.width / w;
    b.x *= s;
    b.z *= s;
  }
  if (h > r.height && h > 0) {
    const float s = r.height / h;
    b.y *= s;
    b.w *= s;
  }
  return b;
}

Rect PreserveAspect(Rect r, Vector2 spriteSize, Vector2 pivot) {
  if (spriteSize.x <= 0 || spriteSize.y <= 0 || r.width <= 0 || r.height <= 0) return r;
  const float spriteRatio = spriteSize.x / spriteSize.y, rectRatio = r.width / r.height;
  if (spriteRatio > rectRatio) {
    const float h = r.width / spriteRatio;
    return {r.x, r.y + (r.height - h) * pivot.y, r.width, h};
  }
  const float w = r.height * spriteRatio;
  return {r.x + (r.width - w) * pivot.x, r.y, w, r.height};
}

// The pie of a radial fill, as a polygon in the unit square (y up).
void RadialPath(cairo_t* cr, const Image& img, Rect d) {
  const float amount = img.fillAmount();
  const bool cw = img.fillClockwise();
  float cx = 0.5f, cy = 0.5f, start = 0, sweep = 0;
  const int o = img.fillOrigin();
  switch (img.fillMethod()) {
    case FillMethod::Radial90: {
      static constexpr float cxs[4] = {0, 0, 1, 1}, cys[4] = {0, 1, 1, 0};
      static constexpr float startsCw[4] = {90, 0, -90, 180};
      const int k = ((o % 4) + 4) % 4;
      cx = cxs[k];
      cy = cys[k];
      sweep = 90 * amount;
      start = cw ? startsCw[k] : startsCw[k] - 90;
      break;
    }
    case FillMethod::Radial180: {
      static constexpr float cxs[4] = {0.5f, 0, 0.5f, 1}, cys[4] = {0, 0.5f, 1, 0.5f};
      static constexpr float startsCw[4] = {180, 90, 0, -90};
      const int k = ((o % 4) + 4) % 4;
      cx = cxs[k];
      cy = cys[k];
      sweep = 180 * amount;
      start = cw ? startsCw[k] : startsCw[k] - 180;
      break;
    }
    default: {
      static constexpr float startsCw[4] = {-90, 0, 90, 180};
      const int k = ((o % 4) + 4) % 4;
      sweep = 360 * amount;
      start = startsCw[k];
      break;
    }
  }
  auto to = [&](float u, float v) { cairo_line_to(cr, d.x + u * d.width, d.y + v * d.height); };
  cairo_move_to(cr, d.x + cx * d.width, d.y + cy * d.height);
  const int steps = std::max(2, static_cast<int>(std::ceil(sweep / 5.0f)));
  const float dir = cw ? -1.0f : 1.0f;
  // Counter-clockwise pies of the 90/180 kinds start at the far end and run back.
  const bool radialPartial = img.fillMethod() != FillMethod::Radial360 && !cw;
  for (int i = 0; i <= steps; ++i) {
    const float t = sweep * static_cast<float>(i) / static_cast<float>(steps);
    const float a = (radialPartial ? start + t : start + dir * t) * kPi / 180.0f;
    to(cx + std::cos(a) * 2.0f, cy + std::sin(a) * 2.0f);
  }
  cairo_close_path(cr);
}

}  // namespace

struct UIRenderer::Impl {
  SurfaceRef frame;
  // What the screen effects made of the frame (engine/ui/screen_effect.h); shown while `effected`.
  SurfaceRef output, scratch;
  bool effected = false;
  cairo_surface_t* shown() const { return effected ? output.s : frame.s; }
  int w = 0, h = 0;
  bool invalid = true;
  std::vector<DrawItem> last, next;
  std::vector<UIElement> elements;
  int64_t frameNo = 0;

  struct Source {
    std::weak_ptr<Object> owner;
    int64_t ownerId = 0;
    uint64_t version = 0;
    SurfaceRef surface;
    int64_t lastUse = 0;
  };
  std::unordered_map<const Object*, Source> sources;  // sprites and textures

  struct DerivedKey {
    int64_t srcId;
    uint64_t srcVersion;
    int kind;  // 0 tint, 1 scaled simple, 2 scaled sliced
    int w, h;
    uint32_t rgb;
    int b[4];
    bool fillCenter;
    friend bool operator==(const DerivedKey&, const DerivedKey&) = default;
  };
  struct DerivedHash {
    size_t operator()(const DerivedKey& k) const {
      size_t x = std::hash<int64_t>()(k.srcId) ^ (k.srcVersion * 0x9e3779b97f4a7c15ull);
      x ^= (static_cast<size_t>(k.kind) << 1) ^ (static_cast<size_t>(k.w) << 8) ^ (static_cast<size_t>(k.h) << 24) ^
           (static_cast<size_t>(k.rgb) << 20);
      for (int v : k.b) x = x * 31 + static_cast<size_t>(v);
      return x;
    }
  };
  struct Derived {
    SurfaceRef surface;
    int64_t lastUse = 0;
    int requests = 0;
  };
  std::unordered_map<DerivedKey, Derived, DerivedHash> derived;
  bool warnedUnreadable = false;
  Color lastClear = Color::clear();

  // The active screen effects, one after the other, from the frame into `output`. While any is
  // active every frame counts as changed in full; the frame after the last one goes shows the
  // plain frame in full again.
  void ApplyScreenEffects(RenderStats& stats) {
    const auto effects = ActiveScreenEffects();
    const bool was = effected;
    effected = !effects.empty() && frame.s;
    if (!effected) {
      if (was) {
        stats.changed = true;
        stats.damage = {PixelRect{0, 0, w, h}};
      }
      return;
    }
    auto fit = [&](SurfaceRef& s) {
      if (!s.s || cairo_image_surface_get_width(s.s) != w || cairo_image_surface_get_height(s.s) != h)
        s = SurfaceRef(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    };
    fit(output);
    if (effects.size() > 1) fit(scratch);
    auto view = [](cairo_surface_t* s) {
      cairo_surface_flush(s);
      return MutableScreenImage{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                                cairo_image_surface_get_stride(s)};
    };
    // Turn about between the two surfaces so that the last effect writes `output`.
    cairo_surface_t* src = frame.s;
    cairo_surface_t* dst = effects.size() % 2 == 1 ? output.s : scratch.s;
    for (ScreenEffect* e : effects) {
      e->RenderImage(view(src), view(dst));
      cairo_surface_mark_dirty(dst);
      src = dst;
      dst = dst == output.s ? scratch.s : output.s;
    }
    stats.changed = true;
    stats.damage = {PixelRect{0, 0, w, h}};
  }

  // ---- sources ----

  cairo_surface_t* SpriteSurface(const Sprite& sp) {
    const auto& tex = sp.texture();
    if (!tex) return nullptr;
    auto& e = sources[&sp];
    if (e.surface.s && e.ownerId == sp.GetInstanceID() && !e.owner.expired() && e.version == tex->applyCount()) {
      e.lastUse = frameNo;
      return e.surface.s;
    }
    e.owner = std::const_pointer_cast<Object>(sp.shared_from_this());
    e.ownerId = sp.GetInstanceID();
    e.version = tex->applyCount();
    e.surface = SurfaceRef(SurfaceFromTexture(*tex, sp.rect()));
    e.lastUse = frameNo;
    if (!e.surface.s && !tex->isReadable() && !warnedUnreadable) {
      warnedUnreadable = true;
      Log::Warning("UI renderer: the texture of sprite '" + sp.name() + "' has no readable pixels; it is drawn as a plain colour");
    }
    return e.surface.s;
  }

  cairo_surface_t* TextureSurface(const Texture2D& tex) {
    auto& e = sources[&tex];
    if (e.surface.s && e.ownerId == tex.GetInstanceID() && !e.owner.expired() && e.version == tex.applyCount()) {
      e.lastUse = frameNo;
      return e.surface.s;
    }
    e.owner = std::const_pointer_cast<Object>(tex.shared_from_this());
    e.ownerId = tex.GetInstanceID();
    e.version = tex.applyCount();
    e.surface = SurfaceRef(SurfaceFromTexture(tex, {0, 0, static_cast<float>(tex.width()), static_cast<float>(tex.height())}));
    e.lastUse = frameNo;
    return e.surface.s;
  }

  cairo_surface_t* Tinted(cairo_surface_t* src, int64_t srcId, uint64_t srcVersion, Color c) {
    const uint32_t rgb = (uint32_t{Byte(c.r)} << 16) | (uint32_t{Byte(c.g)} << 8) | Byte(c.b);
    if (rgb == 0xffffff) return src;
    DerivedKey k{srcId, srcVersion, 0, 0, 0, rgb, {0, 0, 0, 0}, false};
    auto& d = derived[k];
    d.lastUse = frameNo;
    if (!d.surface.s) d.surface = SurfaceRef(TintedCopy(src, c));
    return d.surface.s;
  }

  void Sweep() {
    // Surfaces unused for a while go (a second of frames at 60 fps).
    constexpr int64_t kKeep = 120;
    for (auto it = sources.begin(); it != sources.end();)
      it = (frameNo - it->second.lastUse > kKeep || it->second.owner.expired()) ? sources.erase(it) : std::next(it);
    for (auto it = derived.begin(); it != derived.end();)
      it = frameNo - it->second.lastUse > kKeep ? derived.erase(it) : std::next(it);
  }

  // ---- building the display list ----

  void Build() {
    next.clear();
    CollectElements(elements);
    const Affine2D flip{1, 0, 0, -1, 0, static_cast<float>(h)};
    for (const UIElement& e : elements) {
      if (!e.drawn) continue;
      DrawItem it;
      it.graphic = e.graphic;
      it.graphicId = e.graphic->GetInstanceID();
      it.version = e.graphic->version();
      it.m = flip * e.world;
      if (e.graphic->flipHorizontal() || e.graphic->flipVertical()) {
        // Mirror about the rectangle's centre: x' = 2 cx - x, y' = 2 cy - y.
        const float cx = e.rect.x + e.rect.width / 2, cy = e.rect.y + e.rect.height / 2;
        const bool h = e.graphic->flipHorizontal(), v = e.graphic->flipVertical();
        it.m = it.m * Affine2D{h ? -1.0f : 1.0f, 0, 0, v ? -1.0f : 1.0f, h ? 2 * cx : 0, v ? 2 * cy : 0};
      }
      it.rect = e.rect;
      it.color = e.graphic->DrawColor();
      it.color.a *= e.alpha;
      if (!(it.color.a > 0.001f) || IsEmpty(e.rect)) continue;
      Rect local = e.rect;
      const Graphic::Kind kind = e.graphic->kind();
      if (kind == Graphic::Kind::Image) {
        auto* img = static_cast<const Image*>(e.graphic);
        const auto& sp = img->overrideSprite();
        if (!sp || !sp->texture()) {
          it.kind = Kind::Solid;
          if (img->type() == ImageType::Filled) it.kind = Kind::Filled;
        } else {
          it.contentId = sp->GetInstanceID();
          it.contentVersion = sp->texture()->applyCount();
          switch (img->type()) {
            case ImageType::Simple: it.kind = Kind::Simple; break;
            case ImageType::Sliced: it.kind = img->hasBorder() ? Kind::Sliced : Kind::Simple; break;
            case ImageType::Tiled: it.kind = Kind::Tiled; break;
            case ImageType::Filled: it.kind = Kind::Filled; break;
          }
        }
        if (it.kind == Kind::Filled && img->fillAmount() <= 0) continue;
      } else if (kind == Graphic::Kind::RawImage) {
        auto* raw = static_cast<const RawImage*>(e.graphic);
        if (raw->texture()) {
          it.kind = Kind::Raw;
          it.contentId = raw->texture()->GetInstanceID();
          it.contentVersion = raw->texture()->applyCount();
        } else {
          it.kind = Kind::Solid;
        }
      } else if (kind == Graphic::Kind::Text) {
        auto* text = static_cast<const Text*>(e.graphic);
        if (text->text().empty()) continue;
        it.kind = Kind::Text;
        const TextLayout& L = text->LayoutForRect();
        const float textW = std::max(e.rect.width, L.width()), textH = std::max(e.rect.height, L.height());
        const float halign = (static_cast<int>(text->alignment()) % 3) * 0.5f;
        const float valign = (static_cast<int>(text->alignment()) / 3) * 0.5f;
        local = {e.rect.x - (textW - e.rect.width) * halign, e.rect.yMax() - textH + (textH - e.rect.height) * valign,
                 textW, textH};
        local = Expand(local, static_cast<float>(text->fontSize()) * 0.3f + 1);
      } else {
        // A graphic kind this renderer does not know draws nothing.
        continue;
      }
      it.bounds = Expand(TransformBounds(it.m, local), 1);
      if (e.clipped) {
        it.clipped = true;
        it.clip = {e.clip.x, static_cast<float>(h) - e.clip.yMax(), e.clip.width, e.clip.height};
        it.bounds = Intersect(it.bounds, it.clip);
        if (IsEmpty(it.bounds)) continue;
      }
      next.push_back(it);
    }
  }

  // ---- drawing ----

  void PaintSurface(cairo_t* cr, cairo_surface_t* s, Rect src, Rect dest, float alpha) {
    // src in surface pixels (y down), dest in the element's space (y up).
    if (dest.width <= 0 || dest.height <= 0 || src.width <= 0 || src.height <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dest.x, dest.y, dest.width, dest.height);
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_matrix_t pm;
    const float sx = src.width / dest.width, sy = src.height / dest.height;
    cairo_matrix_init(&pm, sx, 0, 0, -sy, src.x - dest.x * sx, src.y + dest.yMax() * sy);
    cairo_pattern_set_matrix(p, &pm);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, p);
    if (alpha >= 0.999f) cairo_paint(cr);
    else cairo_paint_with_alpha(cr, alpha);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
  }

  void PaintSliced(cairo_t* cr, cairo_surface_t* s, const Image& img, Rect d, float alpha) {
    const auto& sp = img.overrideSprite();
    const float ppu = img.pixelsPerUnit();
    const Vector4 bp = sp->border();  // pixels: left, bottom, right, top
    const Vector4 b = AdjustedBorders({bp.x / ppu, bp.y / ppu, bp.z / ppu, bp.w / ppu}, d);
    const float sw = static_cast<float>(cairo_image_surface_get_width(s)), sh = static_cast<float>(cairo_image_surface_get_height(s));
    const float dx[4] = {d.x, d.x + b.x, d.xMax() - b.z, d.xMax()};
    const float dy[4] = {d.yMax(), d.yMax() - b.w, d.y + b.y, d.y};  // from the top down
    const float sx[4] = {0, bp.x, sw - bp.z, sw};
    const float sy[4] = {0, bp.w, sh - bp.y, sh};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        if (row == 1 && col == 1 && !img.fillCenter()) continue;
        const Rect dest = RectFromMinMax(dx[col], dy[row + 1], dx[col + 1], dy[row]);
        const Rect src = RectFromMinMax(sx[col], sy[row], sx[col + 1], sy[row + 1]);
        PaintSurface(cr, s, src, dest, alpha);
      }
    }
  }

  // A picture drawn at the same frame size two frames running is kept scaled to that size, so
  // later frames copy it 1:1.
  bool PaintScaled(cairo_t* cr, const DrawItem& it, const Image& img, cairo_surface_t* src, Rect d) {
    if (!it.m.AxisAligned() || !(it.m.a > 0) || !(it.m.d < 0)) return false;
    const float x0 = it.m.a * d.x + it.m.tx, x1 = it.m.a * d.xMax() + it.m.tx;
    const float y0 = it.m.d * d.yMax() + it.m.ty, y1 = it.m.d * d.y + it.m.ty;
    const int px = static_cast<int>(std::lround(x0)), py = static_cast<int>(std::lround(y0));
    const int pw = static_cast<int>(std::lround(x1)) - px, ph = static_cast<int>(std::lround(y1)) - py;
    if (pw <= 0 || ph <= 0 || pw > 8192 || ph > 8192) return false;
    const Color c = it.color;
    const uint32_t rgb = (uint32_t{Byte(c.r)} << 16) | (uint32_t{Byte(c.g)} << 8) | Byte(c.b);
    DerivedKey k{it.contentId, it.contentVersion, it.kind == Kind::Sliced ? 2 : 1, pw, ph, rgb, {0, 0, 0, 0}, img.fillCenter()};
    if (it.kind == Kind::Sliced) {
      const Vector4 bp = img.overrideSprite()->border();
      const float ppu = img.pixelsPerUnit();
      k.b[0] = static_cast<int>(std::lround(bp.x / ppu * it.m.a * 8));
      k.b[1] = static_cast<int>(std::lround(bp.y / ppu * it.m.a * 8));
      k.b[2] = static_cast<int>(std::lround(bp.z / ppu * it.m.a * 8));
      k.b[3] = static_cast<int>(std::lround(bp.w / ppu * it.m.a * 8));
    }
    auto& entry = derived[k];
    entry.lastUse = frameNo;
    if (!entry.surface.s) {
      if (++entry.requests < 2) return false;
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
      cairo_t* off = cairo_create(s);
      // The element's rectangle onto the new surface, y down.
      const Affine2D place{static_cast<float>(pw) / d.width, 0, 0, -static_cast<float>(ph) / d.height,
                           -d.x * static_cast<float>(pw) / d.width, d.yMax() * static_cast<float>(ph) / d.height};
      const cairo_matrix_t pm = ToCairo(place);
      cairo_set_matrix(off, &pm);
      cairo_surface_t* tinted = Tinted(src, it.contentId, it.contentVersion, c);
      if (it.kind == Kind::Sliced) PaintSliced(off, tinted, img, d, 1);
      else PaintSurface(off, tinted, {0, 0, static_cast<float>(cairo_image_surface_get_width(tinted)),
                                      static_cast<float>(cairo_image_surface_get_height(tinted))}, d, 1);
      cairo_destroy(off);
      entry.surface = SurfaceRef(s);
    }
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, entry.surface.s, px, py);
    cairo_rectangle(cr, px, py, pw, ph);
    if (c.a >= 0.999f) {
      cairo_fill(cr);
    } else {
      cairo_save(cr);
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, c.a);
      cairo_restore(cr);
    }
    return true;
  }

  void DrawImage(cairo_t* cr, const DrawItem& it, const Image& img) {
    const auto& sp = img.overrideSprite();
    cairo_surface_t* src = sp ? SpriteSurface(*sp) : nullptr;
    Rect d = it.rect;
    if (it.kind == Kind::Solid || !src) {
      cairo_set_source_rgba(cr, it.color.r, it.color.g, it.color.b, it.color.a);
      cairo_rectangle(cr, d.x, d.y, d.width, d.height);
      cairo_fill(cr);
      return;
    }
    if (img.preserveAspect() && (it.kind == Kind::Simple || it.kind == Kind::Filled)) {
      const RectTransform* rt = img.rectTransform();
      d = PreserveAspect(d, {sp->rect().width, sp->rect().height}, rt ? rt->pivot() : Vector2{0.5f, 0.5f});
    }
    if ((it.kind == Kind::Simple || it.kind == Kind::Sliced) && PaintScaled(cr, it, img, src, d)) return;
    cairo_surface_t* tinted = Tinted(src, it.contentId, it.contentVersion, it.color);
    const Rect whole{0, 0, static_cast<float>(cairo_image_surface_get_width(src)), static_cast<float>(cairo_image_surface_get_height(src))};
    switch (it.kind) {
      case Kind::Sliced:
        PaintSliced(cr, tinted, img, d, it.color.a);
        break;
      case Kind::Tiled: {
        const float ppu = img.pixelsPerUnit();
        const float tw = whole.width / ppu, th = whole.height / ppu;
        cairo_save(cr);
        cairo_rectangle(cr, d.x, d.y, d.width, d.height);
        cairo_clip(cr);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(tinted);
        cairo_matrix_t pm;
        cairo_matrix_init(&pm, whole.width / tw, 0, 0, -whole.height / th, -d.x * whole.width / tw, d.yMax() * whole.height / th);
        cairo_pattern_set_matrix(p, &pm);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, it.color.a);
        cairo_pattern_destroy(p);
        cairo_restore(cr);
        break;
      }
      case Kind::Filled:
        cairo_save(cr);
        FillClip(cr, img, d);
        // A sprite with borders keeps its ends (a rounded bar) and is cut by the fill.
        if (img.hasBorder()) PaintSliced(cr, tinted, img, d, it.color.a);
        else PaintSurface(cr, tinted, whole, d, it.color.a);
        cairo_restore(cr);
        break;
      default:
        PaintSurface(cr, tinted, whole, d, it.color.a);
        break;
    }
  }

  void FillClip(cairo_t* cr, const Image& img, Rect d) {
    const float a = img.fillAmount();
    switch (img.fillMethod()) {
      case FillMethod::Horizontal:
        if (img.fillOrigin() == 1) cairo_rectangle(cr, d.xMax() - d.width * a, d.y, d.width * a, d.height);
        else cairo_rectangle(cr, d.x, d.y, d.width * a, d.height);
        break;
      case FillMethod::Vertical:
        if (img.fillOrigin() == 1) cairo_rectangle(cr, d.x, d.yMax() - d.height * a, d.width, d.height * a);
        else cairo_rectangle(cr, d.x, d.y, d.width, d.height * a);
        break;
      default:
        if (a >= 1) cairo_rectangle(cr, d.x, d.y, d.width, d.height);
        else RadialPath(cr, img, d);
        break;
    }
    cairo_clip(cr);
  }

  void DrawFilledSolid(cairo_t* cr, const DrawItem& it, const Image& img) {
    cairo_save(cr);
    FillClip(cr, img, it.rect);
    cairo_set_source_rgba(cr, it.color.r, it.color.g, it.color.b, it.color.a);
    cairo_rectangle(cr, it.rect.x, it.rect.y, it.rect.width, it.rect.height);
    cairo_fill(cr);
    cairo_restore(cr);
  }

  void DrawRaw(cairo_t* cr, const DrawItem& it, const RawImage& raw) {
    cairo_surface_t* src = TextureSurface(*raw.texture());
    if (!src) return;
    const float tw = static_cast<float>(raw.texture()->width()), th = static_cast<float>(raw.texture()->height());
    const Rect uv = raw.uvRect();
    const Rect srcRect{uv.x * tw, (1 - uv.y - uv.height) * th, uv.width * tw, uv.height * th};
    cairo_surface_t* tinted = Tinted(src, it.contentId, it.contentVersion, it.color);
    const Rect d = it.rect;
    if (srcRect.width == 0 || srcRect.height == 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, d.x, d.y, d.width, d.height);
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tinted);
    cairo_matrix_t pm;
    const float sx = srcRect.width / d.width, sy = srcRect.height / d.height;
    cairo_matrix_init(&pm, sx, 0, 0, -sy, srcRect.x - d.x * sx, srcRect.y + d.yMax() * sy);
    cairo_pattern_set_matrix(p, &pm);
    cairo_pattern_set_extend(p, raw.texture()->wrapMode == TextureWrapMode::Repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(p, raw.texture()->filterMode == FilterMode::Point ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, p);
    cairo_paint_with_alpha(cr, it.color.a);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
  }

  void DrawText(cairo_t* cr, const DrawItem& it, const Text& text) {
    const TextLayout& L = text.LayoutForRect();
    const Rect r = it.rect;
    const int visible = text.VisibleLineCount(L, r.height);
    if (visible <= 0) return;
    const bool truncated = visible < L.lineCount();
    const float textH = truncated ? L.LineBottom(visible - 1) : L.height();
    const float halign = (static_cast<int>(text.alignment()) % 3) * 0.5f;
    const float valign = (static_cast<int>(text.alignment()) / 3) * 0.5f;
    float ox = 0;
    if (L.params().wrapWidth <= 0) ox = (r.width - L.width()) * halign;
    const float oy = (r.height - textH) * valign;
    const Affine2D textSpace{1, 0, 0, -1, r.x + ox, r.yMax() - oy};
    const cairo_matrix_t cm = ToCairo(it.m * textSpace);
    cairo_set_matrix(cr, &cm);
    if (truncated) {
      cairo_rectangle(cr, -1e5, 0, 2e5, textH);
      cairo_clip(cr);
    }
    const bool group = L.hasColoredSpans() && it.color.a < 0.999f;
    if (group) {
      cairo_push_group(cr);
      cairo_set_source_rgba(cr, it.color.r, it.color.g, it.color.b, 1);
    } else {
      cairo_set_source_rgba(cr, it.color.r, it.color.g, it.color.b, it.color.a);
    }
    pango_cairo_show_layout(cr, L.pango());
    if (group) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, it.color.a);
    }
  }

  void Draw(cairo_t* cr, const DrawItem& it) {
    cairo_save(cr);
    if (it.clipped) {
      cairo_identity_matrix(cr);
      cairo_rectangle(cr, it.clip.x, it.clip.y, it.clip.width, it.clip.height);
      cairo_clip(cr);
    }
    const cairo_matrix_t cm = ToCairo(it.m);
    cairo_set_matrix(cr, &cm);
    switch (it.kind) {
      case Kind::Text:
        DrawText(cr, it, static_cast<const Text&>(*it.graphic));
        break;
      case Kind::Raw:
        DrawRaw(cr, it, static_cast<const RawImage&>(*it.graphic));
        break;
      case Kind::Solid:
        if (it.graphic->kind() == Graphic::Kind::Image && static_cast<const Image*>(it.graphic)->type() == ImageType::Filled) {
          DrawFilledSolid(cr, it, static_cast<const Image&>(*it.graphic));
        } else {
          cairo_set_source_rgba(cr, it.color.r, it.color.g, it.color.b, it.color.a);
          cairo_rectangle(cr, it.rect.x, it.rect.y, it.rect.width, it.rect.height);
          cairo_fill(cr);
        }
        break;
      default:
        if (it.graphic->kind() == Graphic::Kind::Image) {
          const auto& img = static_cast<const Image&>(*it.graphic);
          if (it.kind == Kind::Filled && !img.overrideSprite()) DrawFilledSolid(cr, it, img);
          else DrawImage(cr, it, img);
        }
        break;
    }
    cairo_restore(cr);
  }

};

UIRenderer::UIRenderer() : impl_(std::make_unique<Impl>()) {}
UIRenderer::~UIRenderer() = default;

void UIRenderer::Invalidate() { impl_->invalid = true; }
void UIRenderer::DropCaches() {
  impl_->sources.clear();
  impl_->derived.clear();
  impl_->invalid = true;
}

cairo_surface_t* UIRenderer::surface() const { return impl_->shown(); }
int UIRenderer::width() const { return impl_->w; }
int UIRenderer::height() const { return impl_->h; }
int UIRenderer::stride() const { return impl_->shown() ? cairo_image_surface_get_stride(impl_->shown()) : 0; }
const uint8_t* UIRenderer::data() const {
  if (!impl_->shown()) return nullptr;
  cairo_surface_flush(impl_->shown());
  return cairo_image_surface_get_data(impl_->shown());
}

Color UIRenderer::PixelAt(int x, int y) const {
  if (!impl_->shown() || x < 0 || y < 0 || x >= impl_->w || y >= impl_->h) return Color::clear();
  const uint8_t* d = data();
  const uint32_t p = *reinterpret_cast<const uint32_t*>(d + static_cast<size_t>(y) * static_cast<size_t>(stride()) + static_cast<size_t>(x) * 4);
  const float a = static_cast<float>(p >> 24) / 255.0f;
  auto ch = [&](int shift) { return a > 0 ? std::min(1.0f, static_cast<float>((p >> shift) & 0xff) / 255.0f / a) : 0.0f; };
  return {ch(16), ch(8), ch(0), a};
}

bool UIRenderer::WritePng(const std::string& path, std::string* error) const {
  if (!impl_->shown()) {
    if (error) *error = "nothing has been drawn yet";
    return false;
  }
  const cairo_status_t st = cairo_surface_write_to_png(impl_->shown(), path.c_str());
  if (st != CAIRO_STATUS_SUCCESS) {
    if (error) *error = path + ": " + cairo_status_to_string(st);
    return false;
  }
  return true;
}

RenderStats UIRenderer::Render() {
  Impl& I = *impl_;
  RenderStats stats;
  ++I.frameNo;
  const int sw = Screen::width(), sh = Screen::height();
  if (!I.frame.s || sw != I.w || sh != I.h) {
    I.frame = SurfaceRef(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh));
    I.w = sw;
    I.h = sh;
    I.invalid = true;
  }
  I.Build();
  stats.items = I.next.size();

  // What changed: the old and new places of every item that differs, unless the order changed.
  bool full = I.invalid;
  std::vector<Rect> damage;
  if (!full) {
    const bool sameShape = I.last.size() == I.next.size();
    bool identical = sameShape;
    if (identical)
      for (size_t i = 0; i < I.next.size() && identical; ++i) identical = I.last[i].Same(I.next[i]);
    if (!identical) {
      std::unordered_map<int64_t, size_t> oldIndex;
      oldIndex.reserve(I.last.size());
      for (size_t i = 0; i < I.last.size(); ++i) oldIndex[I.last[i].graphicId] = i;
      std::vector<bool> seen(I.last.size(), false);
      long lastOld = -1;
      for (const DrawItem& it : I.next) {
        auto f = oldIndex.find(it.graphicId);
        if (f == oldIndex.end()) {
          damage.push_back(it.bounds);
          continue;
        }
        const long j = static_cast<long>(f->second);
        if (j < lastOld) {
          full = true;
          break;
        }
        lastOld = j;
        seen[static_cast<size_t>(j)] = true;
        if (!I.last[static_cast<size_t>(j)].Same(it)) {
          damage.push_back(I.last[static_cast<size_t>(j)].bounds);
          damage.push_back(it.bounds);
        }
      }
      if (!full)
        for (size_t j = 0; j < I.last.size(); ++j)
          if (!seen[j]) damage.push_back(I.last[j].bounds);
    }
  }

  const Rect frameRect{0, 0, static_cast<float>(I.w), static_cast<float>(I.h)};
  std::vector<PixelRect> areas;
  if (!full) {
    for (const Rect& r : damage) {
      const Rect c = Intersect(r, frameRect);
      if (IsEmpty(c)) continue;
      const int x0 = static_cast<int>(std::floor(c.x)), y0 = static_cast<int>(std::floor(c.y));
      const int x1 = static_cast<int>(std::ceil(c.xMax())), y1 = static_cast<int>(std::ceil(c.yMax()));
      PixelRect p{x0, y0, x1 - x0, y1 - y0};
      // Merge with any area it touches, repeatedly.
      bool merged = true;
      while (merged) {
        merged = false;
        for (size_t k = 0; k < areas.size(); ++k) {
          const PixelRect& q = areas[k];
          if (p.x <= q.x + q.width && q.x <= p.x + p.width && p.y <= q.y + q.height && q.y <= p.y + p.height) {
            const int nx = std::min(p.x, q.x), ny = std::min(p.y, q.y);
            p = {nx, ny, std::max(p.x + p.width, q.x + q.width) - nx, std::max(p.y + p.height, q.y + q.height) - ny};
            areas.erase(areas.begin() + static_cast<long>(k));
            merged = true;
            break;
          }
        }
      }
      areas.push_back(p);
    }
    if (areas.size() > 8) {
      PixelRect u = areas.front();
      for (const PixelRect& q : areas) {
        const int nx = std::min(u.x, q.x), ny = std::min(u.y, q.y);
        u = {nx, ny, std::max(u.x + u.width, q.x + q.width) - nx, std::max(u.y + u.height, q.y + q.height) - ny};
      }
      areas = {u};
    }
    long area = 0;
    for (const PixelRect& p : areas) area += static_cast<long>(p.width) * p.height;
    if (area * 10 > static_cast<long>(I.w) * I.h * 7) full = true;
  }

  const Color background = Camera::ClearColor(clearColor);
  if (!(background == I.lastClear)) {
    I.lastClear = background;
    full = true;
  }
  cairo_t* cr = cairo_create(I.frame.s);
  auto clear = [&] {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, background.r, background.g, background.b, background.a);
    cairo_paint(cr);
    cairo_restore(cr);
  };
  if (full) {
    clear();
    for (const DrawItem& it : I.next) I.Draw(cr, it);
    stats.fullRedraw = true;
    stats.changed = true;
    stats.drawnItems = I.next.size();
    stats.damage = {PixelRect{0, 0, I.w, I.h}};
  } else if (!areas.empty()) {
    for (const PixelRect& p : areas) {
      cairo_save(cr);
      cairo_rectangle(cr, p.x, p.y, p.width, p.height);
      cairo_clip(cr);
      clear();
      const Rect pr{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.width), static_cast<float>(p.height)};
      for (const DrawItem& it : I.next) {
        if (!Overlaps(it.bounds, pr)) continue;
        I.Draw(cr, it);
        ++stats.drawnItems;
      }
      cairo_restore(cr);
    }
    stats.changed = true;
    stats.damage = areas;
  }
  cairo_destroy(cr);
  cairo_surface_flush(I.frame.s);
  I.invalid = false;
  std::swap(I.last, I.next);
  I.ApplyScreenEffects(stats);
  if (I.frameNo % 60 == 0) I.Sweep();
  return stats;
}

}  // namespace eng::ui
