// Draws the sample content's pictures and sounds with Cairo and Pango: the three books' covers and
// pages, the lobby's background and icons, the story player's sparkle flip-book, the night-sky
// module's sky, and a few short chimes. Everything is drawn from shapes and a seeded random
// generator, so a run gives the same pictures as the committed ones on the same Cairo.
//
//   sample_art SAMPLES_DIR      (samples/art/draw builds and runs it)
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};
Rgb Hex(uint32_t v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }
void Set(cairo_t* cr, Rgb c, double a = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// A small deterministic generator (xorshift64*).
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double Next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return static_cast<double>((s * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
  }
  double Range(double a, double b) { return a + (b - a) * Next(); }
};

void Sky(cairo_t* cr, double /*w*/, double h, Rgb top, Rgb bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

void Glow(cairo_t* cr, double x, double y, double r, Rgb c, double alpha) {
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
  cairo_pattern_add_color_stop_rgba(p, 0.45, c.r, c.g, c.b, alpha * 0.35);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  cairo_arc(cr, x, y, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void Stars(cairo_t* cr, double w, double maxY, int count, Rng& rng, double bright = 1) {
  for (int i = 0; i < count; ++i) {
    const double x = rng.Range(0, w), y = rng.Range(0, maxY), r = rng.Range(0.8, 2.6);
    const double a = rng.Range(0.35, 1.0) * bright * (1 - 0.6 * y / maxY);
    cairo_set_source_rgba(cr, 1, 0.97, 0.88, a);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_fill(cr);
    if (r > 2.3) Glow(cr, x, y, r * 6, Hex(0xfff3d0), 0.25 * bright);
  }
}

void Moon(cairo_t* cr, double x, double y, double r) {
  Glow(cr, x, y, r * 3.2, Hex(0xfff1c8), 0.35);
  Set(cr, Hex(0xfdf3d6));
  cairo_arc(cr, x, y, r, 0, 2 * kPi);
  cairo_fill(cr);
  Set(cr, Hex(0xe9dcb8), 0.7);
  for (auto [dx, dy, rr] : {std::tuple{-0.3, -0.2, 0.18}, std::tuple{0.25, 0.3, 0.12}, std::tuple{0.35, -0.35, 0.08}}) {
    cairo_arc(cr, x + dx * r, y + dy * r, rr * r, 0, 2 * kPi);
    cairo_fill(cr);
  }
}

// A rolling hill line across the picture, filled down to the bottom.
void Hill(cairo_t* cr, double w, double h, double baseY, double amp, double phase, Rgb c) {
  cairo_move_to(cr, 0, h);
  for (int i = 0; i <= 64; ++i) {
    const double x = w * i / 64.0;
    cairo_line_to(cr, x, baseY - amp * std::sin(phase + x / w * 2.6 * kPi) - amp * 0.4 * std::sin(phase * 1.7 + x / w * 5.3 * kPi));
  }
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  Set(cr, c);
  cairo_fill(cr);
}

void Pine(cairo_t* cr, double x, double baseY, double height, Rgb c) {
  Set(cr, c);
  const double trunk = height * 0.06;
  cairo_rectangle(cr, x - trunk, baseY - height * 0.15, trunk * 2, height * 0.15);
  cairo_fill(cr);
  for (int k = 0; k < 3; ++k) {
    const double top = baseY - height + k * height * 0.22;
    const double bottom = baseY - height * 0.12 - (2 - k) * height * 0.16;
    const double half = height * (0.2 + 0.09 * k);
    cairo_move_to(cr, x, top);
    cairo_line_to(cr, x + half, bottom);
    cairo_line_to(cr, x - half, bottom);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
}

void Forest(cairo_t* cr, double w, double baseY, int count, Rng& rng, Rgb c, double minH, double maxH) {
  for (int i = 0; i < count; ++i) Pine(cr, rng.Range(-20, w + 20), baseY + rng.Range(-8, 8), rng.Range(minH, maxH), c);
}

void Ellipse(cairo_t* cr, double x, double y, double rx, double ry, double angle = 0) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
}

// A sitting fox facing right, its feet at (x, y); s scales it (1: about 220 units tall).
void Fox(cairo_t* cr, double x, double y, double s, bool holdsLantern) {
  const Rgb orange = Hex(0xe8783a), dark = Hex(0x8a3a1c), cream = Hex(0xfbe8cf);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s, s);
  // Tail curling round the feet, white tip.
  cairo_move_to(cr, -30, -20);
  cairo_curve_to(cr, -150, -30, -160, -130, -90, -150);
  cairo_curve_to(cr, -120, -100, -100, -50, -10, -45);
  cairo_close_path(cr);
  Set(cr, orange);
  cairo_fill(cr);
  Ellipse(cr, -98, -138, 22, 16, -0.6);
  Set(cr, cream);
  cairo_fill(cr);
  // Body and chest.
  Ellipse(cr, 0, -75, 58, 78);
  Set(cr, orange);
  cairo_fill(cr);
  Ellipse(cr, 22, -85, 26, 52);
  Set(cr, cream);
  cairo_fill(cr);
  // Legs.
  Set(cr, dark);
  for (double lx : {-14.0, 24.0}) {
    cairo_rectangle(cr, lx, -40, 16, 40);
    cairo_fill(cr);
    Ellipse(cr, lx + 10, -2, 14, 7);
    cairo_fill(cr);
  }
  // Head with ears and snout.
  Set(cr, orange);
  Ellipse(cr, 18, -170, 46, 40);
  cairo_fill(cr);
  for (double ex : {-8.0, 34.0}) {
    cairo_move_to(cr, ex - 16, -195);
    cairo_line_to(cr, ex + 2, -245);
    cairo_line_to(cr, ex + 18, -192);
    cairo_close_path(cr);
    Set(cr, orange);
    cairo_fill(cr);
    cairo_move_to(cr, ex - 8, -198);
    cairo_line_to(cr, ex + 2, -228);
    cairo_line_to(cr, ex + 10, -196);
    cairo_close_path(cr);
    Set(cr, dark);
    cairo_fill(cr);
  }
  cairo_move_to(cr, 40, -180);
  cairo_line_to(cr, 96, -160);
  cairo_line_to(cr, 40, -146);
  cairo_close_path(cr);
  Set(cr, cream);
  cairo_fill(cr);
  Set(cr, Hex(0x2a1a14));
  cairo_arc(cr, 96, -160, 6, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_arc(cr, 34, -176, 5, 0, 2 * kPi);
  cairo_fill(cr);
  if (holdsLantern) {
    // A paw raised, holding the lantern's ring.
    Set(cr, dark);
    cairo_set_line_width(cr, 14);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 30, -100);
    cairo_line_to(cr, 80, -120);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void Lantern(cairo_t* cr, double x, double y, double s, bool lit) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s, s);
  if (lit) Glow(cr, 0, 10, 160, Hex(0xffc75a), 0.55);
  Set(cr, Hex(0x3b2a20));
  cairo_set_line_width(cr, 4);
  cairo_arc(cr, 0, -34, 12, kPi, 2 * kPi);
  cairo_stroke(cr);
  cairo_rectangle(cr, -22, -28, 44, 8);
  cairo_fill(cr);
  cairo_rectangle(cr, -22, 44, 44, 8);
  cairo_fill(cr);
  Set(cr, lit ? Hex(0xffd978) : Hex(0x9c8a6a), lit ? 1 : 0.8);
  cairo_rectangle(cr, -18, -20, 36, 64);
  cairo_fill(cr);
  Set(cr, Hex(0x3b2a20));
  for (double bx : {-18.0, 16.0}) {
    cairo_rectangle(cr, bx, -20, 3, 64);
    cairo_fill(cr);
  }
  if (lit) {
    Set(cr, Hex(0xfff6d8));
    Ellipse(cr, 0, 14, 6, 11);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void Owl(cairo_t* cr, double x, double y, double s) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s, s);
  Set(cr, Hex(0x6b5240));
  Ellipse(cr, 0, 0, 48, 62);
  cairo_fill(cr);
  Set(cr, Hex(0xc9b08a));
  Ellipse(cr, 0, 14, 30, 40);
  cairo_fill(cr);
  for (double ex : {-18.0, 18.0}) {
    cairo_move_to(cr, ex - 12, -48);
    cairo_line_to(cr, ex * 1.9, -78);
    cairo_line_to(cr, ex + 12, -50);
    Set(cr, Hex(0x6b5240));
    cairo_fill(cr);
    Set(cr, Hex(0xfff2c0));
    cairo_arc(cr, ex, -28, 15, 0, 2 * kPi);
    cairo_fill(cr);
    Set(cr, Hex(0x201510));
    cairo_arc(cr, ex, -28, 7, 0, 2 * kPi);
    cairo_fill(cr);
  }
  Set(cr, Hex(0xe5a23a));
  cairo_move_to(cr, -7, -16);
  cairo_line_to(cr, 7, -16);
  cairo_line_to(cr, 0, -2);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Branch(cairo_t* cr, double x0, double y0, double x1, double y1) {
  Set(cr, Hex(0x2b1d16));
  cairo_set_line_width(cr, 22);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, x0, y0);
  cairo_curve_to(cr, (x0 + x1) / 2, y0 - 30, (x0 + x1) / 2, y1 + 20, x1, y1);
  cairo_stroke(cr);
}

// A girl standing, feet at (x, y); s = 1: about 260 units tall.
void Girl(cairo_t* cr, double x, double y, double s, bool reaching) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s, s);
  Set(cr, Hex(0x3a2a40));
  cairo_rectangle(cr, -22, -60, 14, 60);
  cairo_rectangle(cr, 8, -60, 14, 60);
  cairo_fill(cr);
  // Dress.
  cairo_move_to(cr, -16, -190);
  cairo_line_to(cr, 16, -190);
  cairo_line_to(cr, 58, -56);
  cairo_line_to(cr, -58, -56);
  cairo_close_path(cr);
  Set(cr, Hex(0xd9485f));
  cairo_fill(cr);
  // Arms.
  Set(cr, Hex(0xf1c6a4));
  cairo_set_line_width(cr, 12);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, -14, -175);
  cairo_line_to(cr, -44, -115);
  cairo_stroke(cr);
  cairo_move_to(cr, 14, -175);
  if (reaching)
    cairo_line_to(cr, 70, -130);
  else
    cairo_line_to(cr, 44, -115);
  cairo_stroke(cr);
  // Head and hair.
  Set(cr, Hex(0x4a2a1c));
  Ellipse(cr, 0, -222, 42, 40);
  cairo_fill(cr);
  cairo_move_to(cr, -38, -226);
  cairo_curve_to(cr, -60, -170, -40, -150, -30, -150);
  cairo_line_to(cr, -20, -200);
  cairo_fill(cr);
  Set(cr, Hex(0xf1c6a4));
  Ellipse(cr, 6, -214, 30, 30);
  cairo_fill(cr);
  Set(cr, Hex(0x2a1a14));
  cairo_arc(cr, 16, -218, 3.5, 0, 2 * kPi);
  cairo_fill(cr);
  Set(cr, Hex(0xd9485f), 0.5);
  cairo_arc(cr, 22, -204, 6, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_restore(cr);
}

void PaperBoat(cairo_t* cr, double x, double y, double s) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s, s);
  cairo_move_to(cr, -90, -20);
  cairo_line_to(cr, 90, -20);
  cairo_line_to(cr, 60, 18);
  cairo_line_to(cr, -60, 18);
  cairo_close_path(cr);
  Set(cr, Hex(0xf4f1e8));
  cairo_fill(cr);
  cairo_move_to(cr, -50, -20);
  cairo_line_to(cr, 0, -100);
  cairo_line_to(cr, 50, -20);
  cairo_close_path(cr);
  Set(cr, Hex(0xe4dfd2));
  cairo_fill(cr);
  Set(cr, Hex(0xb8b2a4));
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 0, -100);
  cairo_line_to(cr, 0, -20);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void River(cairo_t* cr, double w, double h, double top, Rgb deep, Rgb light, Rng& rng) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, top, 0, h);
  cairo_pattern_add_color_stop_rgb(p, 0, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(p, 1, deep.r, deep.g, deep.b);
  cairo_rectangle(cr, 0, top, w, h - top);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 3);
  for (int i = 0; i < 26; ++i) {
    const double y = rng.Range(top + 10, h), x = rng.Range(-50, w), len = rng.Range(60, 180);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.12 + 0.2 * (y - top) / (h - top));
    cairo_move_to(cr, x, y);
    cairo_curve_to(cr, x + len / 3, y - 6, x + 2 * len / 3, y + 6, x + len, y);
    cairo_stroke(cr);
  }
}

