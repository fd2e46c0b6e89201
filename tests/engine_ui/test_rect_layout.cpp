// Rectangles, the canvas scaler and layout: what a screen's elements end up as.
#include <gtest/gtest.h>

#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/engine_ui/ui_fixture.h"

namespace {

using eng::Rect;
using eng::Vector2;
using eng::ui::RectOf;
using eng::ui::RectTransform;

class UIRects : public uitest::UITest {};

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3);
  EXPECT_NEAR(r.y, y, 1e-3);
  EXPECT_NEAR(r.width, w, 1e-3);
  EXPECT_NEAR(r.height, h, 1e-3);
}

TEST_F(UIRects, AnchorsFollowTheParentAsItChanges) {
  auto parent = eng::ui::CreateUIObject("Parent");
  auto* p = RectOf(*parent);
  p->SetSizeDelta({400, 200});
  auto stretch = eng::ui::CreateUIObject("Stretch", p);
  auto* s = RectOf(*stretch);
  s->SetAnchorMin({0, 0});
  s->SetAnchorMax({1, 1});
  s->SetOffsetMin({10, 20});
  s->SetOffsetMax({-30, -40});
  ExpectRect(s->rect(), -180, -70, 360, 140);
  auto corner = eng::ui::CreateUIObject("Corner", p);
  auto* c = RectOf(*corner);
  c->SetAnchorMin({1, 1});
  c->SetAnchorMax({1, 1});
  c->SetPivot({1, 1});
  c->SetSizeDelta({50, 50});
  c->SetAnchoredPosition({-5, -5});
  EXPECT_NEAR(c->localPosition().x, 195, 1e-3);
  EXPECT_NEAR(c->localPosition().y, 95, 1e-3);

  p->SetSizeDelta({600, 300});
  ExpectRect(s->rect(), -280, -120, 560, 240);
  // The corner element keeps its place relative to the corner it is anchored to.
  EXPECT_NEAR(c->anchoredPosition().x, -5, 1e-3);
  EXPECT_NEAR(c->localPosition().x, 295, 1e-3);
  EXPECT_NEAR(c->localPosition().y, 145, 1e-3);
  // The stretched child's own offsets stay; its rectangle grew.
  EXPECT_NEAR(s->offsetMin().x, 10, 1e-3);
  EXPECT_NEAR(s->offsetMax().y, -40, 1e-3);
}

TEST_F(UIRects, LocalPositionWrittenDirectlyIsTheAnchoredPositionToo) {
  auto parent = eng::ui::CreateUIObject("Parent");
  RectOf(*parent)->SetSizeDelta({400, 200});
  auto child = eng::ui::CreateUIObject("Child", &parent->transform());
  auto* c = RectOf(*child);
  c->SetAnchorMin({0, 0});
  c->SetAnchorMax({0, 0});
  child->transform().SetLocalPosition({-150, -50, 0});
  EXPECT_NEAR(c->anchoredPosition().x, 50, 1e-3);
  EXPECT_NEAR(c->anchoredPosition().y, 50, 1e-3);
}

TEST_F(UIRects, ReparentingWithoutKeepingTheWorldKeepsTheAnchoredPlace) {
  auto a = eng::ui::CreateUIObject("A");
  RectOf(*a)->SetSizeDelta({100, 100});
  auto b = eng::ui::CreateUIObject("B");
  RectOf(*b)->SetSizeDelta({1000, 500});
  auto child = eng::ui::CreateUIObject("Child", &a->transform());
  auto* c = RectOf(*child);
  c->SetAnchorMin({0, 1});
  c->SetAnchorMax({0, 1});
  c->SetAnchoredPosition({10, -10});
  child->transform().SetParent(&b->transform(), false);
  EXPECT_NEAR(c->anchoredPosition().x, 10, 1e-3);
  EXPECT_NEAR(c->localPosition().x, -490, 1e-3);  // 10 from the new parent's left edge
  EXPECT_NEAR(c->localPosition().y, 240, 1e-3);
}

