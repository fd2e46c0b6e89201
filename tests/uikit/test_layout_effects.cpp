// Layout, text and screen effects: letter spacing, mirrored images (on the rendered frame), the
// safe area, aspect scaling, particle scaling, drag callbacks, the curve holder, and the wave
// distortion as a render effect.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/media/sprite.h"
#include "engine/ui/camera.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/renderer.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "tests/uikit/uikit_fixture.h"
#include "uikit/LayoutEffects.h"
#include "uikit/ScreenPostEffect.h"

namespace {

using eng::Color;
using eng::Color32;
using eng::ui::RectOf;
using eng::ui::Screen;
using namespace uikit;

// Checks small components that change how an element is drawn, placed or scaled, mostly by adding
// one to a fresh element and reading the result from the neighbouring component, the transform or
// the rendered frame. Element creates the canvas on first use and hangs each new object under it.
// Several tests change the Screen first, since the scale and inset components work from its
// resolution and safe area. The rendering tests take a plain frame before the effect is added and
// compare later frames with it, so that order matters.
class Effects : public uikittest::UIKitTest {
 protected:
  std::shared_ptr<eng::GameObject> Element(const std::string& name = "Element") {
    if (!canvas) canvas = MakeCanvas();
    return eng::ui::CreateUIObject(name, &canvas->transform());
  }
};

// The spacing of 1 is the component's own default, applied as soon as it is added. Disabling it
// sets the text back to 0, not to an earlier value.
TEST_F(Effects, TextSpacingIsTheTextsLetterSpacing) {
  auto go = Element();
  auto text = go->AddComponent<eng::ui::Text>();
  text->SetText("ab\ncd");
  auto spacing = go->AddComponent<TextSpacing>();
  EXPECT_FLOAT_EQ(text->letterSpacing(), 1);
  spacing->SetTextSpacing(4);
  EXPECT_FLOAT_EQ(text->letterSpacing(), 4);
  spacing->SetEnabled(false);
  EXPECT_FLOAT_EQ(text->letterSpacing(), 0);
  Element("NoText")->AddComponent<TextSpacing>();
  EXPECT_TRUE(log.Contains("Missing Text component"));
}

TEST_F(Effects, BothFlipsTurnThePictureHalfWayRound) {
  // A 2 x 2 picture: red bottom-left, green bottom-right, blue top-left, white top-right.
  auto tex = eng::Texture2D::Create(2, 2);
  tex->SetPixel32(0, 0, {255, 0, 0, 255});
  tex->SetPixel32(1, 0, {0, 255, 0, 255});
  tex->SetPixel32(0, 1, {0, 0, 255, 255});
  tex->SetPixel32(1, 1, {255, 255, 255, 255});
  // Point filtering keeps each texel a flat 200 x 200 block of the 400 pixel image, so a sample
  // 100 pixels from the centre on both axes hits the middle of one block.
  tex->filterMode = eng::FilterMode::Point;
  auto go = Element();
  RectOf(*go)->SetSizeDelta({400, 400});
  go->AddComponent<eng::ui::Image>()->SetSprite(eng::Sprite::Create(tex, {0, 0, 2, 2}, {0.5f, 0.5f}));
  eng::ui::UIRenderer renderer;
  Step();
  renderer.Render();
  auto at = [&](int x, int y) { return renderer.PixelAt(x, y); };  // frame pixels, y down
  const Color topLeft = at(540 - 100, 960 - 100), bottomRight = at(540 + 100, 960 + 100);
  EXPECT_NEAR(topLeft.b, 1, 0.02f);
  EXPECT_NEAR(bottomRight.g, 1, 0.02f);
  auto flip = go->AddComponent<ImageFlip>();
  flip->SetFlipHorizontal(true);
  flip->SetFlipVertical(true);
  EXPECT_TRUE(flip->FlipHorizontal());
  Step();
  renderer.Render();
  const Color tl = at(540 - 100, 960 - 100), br = at(540 + 100, 960 + 100), tr = at(540 + 100, 960 - 100);
  // White is full in red, green and blue, so the checks for 0 are what tell pure green and pure
  // red from the white corner.
  EXPECT_NEAR(tl.g, 1, 0.02f);  // the green corner now at the top-left
  EXPECT_NEAR(tl.r, 0, 0.02f);
  EXPECT_NEAR(br.b, 1, 0.02f);
  EXPECT_NEAR(tr.r, 1, 0.02f);  // red at the top-right
  EXPECT_NEAR(tr.g, 0, 0.02f);
  // Disabling the component has to clear the flag on the Image too, or the picture would stay
  // mirrored.
  flip->SetEnabled(false);
  EXPECT_FALSE(go->GetComponent<eng::ui::Image>()->flipHorizontal());
}

// The safe area's origin is the bottom-left: its yMin is the bottom inset.
TEST_F(Effects, SafeAreaInsetsTheEdges) {
  // The area reaches from (30, 50) to (1040, 1820) on a 1080 x 1920 screen, so the upper offsets
  // are 1040 - 1080 = -40 and 1820 - 1920 = -100.
  Screen::SetSafeArea({30, 50, 1080 - 30 - 40, 1920 - 50 - 100});
  auto go = Element("Panel");
  auto* rt = RectOf(*go);
  // With the anchors on the parent's corners, offsetMin and offsetMax are the insets themselves.
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({1, 1});
  rt->SetSizeDelta({0, 0});
  auto pin = go->AddComponent<PinToSafeArea>();
  EXPECT_EQ(pin->parentRectTransform.get(), RectOf(*canvas));
  EXPECT_EQ(rt->offsetMin(), (eng::Vector2{30, 50}));
  EXPECT_EQ(rt->offsetMax(), (eng::Vector2{-40, -100}));
  EXPECT_EQ(pin->lastSafeArea, Screen::safeArea());
  // A screen twice as large in pixels as the canvas: half the insets in canvas units.
  Screen::SetResolution(2160, 3840);
  Screen::SetSafeArea({0, 200, 2160, 3840 - 200 - 100});
  // The canvas must take on the new resolution before the pin is applied again, since the insets
  // are divided by its scale: 200 / 2 = 100 and 100 / 2 = 50.
  eng::ui::UpdateCanvases();
  // Switching the pin off and on makes it read the safe area again without running a frame.
  pin->SetEnabled(false);
  pin->SetEnabled(true);
  EXPECT_EQ(rt->offsetMin(), (eng::Vector2{0, 100}));
  EXPECT_EQ(rt->offsetMax(), (eng::Vector2{0, -50}));
}

TEST_F(Effects, AspectScalingOnTallAndWideScreens) {
  struct Case {
    int w, h;
    float pinToScale, scaleToPin;
  };
  // Both scales are the reference ratio 1920 / 1080 = 1.7778 divided by the screen's height over
  // width. For 1080 x 2340 that is 1.7778 / 2.1667 = 0.8205. For 1536 x 2048 it is 1.7778 / 1.3333
  // = 1.3333, which ScaleToPin uses while PinToScale stays at 1.
  const Case cases[] = {{1080, 2340, 0.8205f, 0.8205f}, {1080, 1920, 1, 1}, {1536, 2048, 1, 1.3333f}};
  for (const Case& c : cases) {
    Screen::SetResolution(c.w, c.h);
    auto a = Element("A");
    a->AddComponent<PinToScale>();
    auto b = Element("B");
    auto s = b->AddComponent<ScaleToPin>();
    Step();
    EXPECT_NEAR(a->transform().localScale().x, c.pinToScale, 1e-4f) << c.w << "x" << c.h;
    EXPECT_NEAR(b->transform().localScale().y, c.scaleToPin, 1e-4f) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(b->transform().localScale().z, 1);
    EXPECT_NEAR(s->curScale, static_cast<float>(c.h) / c.w, 1e-5f);
  }
}

// Anything of type ParticleSystem (the engine's particle systems are named so).
class FakeParticles : public eng::Behaviour {
 public:
  std::string_view TypeName() const override { return "ParticleSystem"; }
};

// At 1080 x 2400 the factor is 1.7778 / 2.2222 = 0.8. It multiplies the scale an object already
// has, so the burst goes from 2 to 1.6 and the other from 1 to 0.8.
TEST_F(Effects, ParticlesShrinkOnNarrowScreens) {
  for (auto [w, h, want] : {std::tuple{1080, 2400, 0.8f}, std::tuple{1080, 1920, 1.0f}}) {
    Screen::SetResolution(w, h);
    auto root = Element("Effects");
    auto burst = eng::ui::CreateUIObject("Burst", &root->transform());
    burst->transform().SetLocalScale({2, 2, 2});
    burst->AddComponent<FakeParticles>();
    auto off = eng::ui::CreateUIObject("Off", &root->transform());
    off->AddComponent<FakeParticles>();
    off->SetActive(false);
    // Added after the children, because scaleDatas is already filled when it is checked, before a
    // frame has run.
    auto scale = root->AddComponent<UIParticleScale>();
    EXPECT_EQ(scale->scaleDatas.size(), 2u);  // inactive ones too
    Step();
    EXPECT_NEAR(burst->transform().localScale().x, 2 * want, 1e-5f);
    EXPECT_NEAR(off->transform().localScale().y, want, 1e-5f);
  }
}

TEST_F(Effects, DragHelperCallsBackWithItsObject) {
  auto go = Element("Handle");
  RectOf(*go)->SetSizeDelta({300, 300});
  go->AddComponent<eng::ui::Image>();
  auto drag = go->AddComponent<UIDragHelper>();
  std::string calls;
  // Each callback leaves one letter, so the string records both order and number; a question mark
  // would mean the wrong object was passed. The first move both starts the drag and counts as a
  // drag step, hence three d for three moves.
  drag->onDragStart = [&](std::shared_ptr<eng::GameObject> o) { calls += o == go ? "S" : "?"; };
  drag->onDrag = [&](std::shared_ptr<eng::GameObject> o) { calls += o == go ? "d" : "?"; };
  drag->onDragEnd = [&](std::shared_ptr<eng::GameObject> o) { calls += o == go ? "E" : "?"; };
  Step();
  eng::ui::EventSystem::Input::Press({540, 960});
  for (int i = 1; i <= 3; ++i) {
    eng::ui::EventSystem::Input::Move({540.0f + 30 * i, 960});
    Step();
  }
  eng::ui::EventSystem::Input::Release({630, 960});
  Step();
  EXPECT_EQ(calls, "SdddE");
}

TEST_F(Effects, TheCurveHolderReadsItsCurveFromADocument) {
  canvas = MakeCanvas();
  auto go = Build(R"({"objects": [{"name": "Curve", "components": [
      {"type": "AnimationCurveTutor", "fields": {"anim": [[0, 0, 0, 0], [1, 2, 0, 0]]}}]}]})");
  auto tutor = go->GetComponent<AnimationCurveTutor>();
  ASSERT_NE(tutor, nullptr);
  EXPECT_FLOAT_EQ(tutor->anim.Evaluate(1), 2);
  // The keys are 0 at time 0 and 2 at time 1, both flat, so the curve is symmetric and passes
  // through 1 halfway.
  EXPECT_FLOAT_EQ(tutor->anim.Evaluate(0.5f), 1);
}