// A whale swimming right, its centre at (x, y); s = 1: about 420 units long.
void Whale(cairo_t* cr, double x, double y, double s) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s, s);
  const Rgb body = Hex(0x3f6fb0), belly = Hex(0xbcd6f0);
  // Tail.
  cairo_move_to(cr, -150, -10);
  cairo_curve_to(cr, -200, -20, -230, -60, -260, -90);
  cairo_curve_to(cr, -240, -40, -250, -10, -270, 30);
  cairo_curve_to(cr, -230, 10, -200, 20, -150, 20);
  Set(cr, body);
  cairo_fill(cr);
  Ellipse(cr, 0, 0, 190, 88);
  cairo_fill(cr);
  cairo_move_to(cr, -140, 30);
  cairo_curve_to(cr, -40, 100, 120, 90, 185, 10);
  cairo_curve_to(cr, 100, 50, -40, 60, -140, 30);
  Set(cr, belly);
  cairo_fill(cr);
  Set(cr, Hex(0x8fb3dc));
  cairo_set_line_width(cr, 3);
  for (int k = 0; k < 4; ++k) {
    cairo_move_to(cr, -60 + k * 40, 48 - k * 2);
    cairo_line_to(cr, -40 + k * 40, 70 - k * 4);
    cairo_stroke(cr);
  }
  // Fin and eye.
  cairo_move_to(cr, 20, 30);
  cairo_curve_to(cr, 10, 90, -30, 110, -60, 120);
  cairo_curve_to(cr, -20, 80, -10, 50, 20, 30);
  Set(cr, Hex(0x345e98));
  cairo_fill(cr);
  Set(cr, Hex(0xffffff));
  cairo_arc(cr, 120, -8, 11, 0, 2 * kPi);
  cairo_fill(cr);
  Set(cr, Hex(0x14202e));
  cairo_arc(cr, 123, -8, 6, 0, 2 * kPi);
  cairo_fill(cr);
  // Little stars on its back.
  for (auto [sx, sy] : {std::pair{-60.0, -50.0}, std::pair{0.0, -70.0}, std::pair{60.0, -55.0}}) Glow(cr, sx, sy, 22, Hex(0xfff6c0), 0.8);
  cairo_restore(cr);
}

