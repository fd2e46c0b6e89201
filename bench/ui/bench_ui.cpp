// UI benchmarks, each beside its peer in the same run:
//  - a full draw of a typical 1080x1920 screen (a background picture, 20 list rows each with an
//    icon and two texts, a dialog over a half-dark mask) vs the same drawing made by a plain
//    program calling Cairo and Pango directly (its pictures decoded and its texts laid out once,
//    as such a program would keep them; the pictures scaled by Cairo at every draw): within 1.3x;
//  - a frame in which nothing changed vs that full draw: at most 5% of it;
//  - 10,000 running tweens (DOTween.To with setter callbacks) stepped for one frame vs a plain loop
//    computing the same eased values into the same floats: within 1.5x; and 10,000 tweens of UI
//    properties (alpha, colour, anchored position, scale of 10,000 images) vs a plain loop writing
//    the same eased values into the same properties: within 1.5x too;
//  - a press and a release on a screen of 500 elements (two raycasts through the event system,
//    the button's events) as a share of a 60 fps frame: under 2%; a plain loop testing the same
//    500 rectangles twice is printed for scale.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/report.h"
#include "engine/engine.h"
#include "engine/scene_document.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/renderer.h"
#include "engine/ui/screen.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/tween.h"
#include "engine/ui/tween_shortcuts.h"

namespace {

using namespace eng::ui;
using eng::Color;
using eng::Rect;
using eng::Vector2;

constexpr int kRows = 20;
constexpr float kRowHeight = 84;
constexpr float kListTop = 1920 - 120;  // the first row's top, from the bottom of the screen

// The pictures: a 1080x1920 background (a vertical gradient with soft circles) and a 128x128 icon.
std::shared_ptr<eng::Texture2D> Background() {
  auto t = eng::Texture2D::Create(1080, 1920);
  auto px = t->mutablePixels();
  for (int y = 0; y < 1920; ++y)
    for (int x = 0; x < 1080; ++x) {
      const float k = y / 1920.0f;
      const float d = std::hypot(x - 540.0f, y - 700.0f) / 800;
      px[static_cast<size_t>(y) * 1080 + x] = {static_cast<uint8_t>(40 + 60 * k), static_cast<uint8_t>(70 + 40 * d),
                                               static_cast<uint8_t>(120 + 80 * (1 - k)), 255};
    }
  t->Apply();
  return t;
}

std::shared_ptr<eng::Texture2D> Icon() {
  auto t = eng::Texture2D::Create(128, 128);
  auto px = t->mutablePixels();
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const float d = std::hypot(x - 63.5f, y - 63.5f);
      const uint8_t a = d < 60 ? 255 : d < 64 ? static_cast<uint8_t>(255 * (64 - d) / 4) : 0;
      px[static_cast<size_t>(y) * 128 + x] = {static_cast<uint8_t>(230 - y), static_cast<uint8_t>(120 + x / 2), 60, a};
    }
  t->Apply();
  return t;
}

std::string RowTitle(int i) { return "Chapter " + std::to_string(i + 1) + ": The lantern keeper"; }
std::string RowSubtitle(int i) { return std::to_string(12 + i) + " pages, read " + std::to_string((i * 37) % 100) + "%"; }
const char* const kDialogTitle = "Infomation";
const char* const kDialogText = "Connection error, please check your local network.";
const char* const kButtonText = "Confirm";

// ---- the screen, as a template ----

struct Screen1080 {
  std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
  std::shared_ptr<eng::GameObject> canvas;
  std::unique_ptr<UIRenderer> renderer = std::make_unique<UIRenderer>();

