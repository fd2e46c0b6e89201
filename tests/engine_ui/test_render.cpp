// The renderer: what lands on the frame, and that an unchanged frame costs no drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/ui/graphic.h"
#include "engine/ui/renderer.h"
#include "engine/ui/text.h"
#include "tests/engine_ui/ui_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using eng::Color;
using eng::ui::RectOf;

class UIRender : public uitest::UITest {
 protected:
  // Writes the frame where a person can look at it when UI_TEST_FRAMES names a folder.
  void Keep(const std::string& name) {
    if (const char* dir = std::getenv("UI_TEST_FRAMES")) renderer.WritePng(std::string(dir) + "/" + name + ".png");
  }
  static bool Near(Color a, Color b, float tol = 0.02f) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol && std::abs(a.a - b.a) <= tol;
  }
  // Pixels from the top-left corner of the frame.
  Color At(int x, int y) { return renderer.PixelAt(x, y); }

  std::shared_ptr<eng::Sprite> Checker(int w, int h, eng::Vector4 border = {}) {
    auto tex = eng::Texture2D::Create(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) tex->SetPixel32(x, y, ((x / 8 + y / 8) % 2) ? eng::Color32{255, 0, 0, 255} : eng::Color32{0, 0, 255, 255});
    tex->Apply();
    return eng::Sprite::Create(tex, {0, 0, float(w), float(h)}, {0.5f, 0.5f}, 100, border);
  }

  eng::ui::UIRenderer renderer;
};

const char* const kScreen = R"({"objects": [{"name": "Screen", "transform": {"type": "RectTransform",
    "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
  "components": [{"type": "Image", "fields": {"color": "#204060"}}],
  "children": [
    {"name": "Box", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, 600], "sizeDelta": [400, 200]}},
     "components": [{"type": "Image", "fields": {"color": [1, 1, 0, 1]}}]},
    {"name": "Bar", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, 300], "sizeDelta": [800, 40]}},
     "components": [{"type": "Image", "fields": {"color": "#00ff00", "type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.25}}]},
    {"name": "View", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, -300], "sizeDelta": [600, 200]}},
     "components": [{"type": "RectMask2D"}],
     "children": [{"name": "Wide", "transform": {"type": "RectTransform", "fields": {"sizeDelta": [1000, 100]}},
                   "components": [{"type": "Image", "fields": {"color": "#ff00ff"}}]}]},
    {"name": "Label", "transform": {"type": "RectTransform", "fields": {"anchoredPosition": [0, 0], "sizeDelta": [900, 120]}},
     "components": [{"type": "Text", "fields": {"text": "Hello <b>there</b> 你好", "fontSize": 64, "color": "#ffffff",
                                                "alignment": "MiddleCenter"}}]}
  ]}]})";

TEST_F(UIRender, DrawsColoursFillsMasksAndText) {
  auto canvas = MakeCanvas();
  auto screen = Build(kScreen, canvas.get());
  renderer.Render();
  Keep("basic");
  EXPECT_TRUE(Near(At(20, 20), {0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 1}));
  EXPECT_TRUE(Near(At(540, 360), {1, 1, 0, 1}));               // the box, 600 above the centre
  EXPECT_TRUE(Near(At(540 - 400 + 50, 660), {0, 1, 0, 1}));    // the first quarter of the bar is filled
  EXPECT_FALSE(Near(At(540 + 100, 660), {0, 1, 0, 1}));        // the rest is not
  EXPECT_TRUE(Near(At(540, 1260), {1, 0, 1, 1}));              // inside the mask
  EXPECT_FALSE(Near(At(540 - 400, 1260), {1, 0, 1, 1}));       // the wide child is clipped at the view's edge
  // The text: light pixels across the label's middle, both in the Latin and the Chinese part.
  int lit = 0, litRight = 0;
  for (int x = 90; x < 990; ++x)
    for (int y = 930; y < 990; ++y)
      if (At(x, y).r > 0.8f) {
        ++lit;
        if (x > 700) ++litRight;
      }
  EXPECT_GT(lit, 500);
  EXPECT_GT(litRight, 100);
}

TEST_F(UIRender, AnUnchangedFrameDrawsNothingAndAChangeRedrawsOnlyItsArea) {
  auto canvas = MakeCanvas();
  auto screen = Build(kScreen, canvas.get());
  auto first = renderer.Render();
  EXPECT_TRUE(first.fullRedraw);
  auto again = renderer.Render();
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.drawnItems, 0u);

  auto* box = RectOf(*screen->transform().Find("Box")->gameObject());
  box->SetAnchoredPosition({100, 600});
  auto moved = renderer.Render();
  EXPECT_TRUE(moved.changed);
  EXPECT_FALSE(moved.fullRedraw);
  ASSERT_EQ(moved.damage.size(), 1u);
  EXPECT_LE(moved.damage[0].width, 510);   // the old and new place of the box, nothing more
  EXPECT_LE(moved.damage[0].height, 210);
  EXPECT_TRUE(Near(At(540 + 100 + 150, 360), {1, 1, 0, 1}));
  EXPECT_TRUE(Near(At(540 - 190, 360), {0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 1}));  // uncovered again

  // A frame redrawn in part equals one drawn whole.
  const std::vector<uint8_t> partial(renderer.data(), renderer.data() + renderer.stride() * renderer.height());
  renderer.Invalidate();
  renderer.Render();
  const std::vector<uint8_t> whole(renderer.data(), renderer.data() + renderer.stride() * renderer.height());
  EXPECT_TRUE(partial == whole);

  // Putting the box after its sibling changes the order: everything is drawn again.
  box->transform().SetAsLastSibling();
  EXPECT_TRUE(renderer.Render().fullRedraw);
}