// A grassy bank in the water where somebody stands: from x0 to x1, its top at y.
void Bank(cairo_t* cr, double x0, double x1, double y, double h) {
  cairo_move_to(cr, x0 - 40, h);
  cairo_line_to(cr, x0 - 40, y);
  cairo_curve_to(cr, x0 + (x1 - x0) * 0.3, y - 14, x0 + (x1 - x0) * 0.7, y - 10, x1, y + 8);
  cairo_curve_to(cr, x1 + 30, y + 30, x1 + 10, y + 60, x1 - 20, h);
  cairo_close_path(cr);
  Set(cr, Hex(0x4a8a4a));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0x2f6a36));
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
}

void Houses(cairo_t* cr, double w, double baseY, bool lit, Rng& rng) {
  for (double x = 40; x < w; x += rng.Range(110, 170)) {
    const double hw = rng.Range(40, 60), hh = rng.Range(70, 110);
    Set(cr, Hex(0x241c2e));
    cairo_rectangle(cr, x - hw, baseY - hh, hw * 2, hh);
    cairo_fill(cr);
    cairo_move_to(cr, x - hw - 10, baseY - hh);
    cairo_line_to(cr, x, baseY - hh - hw * 0.9);
    cairo_line_to(cr, x + hw + 10, baseY - hh);
    cairo_fill(cr);
    if (lit) {
      Glow(cr, x, baseY - hh * 0.5, 60, Hex(0xffc75a), 0.35);
      Set(cr, Hex(0xffd978));
      cairo_rectangle(cr, x - 14, baseY - hh * 0.7, 28, 26);
      cairo_fill(cr);
    }
  }
}

