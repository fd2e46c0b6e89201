// 2D affine maps for the UI layer: where an element's rectangle lands on the screen, and back.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/math.h"

namespace eng::ui {

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2D {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Vector2 ApplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // this after o: (this * o)(p) = this(o(p)).
  friend Affine2D operator*(const Affine2D& m, const Affine2D& o) {
    return {m.a * o.a + m.c * o.b,  m.b * o.a + m.d * o.b,  m.a * o.c + m.c * o.d,
            m.b * o.c + m.d * o.d,  m.a * o.tx + m.c * o.ty + m.tx, m.b * o.tx + m.d * o.ty + m.ty};
  }
  friend bool operator==(const Affine2D& p, const Affine2D& q) {
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.tx == q.tx && p.ty == q.ty;
  }
  float Determinant() const { return a * d - b * c; }
  std::optional<Affine2D> Inverse() const {
    const float det = Determinant();
    if (!(std::fabs(det) > 1e-12f) || !std::isfinite(det)) return std::nullopt;
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return Affine2D{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  // No rotation or shear: rectangles stay axis-aligned rectangles.
  bool AxisAligned() const { return b == 0 && c == 0; }

  static Affine2D Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Affine2D Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
};

inline Rect RectFromMinMax(float x0, float y0, float x1, float y1) { return {x0, y0, x1 - x0, y1 - y0}; }

// The smallest axis-aligned rectangle holding `r` mapped by `m`.
inline Rect TransformBounds(const Affine2D& m, Rect r) {
  const Vector2 p[4] = {m.Apply({r.x, r.y}), m.Apply({r.xMax(), r.y}), m.Apply({r.xMax(), r.yMax()}),
                        m.Apply({r.x, r.yMax()})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Vector2& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return RectFromMinMax(x0, y0, x1, y1);
}

inline Rect Intersect(Rect p, Rect q) {
  const float x0 = std::max(p.x, q.x), y0 = std::max(p.y, q.y);
  const float x1 = std::min(p.xMax(), q.xMax()), y1 = std::min(p.yMax(), q.yMax());
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return RectFromMinMax(x0, y0, x1, y1);
}

inline Rect Union(Rect p, Rect q) {
  if (p.width <= 0 || p.height <= 0) return q;
  if (q.width <= 0 || q.height <= 0) return p;
  return RectFromMinMax(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.xMax(), q.xMax()),
                        std::max(p.yMax(), q.yMax()));
}

inline bool IsEmpty(Rect r) { return !(r.width > 0) || !(r.height > 0); }
inline bool Overlaps(Rect p, Rect q) { return !IsEmpty(Intersect(p, q)); }

}  // namespace eng::ui