TEST_F(UIRects, TheScalerKeepsTheReferenceInsideTheScreen) {
  struct Case {
    int w, h;
    float scale, canvasW, canvasH;
  };
  const Case cases[] = {
      {1080, 1920, 1, 1080, 1920},
      {540, 960, 0.5f, 1080, 1920},
      {1080, 2340, 1, 1080, 2340},  // a tall phone gets more height, never a squashed layout
      {1536, 2048, 2048.0f / 1920, 1536 / (2048.0f / 1920), 1920},
  };
  auto canvas = MakeCanvas();
  for (const Case& c : cases) {
    eng::ui::Screen::SetResolution(c.w, c.h);
    eng::ui::UpdateCanvases();
    auto* rt = RectOf(*canvas);
    EXPECT_NEAR(canvas->GetComponent<eng::ui::Canvas>()->scaleFactor(), c.scale, 1e-4) << c.w << "x" << c.h;
    EXPECT_NEAR(rt->rect().width, c.canvasW, 0.01) << c.w << "x" << c.h;
    EXPECT_NEAR(rt->rect().height, c.canvasH, 0.01) << c.w << "x" << c.h;
    // World space is the screen in pixels: the canvas centre is the screen centre.
    EXPECT_NEAR(canvas->transform().position().x, c.w / 2.0f, 1e-3);
  }
}

TEST_F(UIRects, AVerticalListFitsItsRowsAndATextGrowsWithItsLines) {
  auto canvas = MakeCanvas();
  auto list = Build(R"({"objects": [{"name": "List", "transform": {"type": "RectTransform",
      "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 0]}},
    "components": [{"type": "VerticalLayoutGroup", "fields": {"padding": [20, 20, 10, 30], "spacing": 8,
                      "childForceExpandHeight": false}},
                   {"type": "ContentSizeFitter", "fields": {"verticalFit": "PreferredSize"}}],
    "children": [
      {"name": "A", "transform": {"type": "RectTransform"}, "components": [{"type": "LayoutElement", "fields": {"preferredHeight": 100}}]},
      {"name": "B", "transform": {"type": "RectTransform"}, "components": [{"type": "LayoutElement", "fields": {"preferredHeight": 50}}]},
      {"name": "Note", "transform": {"type": "RectTransform"}, "components": [{"type": "Text", "fields": {"fontSize": 40, "text": "one"}}]}
    ]}]})", canvas.get());
  eng::ui::UpdateCanvases();
  auto* l = RectOf(*list);
  auto* note = RectOf(*list->transform().Find("Note")->gameObject());
  const float oneLine = note->rect().height;
  EXPECT_GT(oneLine, 40);
  EXPECT_LT(oneLine, 60);
  EXPECT_NEAR(l->rect().height, 10 + 100 + 8 + 50 + 8 + oneLine + 30, 0.01);
  EXPECT_NEAR(l->rect().width, 1080, 0.01);
  auto* b = RectOf(*list->transform().Find("B")->gameObject());
  EXPECT_NEAR(b->rect().width, 1040, 0.01);                   // stretched to the width, less padding
  EXPECT_NEAR(b->anchoredPosition().y, -(10 + 100 + 8 + 25), 0.01);  // below A, centred on its pivot

  // A longer text wraps at the row's width and the list grows with it.
  note->gameObject()->GetComponent<eng::ui::Text>()->SetText(std::string(60, 'w') + " " + std::string(60, 'w'));
  eng::ui::UpdateCanvases();
  EXPECT_GT(note->rect().height, oneLine * 2.5f);
  EXPECT_NEAR(l->rect().height, 10 + 100 + 8 + 50 + 8 + note->rect().height + 30, 0.01);
}

TEST_F(UIRects, AGridOfThreeColumnsPutsTenCellsOnFourRows) {
  auto canvas = MakeCanvas();
  std::string children;
  for (int i = 0; i < 10; ++i)
    children += std::string(i ? "," : "") + R"({"name": "C)" + std::to_string(i) + R"(", "transform": {"type": "RectTransform"}})";
  auto grid = Build(R"({"objects": [{"name": "Grid", "transform": {"type": "RectTransform", "fields": {"sizeDelta": [1000, 0]}},
    "components": [{"type": "GridLayoutGroup", "fields": {"cellSize": [300, 200], "spacing": [20, 10],
                      "constraint": "FixedColumnCount", "constraintCount": 3}},
                   {"type": "ContentSizeFitter", "fields": {"verticalFit": "PreferredSize"}}],
    "children": [)" + children + "]}]}", canvas.get());
  eng::ui::UpdateCanvases();
  EXPECT_NEAR(RectOf(*grid)->rect().height, 4 * 200 + 3 * 10, 0.01);
  auto* last = RectOf(*grid->transform().GetChild(9)->gameObject());
  auto* fifth = RectOf(*grid->transform().GetChild(4)->gameObject());
  EXPECT_NEAR(last->anchoredPosition().x, 150, 0.01);             // first column of the fourth row
  EXPECT_NEAR(last->anchoredPosition().y, -(3 * 210 + 100), 0.01);
  EXPECT_NEAR(fifth->anchoredPosition().x, 150 + 320, 0.01);      // second row, middle column
}

}  // namespace