class WaveEffect : public Effects {
 protected:
  // Vertical stripes 20 pixels wide across the screen, and a camera.
  void Stripes() {
    // Stepping by 2 leaves a gap as wide as a stripe: the first covers -540 to -520, the next -500
    // to -480. The many upright edges make a small sideways shift visible.
    for (int i = 0; i < 54; i += 2) {
      auto s = Element("Stripe");
      auto* rt = RectOf(*s);
      rt->SetSizeDelta({20, 1920});
      rt->SetAnchoredPosition({-540 + 10 + 20.0f * i, 0});
      s->AddComponent<eng::ui::Image>()->SetColor({1, 1, 1, 1});
    }
    cameraObject = eng::GameObject::Create("UICamera");
    // A black background under white stripes means that unequal colour channels could not have
    // come from the picture.
    cameraObject->AddComponent<eng::ui::Camera>()->backgroundColor = {0, 0, 0, 1};
  }
  std::shared_ptr<eng::GameObject> cameraObject;
};

// Material() is null both without a shader and when image effects are unsupported, and a camera
// whose effect has no material must give the same frame, pixel for pixel.
TEST_F(WaveEffect, WithoutASupportedShaderTheScreenPassesUnchanged) {
  Stripes();
  eng::ui::UIRenderer plain;
  Step();
  plain.Render();
  auto wave = cameraObject->AddComponent<SceneWaveEffect>();  // no shader
  EXPECT_EQ(wave->Material(), nullptr);
  eng::ui::UIRenderer withEffect;
  withEffect.Render();
  ASSERT_EQ(plain.width(), withEffect.width());
  // A step of 13 does not divide the 40 pixel pattern, so the samples land on stripes and on gaps.
  for (int y = 0; y < plain.height(); y += 97)
    for (int x = 0; x < plain.width(); x += 13) ASSERT_EQ(plain.PixelAt(x, y), withEffect.PixelAt(x, y)) << x << "," << y;
  wave->shader = Shader::Find("Custom/SceneWave");
  ScreenPostEffectBase::supportsImageEffects = false;
  EXPECT_EQ(wave->Material(), nullptr);
  // The flag is static and shared with other tests, so it has to be put back; the check above is
  // an EXPECT, which does not leave the test when it fails.
  ScreenPostEffectBase::supportsImageEffects = true;
}