  Screen1080() {
    RegisterUIComponents();
    Screen::SetResolution(1080, 1920);
    std::string rows;
    for (int i = 0; i < kRows; ++i) {
      const float top = kListTop - i * kRowHeight - 960;  // canvas units from the centre
      rows += std::string(i ? "," : "") + R"({"name": "Row", "transform": {"type": "RectTransform",
          "fields": {"anchoredPosition": [0, )" + std::to_string(top - kRowHeight / 2) + R"(], "sizeDelta": [1000, 80]}},
        "children": [
          {"name": "Icon", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [-450, 0], "sizeDelta": [72, 72]}},
           "components": [{"type": "Image"}]},
          {"name": "Title", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [60, 16], "sizeDelta": [860, 44]}},
           "components": [{"type": "Text", "fields": {"text": ")" + RowTitle(i) + R"(", "fontSize": 32, "color": "#ffffff"}}]},
          {"name": "Sub", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [60, -22], "sizeDelta": [860, 32]}},
           "components": [{"type": "Text", "fields": {"text": ")" + RowSubtitle(i) + R"(", "fontSize": 24, "color": "#d0d8e8"}}]}]})";
    }
    const std::string json = R"({"objects": [{"name": "Canvas", "transform": {"type": "RectTransform"},
      "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                      "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"}}, {"type": "GraphicRaycaster"}],
      "children": [
        {"name": "Background", "transform": {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
         "components": [{"type": "Image"}]},
        {"name": "List", "transform": {"type": "RectTransform"}, "children": [)" + rows + R"(]},
        {"name": "mask", "transform": {"type": "RectTransform", "fields": {"sizeDelta": [1080, 1920]}},
         "components": [{"type": "Image", "fields": {"color": [0, 0, 0, 0.5]}}]},
        {"name": "Dialog", "transform": {"type": "RectTransform", "fields": {"sizeDelta": [900, 560]}},
         "components": [{"type": "Image", "fields": {"color": "#f6f1e7"}}],
         "children": [
           {"name": "Title", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, 200], "sizeDelta": [800, 70]}},
            "components": [{"type": "Text", "fields": {"text": ")" + std::string(kDialogTitle) + R"(", "fontSize": 48, "color": "#3a2e22", "alignment": "MiddleCenter"}}]},
           {"name": "Msg", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, 40], "sizeDelta": [780, 200]}},
            "components": [{"type": "Text", "fields": {"text": ")" + std::string(kDialogText) + R"(", "fontSize": 38, "color": "#3a2e22", "alignment": "MiddleCenter"}}]},
           {"name": "Ok", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, -190], "sizeDelta": [420, 120]}},
            "components": [{"type": "Image", "fields": {"color": "#e0833a"}}, {"type": "Button"}],
            "children": [{"name": "Label", "transform": {"type": "RectTransform", "fields": {"sizeDelta": [420, 120]}},
                          "components": [{"type": "Text", "fields": {"text": ")" + std::string(kButtonText) + R"(", "fontSize": 44, "color": "#ffffff", "alignment": "MiddleCenter"}}]}]}]}
      ]}]})";
    canvas = eng::InstantiateJson(json, "bench screen");
    auto bg = eng::Sprite::Create(Background(), {0, 0, 1080, 1920}, {0.5f, 0.5f});
    auto icon = eng::Sprite::Create(Icon(), {0, 0, 128, 128}, {0.5f, 0.5f});
    canvas->transform().Find("Background")->gameObject()->GetComponent<Image>()->SetSprite(bg);
    auto& list = *canvas->transform().Find("List");
    for (int i = 0; i < list.childCount(); ++i)
      list.GetChild(i)->Find("Icon")->gameObject()->GetComponent<Image>()->SetSprite(icon);
    engine->Step(1.0 / 60);
    renderer->Render();
    renderer->Invalidate();
    renderer->Render();  // the scaled pictures are kept from the second frame on
  }
  ~Screen1080() {
    renderer.reset();
    engine->DestroyAll();
  }
};

void BM_UIFullDraw(benchmark::State& state) {
  Screen1080 s;
  for (auto _ : state) {
    s.renderer->Invalidate();
    const RenderStats st = s.renderer->Render();
    if (!st.fullRedraw || st.items != 3 * kRows + 7) {
      state.SkipWithError(("the frame drew " + std::to_string(st.items) + " items").c_str());
      break;
    }
    benchmark::DoNotOptimize(s.renderer->data());
  }
}
BENCHMARK(BM_UIFullDraw)->Unit(benchmark::kMillisecond);