void Fireflies(cairo_t* cr, double cx, double cy, double spread, int n, Rng& rng) {
  for (int i = 0; i < n; ++i)
    Glow(cr, cx + rng.Range(-spread, spread), cy + rng.Range(-spread * 0.5, spread * 0.5), rng.Range(8, 16), Hex(0xd9ff7a), 0.9);
}

void Path(cairo_t* cr, double w, double h, double horizonX, double horizonY) {
  cairo_move_to(cr, w * 0.3, h);
  cairo_curve_to(cr, w * 0.45, h * 0.8, horizonX - 30, horizonY + 60, horizonX, horizonY);
  cairo_curve_to(cr, horizonX + 30, horizonY + 60, w * 0.7, h * 0.8, w * 0.75, h);
  cairo_close_path(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, horizonY, 0, h);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 0.85, 0.45, 0.2);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.82, 0.4, 0.7);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void Title(cairo_t* cr, const std::string& text, const char* font, double x, double y, double width, Rgb c, double shadow) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  pango_layout_set_text(layout, text.c_str(), -1);
  if (shadow > 0) {
    cairo_set_source_rgba(cr, 0, 0, 0, shadow);
    cairo_move_to(cr, x + 3, y + 4);
    pango_cairo_show_layout(cr, layout);
  }
  Set(cr, c);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(desc);
  g_object_unref(layout);
}

void Vignette(cairo_t* cr, double w, double h, double strength) {
  cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, std::min(w, h) * 0.35, w / 2, h / 2, std::hypot(w, h) / 2);
  cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, strength);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

// ---- output ----

int gWritten = 0;

void Save(cairo_surface_t* s, const fs::path& file) {
  fs::create_directories(file.parent_path());
  if (cairo_surface_write_to_png(s, file.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "sample_art: cannot write %s\n", file.c_str());
    std::exit(1);
  }
  ++gWritten;
}

void Draw(const fs::path& file, int w, int h, const std::function<void(cairo_t*, double, double)>& paint) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  paint(cr, w, h);
  cairo_destroy(cr);
  Save(s, file);
  cairo_surface_destroy(s);
}

// A mono 16-bit WAV of decaying sine partials (a chime): frequencies in Hz with their weights.
void Chime(const fs::path& file, double seconds, std::vector<std::pair<double, double>> partials, double decay) {
  const int rate = 22050;
  const int n = static_cast<int>(seconds * rate);
  std::vector<int16_t> pcm(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0;
    for (auto [f, weight] : partials) v += weight * std::sin(2 * kPi * f * t);
    const double attack = std::min(1.0, t / 0.01);
    v *= attack * std::exp(-decay * t) * 0.45;
    pcm[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::max(-1.0, std::min(1.0, v)) * 32000));
  }
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(n * 2);
  out.write("RIFF", 4);
  u32(36 + bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(bytes);
  out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
  ++gWritten;
}

// ---- the books ----

constexpr int kPageW = 960, kPageH = 640;

void DuskWood(cairo_t* cr, double w, double h, uint64_t seed, bool stars) {
  Rng rng(seed);
  Sky(cr, w, h, Hex(0x1d1a4a), Hex(0xe88a5a));
  if (stars) Stars(cr, w, h * 0.5, 90, rng, 0.8);
  Hill(cr, w, h, h * 0.62, 30, 1.0, Hex(0x3b2d57));
  Forest(cr, w, h * 0.68, 18, rng, Hex(0x241a3a), 120, 220);
  Hill(cr, w, h, h * 0.8, 16, 2.2, Hex(0x1b1530));
}