TEST_F(UIRender, SpritesAreDrawnSimpleSlicedAndTinted) {
  auto canvas = MakeCanvas();
  auto a = eng::ui::CreateUIObject("Simple", &canvas->transform());
  auto img = a->AddComponent<eng::ui::Image>();
  img->SetSprite(Checker(64, 64));
  RectOf(*a)->SetSizeDelta({128, 128});
  RectOf(*a)->SetAnchoredPosition({-300, 0});
  auto b = eng::ui::CreateUIObject("Sliced", &canvas->transform());
  auto sliced = b->AddComponent<eng::ui::Image>();
  sliced->SetSprite(Checker(64, 64, {16, 16, 16, 16}));
  sliced->SetType(eng::ui::ImageType::Sliced);
  sliced->SetColor({1, 1, 1, 1});
  RectOf(*b)->SetSizeDelta({400, 100});
  RectOf(*b)->SetAnchoredPosition({200, 0});
  auto c = eng::ui::CreateUIObject("Tinted", &canvas->transform());
  auto tinted = c->AddComponent<eng::ui::Image>();
  tinted->SetSprite(Checker(64, 64));
  tinted->SetColor({0, 1, 1, 1});
  RectOf(*c)->SetSizeDelta({64, 64});
  RectOf(*c)->SetAnchoredPosition({0, -300});
  renderer.Render();
  Keep("sprites");
  // Simple: 2 screen pixels per texel; the top-left texel (0, 63) is red, the next square blue.
  EXPECT_TRUE(Near(At(540 - 300 - 64 + 4, 960 - 64 + 4), {1, 0, 0, 1}, 0.05f));
  EXPECT_TRUE(Near(At(540 - 300 - 64 + 20, 960 - 64 + 4), {0, 0, 1, 1}, 0.05f));
  // Sliced: the corners keep one pixel per texel (16 units of border), the middle stretches.
  EXPECT_TRUE(Near(At(540 + 200 - 200 + 4, 960 - 50 + 4), {1, 0, 0, 1}, 0.05f));
  EXPECT_TRUE(Near(At(540 + 200 - 200 + 12, 960 - 50 + 4), {0, 0, 1, 1}, 0.05f));
  // Tinted cyan: red squares turn black, blue ones stay blue.
  EXPECT_TRUE(Near(At(540 - 32 + 2, 960 + 300 - 32 + 2), {0, 0, 0, 1}, 0.05f));
  EXPECT_TRUE(Near(At(540 - 32 + 10, 960 + 300 - 32 + 2), {0, 0, 1, 1}, 0.05f));
}

TEST_F(UIRender, AFlippedImageIsMirroredAboutItsCentre) {
  auto canvas = MakeCanvas();
  auto go = eng::ui::CreateUIObject("Flipped", &canvas->transform());
  auto img = go->AddComponent<eng::ui::Image>();
  // Left half red, right half blue.
  auto tex = eng::Texture2D::Create(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) tex->SetPixel32(x, y, x < 2 ? eng::Color32{255, 0, 0, 255} : eng::Color32{0, 0, 255, 255});
  tex->Apply();
  img->SetSprite(eng::Sprite::Create(tex, {0, 0, 4, 2}, {0.5f, 0.5f}));
  RectOf(*go)->SetSizeDelta({400, 200});
  renderer.Render();
  EXPECT_TRUE(Near(At(540 - 150, 960), {1, 0, 0, 1}, 0.05f));
  img->SetFlip(true, false);
  renderer.Render();
  EXPECT_TRUE(Near(At(540 - 150, 960), {0, 0, 1, 1}, 0.05f));
  EXPECT_TRUE(Near(At(540 + 150, 960), {1, 0, 0, 1}, 0.05f));
}

TEST_F(UIRender, AHalfDarkMaskDimsWhatIsBehindIt) {
  auto canvas = MakeCanvas();
  Build(kScreen, canvas.get());
  auto mask = eng::ui::CreateUIObject("mask", &canvas->transform());
  RectOf(*mask)->SetSizeDelta({1080, 1920});
  mask->AddComponent<eng::ui::Image>()->SetColor({0, 0, 0, 0.5f});
  renderer.Render();
  EXPECT_TRUE(Near(At(540, 360), {0.5f, 0.5f, 0, 1}));
  std::string error;
  testsupport::TempDir dir("ui_render");
  EXPECT_TRUE(renderer.WritePng(dir.str() + "/frame.png", &error)) << error;
  EXPECT_GT(std::filesystem::file_size(dir.str() + "/frame.png"), 1000u);
  EXPECT_FALSE(renderer.WritePng(dir.str() + "/no/such/folder/frame.png", &error));
  EXPECT_NE(error.find("frame.png"), std::string::npos);
}

}  // namespace