TEST_F(WaveEffect, TheWaveNudgesPixelsAndFollowsTime) {
  Stripes();
  eng::ui::UIRenderer plain;
  Step();
  plain.Render();
  auto wave = cameraObject->AddComponent<SceneWaveEffect>();
  wave->shader = Shader::Find("Custom/SceneWave");
  ASSERT_NE(wave->Material(), nullptr);
  EXPECT_TRUE(wave->Material()->dontSave);
  eng::ui::UIRenderer renderer;
  auto stats = renderer.Render();
  EXPECT_TRUE(stats.changed);
  int moved = 0;
  for (int y = 0; y < renderer.height(); y += 31)
    for (int x = 0; x < renderer.width(); x += 7) moved += !(plain.PixelAt(x, y) == renderer.PixelAt(x, y));
  EXPECT_GT(moved, 50) << "the stripes bend";
  // Every pixel still comes from the picture: white, black or a blend of the two.
  for (int y = 0; y < renderer.height(); y += 53) {
    const Color c = renderer.PixelAt(300, y);
    EXPECT_NEAR(c.r, c.g, 0.01f);
    EXPECT_NEAR(c.g, c.b, 0.01f);
  }
  // Time moves the noise, so the next frame differs even though nothing else changed.
  auto row = [&] {
    std::vector<Color> out;
    for (int x = 0; x < renderer.width(); x += 3) out.push_back(renderer.PixelAt(x, 700));
    return out;
  };
  const auto before = row();
  bool changed = false;
  // One frame may shift the noise too little to alter the sampled row, so up to 30 are tried.
  // Render must still report a change in each, or a moving wave would freeze on an idle screen.
  for (int i = 0; i < 30 && !changed; ++i) {
    Step();
    EXPECT_TRUE(renderer.Render().changed);
    changed = row() != before;
  }
  EXPECT_TRUE(changed);
  // Disabled: the material goes, the screen is plain again.
  wave->SetEnabled(false);
  renderer.Render();
  EXPECT_EQ(renderer.PixelAt(300, 300), plain.PixelAt(300, 300));
}

}  // namespace