void LanternFox(const fs::path& dir) {
  Draw(dir / "cover.png", 480, 640, [](cairo_t* cr, double w, double h) {
    Rng rng(101);
    Sky(cr, w, h, Hex(0x15123a), Hex(0x5a3a6a));
    Stars(cr, w, h * 0.6, 70, rng);
    Moon(cr, w * 0.78, h * 0.16, 34);
    Forest(cr, w, h * 0.82, 10, rng, Hex(0x1b1530), 140, 240);
    Hill(cr, w, h, h * 0.86, 10, 0.5, Hex(0x120e22));
    Lantern(cr, w * 0.66, h * 0.6, 1.1, true);
    Fox(cr, w * 0.42, h * 0.86, 1.0, true);
    Title(cr, "The Lantern Fox", "DejaVu Serif Bold 40", 20, 40, w - 40, Hex(0xfff3d6), 0.5);
  });
  Draw(dir / "p1.png", kPageW, kPageH, [](cairo_t* cr, double w, double h) {
    DuskWood(cr, w, h, 11, true);
    Lantern(cr, w * 0.62, h * 0.83, 0.9, false);
    Fox(cr, w * 0.4, h * 0.9, 1.0, false);
    Vignette(cr, w, h, 0.45);
  });
  Draw(dir / "p2.png", kPageW, kPageH, [](cairo_t* cr, double w, double h) {
    DuskWood(cr, w, h, 12, true);
    Path(cr, w, h, w * 0.55, h * 0.62);
    Lantern(cr, w * 0.48, h * 0.6, 1.0, true);
    Fox(cr, w * 0.38, h * 0.92, 1.0, true);
    Vignette(cr, w, h, 0.4);
  });
  Draw(dir / "p3.png", kPageW, kPageH, [](cairo_t* cr, double w, double h) {
    Rng rng(13);
    Sky(cr, w, h, Hex(0x0d1630), Hex(0x24385a));
    Stars(cr, w, h * 0.4, 80, rng);
    Forest(cr, w, h * 0.7, 24, rng, Hex(0x0f1a2a), 200, 320);
    Path(cr, w, h, w * 0.5, h * 0.55);
    Fireflies(cr, w * 0.5, h * 0.5, 300, 30, rng);
    Lantern(cr, w * 0.7, h * 0.62, 0.8, true);
    Fox(cr, w * 0.62, h * 0.95, 0.8, true);
    Vignette(cr, w, h, 0.5);
  });
  Draw(dir / "p4.png", kPageW, kPageH, [](cairo_t* cr, double w, double h) {
    Rng rng(14);
    Sky(cr, w, h, Hex(0x101a3c), Hex(0x3a4a7a));
    Moon(cr, w * 0.2, h * 0.2, 46);
    Stars(cr, w, h * 0.6, 70, rng);
    Forest(cr, w, h * 0.85, 10, rng, Hex(0x151c30), 160, 260);
    Branch(cr, w * 0.35, h * 0.42, w * 1.05, h * 0.38);
    Owl(cr, w * 0.72, h * 0.3, 1.1);
    Lantern(cr, w * 0.3, h * 0.78, 0.8, true);
    Fox(cr, w * 0.2, h * 0.95, 0.8, true);
    Vignette(cr, w, h, 0.45);
  });
  Draw(dir / "p5.png", kPageW, kPageH, [](cairo_t* cr, double w, double h) {
    Rng rng(15);
    Sky(cr, w, h, Hex(0x0c0f2e), Hex(0x2e2f6a));
    Stars(cr, w, h * 0.7, 140, rng);
    Moon(cr, w * 0.72, h * 0.22, 58);
    Hill(cr, w, h, h * 0.72, 40, 0.3, Hex(0x1d1a3c));
    Houses(cr, w * 0.45, h * 0.86, false, rng);
    Hill(cr, w, h, h * 0.9, 12, 1.3, Hex(0x110e24));
    Lantern(cr, w * 0.62, h * 0.66, 1.0, true);
    Fox(cr, w * 0.55, h * 0.9, 0.9, true);
    Vignette(cr, w, h, 0.4);
  });
  Draw(dir / "p6.png", kPageW, kPageH, [](cairo_t* cr, double w, double h) {
    Rng rng(16);
    Sky(cr, w, h, Hex(0x1c2a6a), Hex(0x6a6aa8));
    Glow(cr, w * 0.5, h * 0.25, 360, Hex(0xfff4d0), 0.6);
    Moon(cr, w * 0.5, h * 0.25, 80);
    Stars(cr, w, h * 0.6, 120, rng, 1.2);
    Hill(cr, w, h, h * 0.8, 20, 0.8, Hex(0x2a2650));
    Fox(cr, w * 0.45, h * 0.92, 0.8, false);
    Vignette(cr, w, h, 0.3);
  });
  Draw(dir / "p7.png", kPageW, kPageH, [](cairo_t* cr, double w, double h) {
    Rng rng(17);
    Sky(cr, w, h, Hex(0x14163a), Hex(0x4a3a6a));
    Stars(cr, w, h * 0.5, 80, rng);
    Moon(cr, w * 0.85, h * 0.18, 40);
    Hill(cr, w, h, h * 0.75, 18, 2.0, Hex(0x1c1834));
    Houses(cr, w, h * 0.86, true, rng);
    Lantern(cr, w * 0.5, h * 0.72, 0.9, true);
    Fox(cr, w * 0.42, h * 0.97, 0.7, true);
    Vignette(cr, w, h, 0.35);
  });
  Chime(dir / "wind.wav", 1.2, {{220, 0.5}, {330, 0.3}, {440, 0.2}}, 2.5);
  Chime(dir / "glow.wav", 1.0, {{880, 0.6}, {1320, 0.3}, {1760, 0.15}}, 3.5);
  Chime(dir / "owl.wav", 0.8, {{392, 0.7}, {294, 0.3}}, 4.0);
}

