// Pointer input through the event system: taps on buttons, what blocks them, drags on scroll views.
#include <gtest/gtest.h>

#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "tests/engine_ui/ui_fixture.h"

namespace {

using eng::ui::EventSystem;
using eng::ui::RectOf;

class UIInput : public uitest::UITest {
 protected:
  // A 300x120 button at `pos` (canvas units from the centre) that counts its clicks.
  std::shared_ptr<eng::ui::Button> MakeButton(eng::GameObject* parent, eng::Vector2 pos, int* clicks) {
    auto go = eng::ui::CreateUIObject("Button", &parent->transform());
    RectOf(*go)->SetSizeDelta({300, 120});
    RectOf(*go)->SetAnchoredPosition(pos);
    go->AddComponent<eng::ui::Image>();
    auto b = go->AddComponent<eng::ui::Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  // Screen pixels (top-left origin) of a point given in canvas units from the centre.
  static eng::Vector2 Px(eng::Vector2 p) { return {540 + p.x, 960 - p.y}; }
};

TEST_F(UIInput, ATapOnAButtonClicksItOnce) {
  auto canvas = MakeCanvas();
  int clicks = 0;
  auto b = MakeButton(canvas.get(), {0, 0}, &clicks);
  Step();
  Tap(540, 960);
  EXPECT_EQ(clicks, 1);
  Tap(540 + 200, 960);  // beside it
  EXPECT_EQ(clicks, 1);
  // Pressed over it and released elsewhere: no click.
  EventSystem::Input::Press({540, 960});
  EventSystem::Input::Release({540, 400});
  Step();
  EXPECT_EQ(clicks, 1);
  b->SetInteractable(false);
  Tap(540, 960);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UIInput, ADarkMaskOverAButtonTakesTheTap) {
  auto canvas = MakeCanvas();
  int clicks = 0, maskTaps = 0;
  MakeButton(canvas.get(), {0, 0}, &clicks);
  // The dialog layer above: a full-screen dark image with a button of its own, as the dialogs use.
  auto sys = MakeCanvas(10, "CanvasSys");
  auto mask = eng::ui::CreateUIObject("mask", &sys->transform());
  RectOf(*mask)->SetSizeDelta({1080, 1920});
  mask->AddComponent<eng::ui::Image>()->SetColor({0, 0, 0, 0.5f});
  mask->AddComponent<eng::ui::Button>()->onClick.AddListener([&] { ++maskTaps; });
  Step();
  Tap(540, 960);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(maskTaps, 1);
  // A group that lets rays through (or a mask that is not a raycast target) uncovers it.
  mask->GetComponent<eng::ui::Image>()->SetRaycastTarget(false);
  Tap(540, 960);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UIInput, AButtonScrolledOutOfAMaskedViewCannotBeTapped) {
  auto canvas = MakeCanvas();
  auto view = eng::ui::CreateUIObject("View", &canvas->transform());
  RectOf(*view)->SetSizeDelta({600, 400});
  view->AddComponent<eng::ui::RectMask2D>();
  int clicks = 0;
  MakeButton(view.get(), {0, 200}, &clicks);  // its lower half only is inside the view
  Step();
  Tap(Px({0, 210}).x, Px({0, 210}).y);
  EXPECT_EQ(clicks, 0);
  Tap(Px({0, 190}).x, Px({0, 190}).y);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UIInput, CanvasGroupsSwitchWholeSubtrees) {
  auto canvas = MakeCanvas();
  auto panel = eng::ui::CreateUIObject("Panel", &canvas->transform());
  RectOf(*panel)->SetSizeDelta({1080, 1920});
  auto group = panel->AddComponent<eng::ui::CanvasGroup>();
  int clicks = 0;
  MakeButton(panel.get(), {0, 0}, &clicks);
  Step();
  group->interactable = false;
  Tap(540, 960);
  EXPECT_EQ(clicks, 0);
  group->interactable = true;
  group->blocksRaycasts = false;
  Tap(540, 960);
  EXPECT_EQ(clicks, 0);
  group->blocksRaycasts = true;
  Tap(540, 960);
  EXPECT_EQ(clicks, 1);
}

class UIScroll : public UIInput {
 protected:
  void SetUp() override {
    canvas = MakeCanvas();
    // A 800x1000 view with a 800x3000 content pinned to its top; rows are buttons.
    auto root = Build(R"({"objects": [{"name": "Scroll", "transform": {"type": "RectTransform", "fields": {"sizeDelta": [800, 1000]}},
      "components": [{"type": "Image", "fields": {"color": "#303030"}}, {"type": "ScrollRect", "fields": {"content": "content",
                      "viewport": "view", "horizontal": false}}],
      "children": [{"id": "view", "name": "Viewport", "transform": {"type": "RectTransform",
                      "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                    "components": [{"type": "RectMask2D"}],
                    "children": [{"id": "content", "name": "Content", "transform": {"type": "RectTransform",
                      "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 3000]}}}]}]}]})",
                 canvas.get());
    scroll = root->GetComponent<eng::ui::ScrollRect>();
    content = scroll->content();
    auto row = MakeButton(content->gameObject(), {0, 0}, &clicks);
    // 300 below the content's top: at 200 above the screen's centre while the view is at the top.
    RectOf(*row->gameObject())->SetAnchorMin({0.5f, 1});
    RectOf(*row->gameObject())->SetAnchorMax({0.5f, 1});
    RectOf(*row->gameObject())->SetAnchoredPosition({0, -300});
    Step();
  }
  std::shared_ptr<eng::GameObject> canvas;
  std::shared_ptr<eng::ui::ScrollRect> scroll;
  std::shared_ptr<eng::ui::RectTransform> content;
  int clicks = 0;
};

TEST_F(UIScroll, ADragMovesTheContentAndItGlidesToAStop) {
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4);  // at the top
  // Press on a row and drag up by 600 pixels over ten frames. The drag starts once the pointer
  // passed the threshold, from where it was then (the first 60 pixels only start it).
  EventSystem::Input::Press({540, 760});
  Step();
  for (int i = 1; i <= 10; ++i) {
    EventSystem::Input::Move({540, 760.0f - 60 * i});
    Step();
  }
  EXPECT_NEAR(content->anchoredPosition().y, 540, 1);
  EventSystem::Input::Release({540, 160});
  Step();
  const float released = content->anchoredPosition().y;
  EXPECT_GT(scroll->velocity().y, 1000);  // moving on with the finger's speed
  Step(30);
  const float gliding = content->anchoredPosition().y;
  EXPECT_GT(gliding, released + 300);
  Step(600);
  EXPECT_EQ(scroll->velocity().y, 0);  // stopped
  const float stopped = content->anchoredPosition().y;
  Step(10);
  EXPECT_EQ(content->anchoredPosition().y, stopped);
  EXPECT_LE(stopped, 2000 + 0.5f);  // never past the end (3000 content - 1000 view)
  EXPECT_EQ(clicks, 0);             // the drag began on a row but never clicked it
}

TEST_F(UIScroll, PulledPastTheTopItSpringsBack) {
  EventSystem::Input::Press({540, 600});
  Step();
  for (int i = 1; i <= 5; ++i) {
    EventSystem::Input::Move({540, 600.0f + 80 * i});
    Step();
  }
  const float pulled = content->anchoredPosition().y;
  EXPECT_LT(pulled, -50);   // stretched below its top position
  EXPECT_GT(pulled, -400);  // but less than the finger moved (rubber)
  EventSystem::Input::Release({540, 1000});
  Step(120);
  EXPECT_NEAR(content->anchoredPosition().y, 0, 0.5);
}

TEST_F(UIScroll, ARowStillTakesATapAndTheWheelScrolls) {
  Tap(540, 960 - 200);  // the row button at 300 below the content's top (top of view is 500 above centre)
  EXPECT_EQ(clicks, 1);
  EventSystem::Input::Scroll({540, 960}, {0, -5});
  Step();
  EXPECT_NEAR(content->anchoredPosition().y, 5, 1e-3);  // a wheel step down moves the content up
  scroll->SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(content->anchoredPosition().y, 2000, 0.01);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4);
}

}  // namespace