void BM_UIUnchangedFrame(benchmark::State& state) {
  Screen1080 s;
  for (auto _ : state) {
    const RenderStats st = s.renderer->Render();
    if (st.changed) {
      state.SkipWithError("an unchanged screen was drawn again");
      break;
    }
  }
}
BENCHMARK(BM_UIUnchangedFrame)->Unit(benchmark::kMillisecond);

// The peer: the same picture drawn with Cairo and Pango by hand.
struct PlainDrawing {
  cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1080, 1920);
  cairo_surface_t* bg = nullptr;
  cairo_surface_t* icon = nullptr;
  PangoContext* ctx = nullptr;
  std::vector<PangoLayout*> layouts;

  static cairo_surface_t* FromTexture(const eng::Texture2D& t) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.width(), t.height());
    cairo_surface_flush(s);
    uint8_t* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    auto px = t.pixels();
    for (int y = 0; y < t.height(); ++y)
      for (int x = 0; x < t.width(); ++x) {
        const eng::Color32 c = px[static_cast<size_t>(t.height() - 1 - y) * t.width() + x];
        const uint32_t a = c.a;
        reinterpret_cast<uint32_t*>(d + y * stride)[x] =
            (a << 24) | ((c.r * a / 255) << 16) | ((c.g * a / 255) << 8) | (c.b * a / 255);
      }
    cairo_surface_mark_dirty(s);
    return s;
  }

  PangoLayout* Layout(const std::string& text, float size, bool centred, float width) {
    PangoLayout* l = pango_layout_new(ctx);
    PangoFontDescription* d = pango_font_description_from_string("DejaVu Sans,WenQuanYi Micro Hei");
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    pango_layout_set_font_description(l, d);
    pango_font_description_free(d);
    pango_layout_set_width(l, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    if (centred) pango_layout_set_alignment(l, PANGO_ALIGN_CENTER);
    pango_layout_set_text(l, text.c_str(), -1);
    layouts.push_back(l);
    return l;
  }

  PlainDrawing() {
    bg = FromTexture(*Background());
    icon = FromTexture(*Icon());
    ctx = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(ctx, o);
    cairo_font_options_destroy(o);
    for (int i = 0; i < kRows; ++i) {
      Layout(RowTitle(i), 32, false, 860);
      Layout(RowSubtitle(i), 24, false, 860);
    }
    Layout(kDialogTitle, 48, true, 800);
    Layout(kDialogText, 38, true, 780);
    Layout(kButtonText, 44, true, 420);
  }
  ~PlainDrawing() {
    for (auto* l : layouts) g_object_unref(l);
    g_object_unref(ctx);
    cairo_surface_destroy(icon);
    cairo_surface_destroy(bg);
    cairo_surface_destroy(frame);
  }

  void Picture(cairo_t* cr, cairo_surface_t* s, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, w / cairo_image_surface_get_width(s), h / cairo_image_surface_get_height(s));
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  void Text(cairo_t* cr, PangoLayout* l, double x, double y, double r, double g, double b) {
    cairo_set_source_rgb(cr, r, g, b);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, l);
  }

  void Draw() {
    cairo_t* cr = cairo_create(frame);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    Picture(cr, bg, 0, 0, 1080, 1920);
    for (int i = 0; i < kRows; ++i) {
      const double top = 1920 - kListTop + i * kRowHeight + 2;  // y down
      Picture(cr, icon, 540 - 450 - 36, top + 4, 72, 72);
      Text(cr, layouts[static_cast<size_t>(2 * i)], 540 + 60 - 430, top + 2, 1, 1, 1);
      Text(cr, layouts[static_cast<size_t>(2 * i + 1)], 540 + 60 - 430, top + 46, 0.82, 0.85, 0.91);
    }
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_rectangle(cr, 0, 0, 1080, 1920);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.965, 0.945, 0.906);
    cairo_rectangle(cr, 90, 680, 900, 560);
    cairo_fill(cr);
    const size_t n = layouts.size();
    Text(cr, layouts[n - 3], 140, 705, 0.23, 0.18, 0.13);
    Text(cr, layouts[n - 2], 150, 820, 0.23, 0.18, 0.13);
    cairo_set_source_rgb(cr, 0.88, 0.51, 0.23);
    cairo_rectangle(cr, 330, 1090, 420, 120);
    cairo_fill(cr);
    Text(cr, layouts[n - 1], 330, 1120, 1, 1, 1);
    cairo_destroy(cr);
    cairo_surface_flush(frame);
  }
};