void PaperBoatBook(const fs::path& dir) {
  auto riverScene = [](cairo_t* cr, double w, double h, uint64_t seed, Rgb top, Rgb bottom, double waterTop) {
    Rng rng(seed);
    Sky(cr, w, h, top, bottom);
    Stars(cr, w, waterTop * 0.6, 40, rng, 0.5);
    Hill(cr, w, h, waterTop + 10, 20, seed * 0.7, Hex(0x3b6a4a));
    Forest(cr, w, waterTop + 20, 12, rng, Hex(0x244a34), 60, 120);
    River(cr, w, h, waterTop + 16, Hex(0x1e4a7a), Hex(0x6aa8d8), rng);
  };
  Draw(dir / "cover.png", 480, 640, [&](cairo_t* cr, double w, double h) {
    riverScene(cr, w, h, 102, Hex(0x3a6aa8), Hex(0xf0c080), h * 0.55);
    PaperBoat(cr, w * 0.6, h * 0.8, 1.2);
    Bank(cr, 0, w * 0.36, h * 0.66, h);
    Girl(cr, w * 0.18, h * 0.68, 0.8, true);
    Title(cr, "Mira and the Paper Boat", "DejaVu Serif Bold 36", 20, 40, w - 40, Hex(0xfffaf0), 0.45);
  });
  Draw(dir / "p1.png", kPageW, kPageH, [&](cairo_t* cr, double w, double h) {
    riverScene(cr, w, h, 21, Hex(0x6aa0d8), Hex(0xf6d8a0), h * 0.6);
    Bank(cr, 0, w * 0.45, h * 0.7, h);
    Girl(cr, w * 0.32, h * 0.72, 1.0, true);
    PaperBoat(cr, w * 0.62, h * 0.8, 0.8);
    Vignette(cr, w, h, 0.25);
  });
  Draw(dir / "p2.png", kPageW, kPageH, [&](cairo_t* cr, double w, double h) {
    riverScene(cr, w, h, 22, Hex(0x4a78b8), Hex(0xe8b078), h * 0.5);
    PaperBoat(cr, w * 0.7, h * 0.72, 0.9);
    Bank(cr, 0, w * 0.28, h * 0.6, h);
    Girl(cr, w * 0.13, h * 0.62, 0.7, false);
    Vignette(cr, w, h, 0.3);
  });
  Draw(dir / "p3.png", kPageW, kPageH, [&](cairo_t* cr, double w, double h) {
    Rng rng(23);
    Sky(cr, w, h, Hex(0x1a2456), Hex(0x7a5a8a));
    Stars(cr, w, h * 0.45, 60, rng);
    Moon(cr, w * 0.8, h * 0.18, 40);
    River(cr, w, h, h * 0.5, Hex(0x0e2244), Hex(0x3a5a8a), rng);
    Fireflies(cr, w * 0.5, h * 0.42, 320, 16, rng);
    PaperBoat(cr, w * 0.5, h * 0.72, 1.0);
    Vignette(cr, w, h, 0.4);
  });
  Draw(dir / "p4.png", kPageW, kPageH, [&](cairo_t* cr, double w, double h) {
    Rng rng(24);
    Sky(cr, w, h, Hex(0xf0a070), Hex(0xfbe0b0));
    Glow(cr, w * 0.5, h * 0.5, 300, Hex(0xfff0c0), 0.6);
    River(cr, w, h, h * 0.55, Hex(0x2a6a9a), Hex(0x9ad0e8), rng);
    PaperBoat(cr, w * 0.42, h * 0.72, 1.1);
    Bank(cr, w * 0.68, w + 40, h * 0.64, h);
    Girl(cr, w * 0.8, h * 0.66, 0.8, false);
    Vignette(cr, w, h, 0.2);
  });
  Draw(dir / "p5.png", kPageW, kPageH, [&](cairo_t* cr, double w, double h) {
    Rng rng(250);
    riverScene(cr, w, h, 25, Hex(0x2a3a7a), Hex(0xd88a6a), h * 0.58);
    Houses(cr, w, h * 0.6, true, rng);
    PaperBoat(cr, w * 0.3, h * 0.82, 0.7);
    Bank(cr, w * 0.45, w * 0.8, h * 0.7, h);
    Girl(cr, w * 0.62, h * 0.72, 0.9, true);
    Vignette(cr, w, h, 0.3);
  });
  Chime(dir / "splash.wav", 0.9, {{523, 0.5}, {659, 0.3}, {784, 0.2}}, 4.5);
  Chime(dir / "song.wav", 1.4, {{392, 0.4}, {494, 0.3}, {587, 0.3}}, 2.0);
}