void BM_PlainCairoPangoDraw(benchmark::State& state) {
  PlainDrawing p;
  p.Draw();
  for (auto _ : state) {
    p.Draw();
    benchmark::DoNotOptimize(cairo_image_surface_get_data(p.frame));
  }
}
BENCHMARK(BM_PlainCairoPangoDraw)->Unit(benchmark::kMillisecond);

// ---- tweens ----

constexpr int kTweens = 10000;
const Ease kEases[4] = {Ease::OutQuad, Ease::InOutSine, Ease::OutCubic, Ease::Linear};

// The UI's own tweens: 10,000 images, each with one running tween of what screens animate (its
// alpha, its colour, its anchored position, its scale), written through the objects' setters.
struct TweenedImages {
  eng::Engine engine;
  std::shared_ptr<eng::GameObject> canvas;
  std::vector<std::shared_ptr<Image>> images;
  TweenedImages() {
    RegisterUIComponents();
    DOTween::ResetForTests();
    canvas = CreateUIObject("Canvas");
    canvas->AddComponent<Canvas>();
    images.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
      auto go = CreateUIObject("Img", &canvas->transform());
      images.push_back(go->AddComponent<Image>());
    }
  }
  ~TweenedImages() { DOTween::ResetForTests(); }
  static Vector2 EndPos(int i) { return {static_cast<float>(i % 100) * 10, static_cast<float>(i / 100) * 10}; }
  static Color EndColor(int i) { return {0.5f, static_cast<float>(i % 7) / 7, 0.25f, 0.8f}; }
};

void BM_PropertyTweens10000(benchmark::State& state) {
  TweenedImages w;
  for (int i = 0; i < kTweens; ++i) {
    const auto& img = w.images[static_cast<size_t>(i)];
    std::shared_ptr<Tween> t;
    switch (i % 4) {
      case 0: t = DOFade(img, 0.0f, 1e4f); break;
      case 1: t = DOColor(img, TweenedImages::EndColor(i), 1e4f); break;
      case 2: t = DOAnchorPos(std::static_pointer_cast<eng::ui::RectTransform>(img->gameObject()->transformPtr()), TweenedImages::EndPos(i), 1e4f); break;
      default: t = DOScale(img->gameObject()->transformPtr(), {2, 2, 1}, 1e4f); break;
    }
    t->SetEase(kEases[i / 4 % 4]);
  }
  DOTween::Update(1.0f / 60, 1.0f / 60);  // every tween has started
  const float alpha = w.images[0]->color().a;
  const float x = w.images[2]->rectTransform()->anchoredPosition().x;
  for (auto _ : state) DOTween::Update(1.0f / 60, 1.0f / 60);
  if (!(w.images[0]->color().a < alpha) || !(w.images[2]->rectTransform()->anchoredPosition().x > x))
    state.SkipWithError("the tweens did not move");
}
BENCHMARK(BM_PropertyTweens10000)->Unit(benchmark::kMicrosecond);