void StarWhale(const fs::path& dir) {
  auto sea = [](cairo_t* cr, double w, double h, uint64_t seed) {
    Rng rng(seed);
    Sky(cr, w, h, Hex(0x060a24), Hex(0x1c2a5a));
    Stars(cr, w, h, 200, rng, 1.0);
  };
  Draw(dir / "cover.png", 480, 640, [&](cairo_t* cr, double w, double h) {
    sea(cr, w, h, 103);
    Moon(cr, w * 0.2, h * 0.22, 30);
    Whale(cr, w * 0.55, h * 0.6, 0.85);
    Title(cr, "The Star Whale", "DejaVu Serif Bold 40", 20, 40, w - 40, Hex(0xe8f0ff), 0.5);
  });
  Draw(dir / "p1.png", kPageW, kPageH, [&](cairo_t* cr, double w, double h) {
    sea(cr, w, h, 31);
    Rng rng(310);
    River(cr, w, h, h * 0.72, Hex(0x081a3a), Hex(0x2a4a7a), rng);
    Whale(cr, w * 0.5, h * 0.72, 1.0);
    Vignette(cr, w, h, 0.3);
  });
  Draw(dir / "p2.png", kPageW, kPageH, [&](cairo_t* cr, double w, double h) {
    sea(cr, w, h, 32);
    Moon(cr, w * 0.8, h * 0.2, 50);
    Whale(cr, w * 0.4, h * 0.45, 1.1);
    Vignette(cr, w, h, 0.3);
  });
  Draw(dir / "p3.png", kPageW, kPageH, [&](cairo_t* cr, double w, double h) {
    sea(cr, w, h, 33);
    Rng rng(330);
    for (int i = 0; i < 5; ++i) Glow(cr, rng.Range(100, w - 100), rng.Range(80, h - 200), 120, Hex(0x9ad0ff), 0.35);
    Whale(cr, w * 0.6, h * 0.55, 0.8);
    Whale(cr, w * 0.25, h * 0.3, 0.45);
    Vignette(cr, w, h, 0.3);
  });
  Draw(dir / "p4.png", kPageW, kPageH, [&](cairo_t* cr, double w, double h) {
    Rng rng(34);
    Sky(cr, w, h, Hex(0x1a2a6a), Hex(0xf0b080));
    Stars(cr, w, h * 0.4, 60, rng, 0.6);
    River(cr, w, h, h * 0.66, Hex(0x1a3a6a), Hex(0x6a8ac0), rng);
    Houses(cr, w * 0.5, h * 0.66, true, rng);
    Whale(cr, w * 0.68, h * 0.4, 0.7);
    Vignette(cr, w, h, 0.25);
  });
  Chime(dir / "song.wav", 1.6, {{174, 0.5}, {261, 0.3}, {348, 0.2}}, 1.5);
  Chime(dir / "twinkle.wav", 0.7, {{1046, 0.5}, {1568, 0.3}, {2093, 0.2}}, 5.0);
}

// ---- the app's own pictures ----