// The peer: a plain loop over a dense array that eases the same values with the same functions
// and writes them into the same properties of the same objects, through the same setters (what a
// hand-written animation of these screens would do). A peer writing plain floats of its own would
// leave out the property writes, which are part of every UI tween's frame.
void BM_PlainPropertyLoop10000(benchmark::State& state) {
  TweenedImages w;
  struct Plain {
    Image* image;
    eng::ui::RectTransform* rect;
    eng::Transform* transform;
    int kind;
    float from[4], to[4];
    float elapsed, duration;
    Ease ease;
  };
  std::vector<Plain> items;
  items.reserve(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    Image* img = w.images[static_cast<size_t>(i)].get();
    Plain p{img, img->rectTransform(), &img->transform(), i % 4, {}, {}, 1.0f / 60, 1e4f, kEases[i / 4 % 4]};
    const Color c = img->color(), e = TweenedImages::EndColor(i);
    const Vector2 a = img->rectTransform()->anchoredPosition(), b = TweenedImages::EndPos(i);
    const eng::Vector3 s = img->transform().localScale();
    switch (p.kind) {
      case 0: p.from[0] = c.a, p.to[0] = 0; break;
      case 1: p.from[0] = c.r, p.from[1] = c.g, p.from[2] = c.b, p.from[3] = c.a, p.to[0] = e.r, p.to[1] = e.g, p.to[2] = e.b, p.to[3] = e.a; break;
      case 2: p.from[0] = a.x, p.from[1] = a.y, p.to[0] = b.x, p.to[1] = b.y; break;
      default: p.from[0] = s.x, p.from[1] = s.y, p.from[2] = s.z, p.to[0] = 2, p.to[1] = 2, p.to[2] = 1; break;
    }
    items.push_back(p);
  }
  auto lerp = [](const Plain& p, int k, float e) { return p.from[k] + (p.to[k] - p.from[k]) * e; };
  for (auto _ : state) {
    for (Plain& p : items) {
      p.elapsed += 1.0f / 60;
      const float e = EvaluateEase(p.ease, std::min(1.0f, p.elapsed / p.duration));
      switch (p.kind) {
        case 0: {
          Color c = p.image->color();
          c.a = lerp(p, 0, e);
          p.image->SetColor(c);
          break;
        }
        case 1: p.image->SetColor({lerp(p, 0, e), lerp(p, 1, e), lerp(p, 2, e), lerp(p, 3, e)}); break;
        case 2: p.rect->SetAnchoredPosition({lerp(p, 0, e), lerp(p, 1, e)}); break;
        default: p.transform->SetLocalScale({lerp(p, 0, e), lerp(p, 1, e), lerp(p, 2, e)}); break;
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainPropertyLoop10000)->Unit(benchmark::kMicrosecond);

// Tweens of values of the caller's own, through setter callbacks (DOTween.To from scripts and the
// toolkit), beside a plain loop easing the same values into the same floats.
void BM_Tweens10000(benchmark::State& state) {
  eng::Engine engine;
  DOTween::ResetForTests();
  std::vector<float> values(kTweens, 0.0f);
  for (int i = 0; i < kTweens; ++i) {
    float* v = &values[static_cast<size_t>(i)];
    auto t = DOTween::To([v] { return *v; }, [v](const float& x) { *v = x; }, 100.0f + static_cast<float>(i), 1e4f);
    t->SetEase(kEases[i % 4]);
  }
  DOTween::Update(1.0f / 60, 1.0f / 60);  // every tween has started
  const std::vector<float> first = values;
  for (auto _ : state) {
    DOTween::Update(1.0f / 60, 1.0f / 60);
    benchmark::DoNotOptimize(values.data());
  }
  // (InOutSine starts too flat to leave 0 in a few frames of 10,000 seconds.)
  for (size_t i = 0; i < values.size(); ++i)
    if (kEases[i % 4] != Ease::InOutSine && !(values[i] > first[i])) {
      state.SkipWithError("the tweens did not move");
      break;
    }
  DOTween::ResetForTests();
}
BENCHMARK(BM_Tweens10000)->Unit(benchmark::kMicrosecond);

void BM_PlainEasingLoop10000(benchmark::State& state) {
  struct Plain {
    float* target;
    float from, to, elapsed, duration;
    Ease ease;
  };
  std::vector<float> values(kTweens, 0.0f);
  std::vector<Plain> items;
  for (int i = 0; i < kTweens; ++i)
    items.push_back({&values[static_cast<size_t>(i)], 0, 100.0f + static_cast<float>(i), 1.0f / 60, 1e4f, kEases[i % 4]});
  for (auto _ : state) {
    for (Plain& p : items) {
      p.elapsed += 1.0f / 60;
      const float t = std::min(1.0f, p.elapsed / p.duration);
      *p.target = p.from + (p.to - p.from) * EvaluateEase(p.ease, t);
    }
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_PlainEasingLoop10000)->Unit(benchmark::kMicrosecond);


// ---- raycasts ----

struct Grid500 {
  eng::Engine engine;
  std::shared_ptr<eng::GameObject> canvas;
  std::vector<Rect> rects;  // the cells on the screen, pixels y up
  int clicks = 0;
  EventSystem* es = nullptr;

  Grid500() {
    RegisterUIComponents();
    Screen::SetResolution(1080, 1920);
    canvas = CreateUIObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();
    es = eng::GameObject::Create("EventSystem")->AddComponent<EventSystem>().get();
    // 20 rows of 25 cells, each an image; every tenth a button. The press lands on the last cell.
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 25; ++c) {
        auto cell = CreateUIObject("Cell", &canvas->transform());
        auto* rt = RectOf(*cell);
        rt->SetSizeDelta({40, 40});
        rt->SetAnchoredPosition({-500.0f + c * 42, 900.0f - r * 90});
        cell->AddComponent<Image>();
        if ((r * 25 + c) % 10 == 9) cell->AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
        rects.push_back({540 - 500.0f + c * 42 - 20, 960 + 900.0f - r * 90 - 20, 40, 40});
      }
    engine.Step(1.0 / 60);
  }
};

void BM_PressReleaseRaycast500(benchmark::State& state) {
  Grid500 g;
  // The last cell: a button at (508, 60) in canvas units from the centre.
  const Rect& last = g.rects.back();
  const eng::Vector2 at{last.x + 20, 1920 - (last.y + 20)};
  for (auto _ : state) {
    EventSystem::Input::Press(at);
    EventSystem::Input::Release(at);
    g.es->ProcessInput();
  }
  if (g.clicks != static_cast<int>(state.iterations())) state.SkipWithError("a tap did not click the button");
}
BENCHMARK(BM_PressReleaseRaycast500)->Unit(benchmark::kMicrosecond);

void BM_PlainRectLoop500(benchmark::State& state) {
  Grid500 g;
  const Rect& last = g.rects.back();
  const eng::Vector2 at{last.x + 20, last.y + 20};
  for (auto _ : state) {
    int hits = 0;
    for (int pass = 0; pass < 2; ++pass)
      for (auto it = g.rects.rbegin(); it != g.rects.rend(); ++it)
        if (it->Contains(at)) {
          ++hits;
          break;
        }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_PlainRectLoop500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv, {.repetitions = 5, .randomInterleaving = true});
  report.Run();
  report.Time("full draw of a 1080x1920 screen vs plain Cairo+Pango", "BM_UIFullDraw", "BM_PlainCairoPangoDraw", 1.3);
  report.Time("unchanged frame vs full draw", "BM_UIUnchangedFrame", "BM_UIFullDraw", 0.05);
  report.Time("10,000 tweens, one frame vs plain easing loop", "BM_Tweens10000", "BM_PlainEasingLoop10000", 1.5);
  report.Time("10,000 UI property tweens vs plain loop into the same properties", "BM_PropertyTweens10000",
              "BM_PlainPropertyLoop10000", 1.5);
  const double tap = report.runs().Seconds("BM_PressReleaseRaycast500");
  report.Ratio("press+release over 500 elements, share of a 16.7 ms frame", "BM_PressReleaseRaycast500", tap, 1.0 / 60,
               benchsupport::Report::Better::Lower, 0.02, benchsupport::Quantity::Seconds);
  report.Time("press+release vs plain loop over the 500 rectangles", "BM_PressReleaseRaycast500", "BM_PlainRectLoop500",
              benchsupport::Report::kNoTarget);
  return report.Finish();
}