void Lobby(const fs::path& dir) {
  Draw(dir / "bg/lobby.png", 1080, 1920, [](cairo_t* cr, double w, double h) {
    Rng rng(7);
    Sky(cr, w, h, Hex(0x141a3f), Hex(0x3a2a55));
    Stars(cr, w, h * 0.45, 160, rng);
    Moon(cr, w * 0.82, h * 0.08, 60);
    Hill(cr, w, h, h * 0.5, 40, 0.4, Hex(0x211c40));
    Forest(cr, w, h * 0.53, 16, rng, Hex(0x181432), 140, 260);
    cairo_rectangle(cr, 0, h * 0.53, w, h);
    Set(cr, Hex(0x181432));
    cairo_fill(cr);
    Vignette(cr, w, h, 0.35);
  });
  // Icons, 128 units square.
  Draw(dir / "icons/stars.png", 128, 128, [](cairo_t* cr, double w, double h) {
    Glow(cr, w / 2, h / 2, 60, Hex(0xfff0b0), 0.5);
    Set(cr, Hex(0xffe07a));
    cairo_move_to(cr, w / 2, 10);
    for (int i = 1; i < 10; ++i) {
      const double a = -kPi / 2 + i * kPi / 5, r = i % 2 ? 22 : 52;
      cairo_line_to(cr, w / 2 + r * std::cos(a), h / 2 + 4 + r * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_fill(cr);
  });
  Draw(dir / "icons/gift.png", 128, 128, [](cairo_t* cr, double w, double h) {
    Set(cr, Hex(0xe8586a));
    cairo_rectangle(cr, 20, 50, w - 40, h - 66);
    cairo_fill(cr);
    Set(cr, Hex(0xf27a8a));
    cairo_rectangle(cr, 14, 36, w - 28, 22);
    cairo_fill(cr);
    Set(cr, Hex(0xffe07a));
    cairo_rectangle(cr, w / 2 - 9, 36, 18, h - 52);
    cairo_fill(cr);
    cairo_set_line_width(cr, 9);
    Set(cr, Hex(0xffe07a));
    Ellipse(cr, w / 2 - 20, 28, 20, 12, 0.4);
    cairo_stroke(cr);
    Ellipse(cr, w / 2 + 20, 28, 20, 12, -0.4);
    cairo_stroke(cr);
  });
  Draw(dir / "icons/book.png", 128, 128, [](cairo_t* cr, double w, double) {
    Set(cr, Hex(0xf6b25e));
    cairo_move_to(cr, w / 2, 30);
    cairo_curve_to(cr, 40, 16, 20, 20, 10, 26);
    cairo_line_to(cr, 10, 104);
    cairo_curve_to(cr, 30, 96, 44, 98, w / 2, 110);
    cairo_curve_to(cr, 84, 98, 98, 96, 118, 104);
    cairo_line_to(cr, 118, 26);
    cairo_curve_to(cr, 108, 20, 88, 16, w / 2, 30);
    cairo_fill(cr);
    Set(cr, Hex(0x8a5a2a));
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, w / 2, 30);
    cairo_line_to(cr, w / 2, 108);
    cairo_stroke(cr);
  });
}

// The sparkle flip-book: 8 frames of 96 units in one row, with its sprite atlas document.
void Sparkle(const fs::path& dir) {
  const int n = 8, size = 96;
  Draw(dir / "sparkle.png", size * n, size, [&](cairo_t* cr, double, double) {
    for (int f = 0; f < n; ++f) {
      const double cx = f * size + size / 2.0, cy = size / 2.0;
      const double phase = f / static_cast<double>(n);
      const double scale = 0.55 + 0.45 * std::sin(phase * kPi);
      Glow(cr, cx, cy, 44 * scale, Hex(0xfff2b0), 0.8);
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_rotate(cr, phase * kPi / 2);
      Set(cr, Hex(0xfffbe8));
      for (int k = 0; k < 4; ++k) {
        cairo_rotate(cr, kPi / 2);
        cairo_move_to(cr, 0, -40 * scale);
        cairo_line_to(cr, 5 * scale, 0);
        cairo_line_to(cr, -5 * scale, 0);
        cairo_close_path(cr);
        cairo_fill(cr);
      }
      cairo_restore(cr);
    }
  });
  std::ofstream atlas(dir / "sparkle.spriteatlas");
  atlas << "{\n \"texture\": \"sparkle.png\",\n \"sprites\": [\n";
  for (int f = 0; f < n; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "sparkle%02d", f + 1);
    atlas << "  {\"name\": \"" << name << "\", \"rect\": [" << f * size << ", 0, " << size << ", " << size << "]}"
          << (f + 1 < n ? "," : "") << "\n";
  }
  atlas << " ]\n}\n";
  ++gWritten;
}

void NightSky(const fs::path& dir) {
  Draw(dir / "sky.png", 1080, 1920, [](cairo_t* cr, double w, double h) {
    Rng rng(99);
    Sky(cr, w, h, Hex(0x05081c), Hex(0x1a2050));
    Stars(cr, w, h, 420, rng, 1.0);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, h * 0.2, w, h * 0.8);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.6, 0.5, 0.9, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 0.6, 0.5, 0.9, 0.18);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.6, 0.5, 0.9, 0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    Hill(cr, w, h, h * 0.9, 30, 0.2, Hex(0x080a18));
  });
  // A star to light: a five-pointed star with a soft glow, white (the screen tints it).
  Draw(dir / "star.png", 128, 128, [](cairo_t* cr, double w, double h) {
    Glow(cr, w / 2, h / 2, 62, Hex(0xffffff), 0.45);
    Set(cr, Hex(0xffffff));
    for (int i = 0; i < 10; ++i) {
      const double a = -kPi / 2 + i * kPi / 5, r = i % 2 ? 17 : 42;
      if (i == 0)
        cairo_move_to(cr, w / 2 + r * std::cos(a), h / 2 + 4 + r * std::sin(a));
      else
        cairo_line_to(cr, w / 2 + r * std::cos(a), h / 2 + 4 + r * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_fill(cr);
  });
  Chime(dir / "star.wav", 0.6, {{1175, 0.5}, {1760, 0.3}}, 6.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sample_art SAMPLES_DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  LanternFox(root / "books/101");
  PaperBoatBook(root / "books/102");
  StarWhale(root / "books/103");
  Lobby(root / "content/assets/lobby/texture");
  Sparkle(root / "content/assets/story/atlas");
  NightSky(root / "content/assets/stars/texture");
  std::printf("sample_art: %d files written under %s\n", gWritten, root.c_str());
  return 0;
}
