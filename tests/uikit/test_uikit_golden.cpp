// Golden screenshots of the toolkit: a grid list scrolled part way, a carousel centred on its third
// card, and one frame of a flip-book. Each frame, at half size, is compared with
// tests/uikit/golden/<name>.png (SHELL_UPDATE_GOLDENS=1 writes them again; look at them first).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/media/sprite.h"
#include "engine/ui/layout.h"
#include "engine/ui/renderer.h"
#include "engine/ui/text.h"
#include "tests/support/golden_image.h"
#include "tests/uikit/uikit_fixture.h"
#include "uikit/CenterOnChildTween.h"
#include "uikit/LoopScrollView.h"
#include "uikit/UIAnimation.h"

namespace {

using eng::Color;
using eng::Vector2;
using eng::ui::RectOf;

// Without SHELL_SOURCE_DIR the path is relative to the current directory, so the test then has to
// run from the top of the source tree.
std::string GoldenPath(const std::string& name) {
  const char* d = std::getenv("SHELL_SOURCE_DIR");
  return std::string(d ? d : ".") + "/tests/uikit/golden/" + name + ".png";
}

// A test calls Background() first: it makes the canvas that Title() dereferences, and the backdrop
// has to be the canvas's first child to lie behind the rest.
class Golden : public uikittest::UIKitTest {
 protected:
  void Title(const std::string& text) {
    auto go = eng::ui::CreateUIObject("Title", &canvas->transform());
    auto* rt = RectOf(*go);
    rt->SetSizeDelta({1000, 120});
    rt->SetAnchoredPosition({0, 820});
    auto t = go->AddComponent<eng::ui::Text>();
    t->SetText(text);
    t->SetFontSize(64);
    t->SetAlignment(eng::ui::TextAnchor::MiddleCenter);
    t->SetColor({1, 1, 1, 1});
  }
  void Background() {
    canvas = MakeCanvas();
    auto bg = eng::ui::CreateUIObject("Background", &canvas->transform());
    RectOf(*bg)->SetSizeDelta({1080, 1920});
    bg->AddComponent<eng::ui::Image>()->SetColor({0.12f, 0.13f, 0.17f, 1});
  }
  void Expect(const std::string& name) {
    // Two more frames run before the render, so changes made just before the call can reach the
    // picture.
    Step(2);
    renderer.Render();
    testsupport::ExpectFrameMatchesGolden(renderer, GoldenPath(name), name);
  }
  eng::ui::UIRenderer renderer;
};

// A cover: a coloured block with a darker spine and the book's number.
void FillBook(eng::GameObject& book, int index) {
  // Colours repeat every seven books. Index 0 gives hue 0 and the cover (0.35, 0.75, 0.55); index
  // 7 gives the same again.
  const float hue = static_cast<float>(index % 7) / 7.0f;
  const Color cover{0.35f + 0.5f * std::fabs(std::sin(6.28f * hue)), 0.35f + 0.4f * std::fabs(std::cos(6.28f * hue)),
                    0.55f + 0.3f * hue, 1};
  book.GetComponent<eng::ui::Image>()->SetColor(cover);
  // Children are found by position: 0 is the spine, 1 the label. The item factory must create them
  // in that order, before it calls this.
  auto* spine = book.transform().GetChild(0);
  spine->gameObject()->GetComponent<eng::ui::Image>()->SetColor({cover.r * 0.6f, cover.g * 0.6f, cover.b * 0.6f, 1});
  book.transform().GetChild(1)->gameObject()->GetComponent<eng::ui::Text>()->SetText("Book " + std::to_string(index + 1));
}

TEST_F(Golden, GridList) {
  Background();
  Title("Shelf");
  Scroller s;
  // Three 300-wide cells and two 30-wide gaps fill the 960 units exactly.
  auto list = MakeList({960, 1400}, {300, 400}, {30, 30}, 3, true, &s);
  RectOf(*s.view)->SetAnchoredPosition({0, -120});
  // The fixture's factory is copied before the member is replaced, so the new one can build on it
  // and still count the item in `made`.
  auto make = list->itemForRowAtIndexPath;
  list->itemForRowAtIndexPath = [make](std::shared_ptr<eng::GameObject> parent, int32_t index) {
    auto item = make(parent, index);
    auto* go = item->gameObject();
    auto spine = eng::ui::CreateUIObject("Spine", &go->transform());
    auto* srt = RectOf(*spine);
    srt->SetAnchorMin({0, 0});
    // The anchors span the cell's height, so a size delta of 0 in y means full height; the strip
    // is 36 wide from the left edge.
    srt->SetAnchorMax({0, 1});
    srt->SetPivot({0, 0.5f});
    srt->SetSizeDelta({36, 0});
    spine->AddComponent<eng::ui::Image>();
    auto label = eng::ui::CreateUIObject("Label", &go->transform());
    RectOf(*label)->SetSizeDelta({260, 80});
    auto text = label->AddComponent<eng::ui::Text>();
    text->SetFontSize(40);
    text->SetAlignment(eng::ui::TextAnchor::MiddleCenter);
    text->SetColor({1, 1, 1, 1});
    FillBook(*go, index);
    // An item is reused for other indexes as the list scrolls. The handler repaints it from the
    // index it is given, not from the one it was created with.
    item->OnUpdateDataHandler = [](int32_t i, std::shared_ptr<uikit::ListItemBase> it) { FillBook(*it->gameObject(), i); };
    return item;
  };
  list->InitScrollView(10000);
  Step();
  // A row takes 400 + 30 = 430 units, so the offset is 17200 + 215 = 17415. Counting from 0, row
  // 40 holds indexes 120 to 122, labelled Book 121 to Book 123, and 185 of its 400 units stay in
  // view.
  list->content()->SetAnchoredPosition({0, 430.0f * 40 + 215});  // row 40 and a half
  Step();
  Expect("GridList");
}

TEST_F(Golden, Carousel) {
  Background();
  Title("Carousel");
  Scroller s = MakeScroller({1080, 900}, false);
  RectOf(*s.content)->SetSizeDelta({1080, 900});
  auto group = s.content->AddComponent<eng::ui::HorizontalLayoutGroup>();
  group->spacing = 40;
  group->childAlignment = eng::ui::TextAnchor::MiddleLeft;
  // The group only places the cards. If it controlled or expanded them, they would lose their
  // 500x720 size or the gap of 40.
  group->childControlWidth = group->childControlHeight = false;
  group->childForceExpandWidth = group->childForceExpandHeight = false;
  const Color colours[] = {{0.85f, 0.33f, 0.3f, 1}, {0.95f, 0.65f, 0.25f, 1}, {0.35f, 0.7f, 0.45f, 1},
                           {0.3f, 0.55f, 0.85f, 1}, {0.6f, 0.4f, 0.8f, 1}};
  for (int i = 0; i < 5; ++i) {
    auto card = eng::ui::CreateUIObject("Card" + std::to_string(i), &s.content->transform());
    RectOf(*card)->SetSizeDelta({500, 720});
    card->AddComponent<eng::ui::Image>()->SetColor(colours[i]);
    auto label = eng::ui::CreateUIObject("Label", &card->transform());
    RectOf(*label)->SetSizeDelta({460, 120});
    auto t = label->AddComponent<eng::ui::Text>();
    t->SetText("Chapter " + std::to_string(i + 1));
    t->SetFontSize(56);
    t->SetAlignment(eng::ui::TextAnchor::MiddleCenter);
  }
  auto carousel = s.view->AddComponent<uikit::CenterOnChildTween>();
  carousel->UnCenterScale = 0.8f;
  // Init comes after the cards have been added to the content.
  carousel->Init();
  carousel->CenterOn(1);
  // CenterOn counts from 1, so 3 means the card named Card2, labelled Chapter 3. No frame runs
  // between the two calls, so the later target has to win.
  carousel->CenterOn(3);
  Step(45);
  // ASSERT leaves the test here on a wrong card, so a golden of it is neither compared nor
  // written.
  ASSERT_EQ(carousel->CurCenterChildItem()->name(), "Card2");
  Expect("Carousel");
}

TEST_F(Golden, FlipBookFrame) {
  Background();
  Title("Flip-book");
  // Eight pictures of a ball bouncing across a strip, drawn into one sheet.
  const int side = 128, n = 8;
  auto sheet = eng::Texture2D::Create(side * n, side);
  // Point filtering keeps the enlarged pixels hard-edged and stops neighbouring pictures in the
  // sheet from blending at their borders.
  sheet->filterMode = eng::FilterMode::Point;
  for (int f = 0; f < n; ++f) {
    // The centre stays between 24 and 104 on both axes, so a ball of radius 18 is never cut by the
    // 128-pixel picture. Picture 5 has its centre near (81, 74).
    const float cx = 24 + 80.0f * f / (n - 1), cy = 24 + 80 * std::fabs(std::cos(3.1416f * f / (n - 1)));
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const float d = std::hypot(x - cx, y - cy);
        eng::Color32 c = y < 14 ? eng::Color32{90, 70, 50, 255} : eng::Color32{230, 225, 210, 255};
        // The ball is tested last so that it covers the ground strip where they overlap. Its red
        // rises by 6 a picture, from 200 to 242, which still fits in a byte.
        if (d < 18) c = {static_cast<uint8_t>(200 + 6 * f), 60, 70, 255};
        sheet->SetPixel32(side * f + x, y, c);
      }
  }
  std::vector<std::shared_ptr<eng::Sprite>> frames;
  for (int f = 0; f < n; ++f) frames.push_back(eng::Sprite::Create(sheet, {static_cast<float>(side * f), 0, side, side}, {0.5f, 0.5f}));
  auto go = eng::ui::CreateUIObject("FlipBook", &canvas->transform());
  RectOf(*go)->SetSizeDelta({768, 768});
  go->AddComponent<eng::ui::Image>();
  auto anim = go->AddComponent<uikit::UIAnimation>();
  anim->sprite_frame = frames;
  anim->duration = 0.1f;
  Step();
  anim->PlayLoop();
  // `duration` is the time per picture, so five steps of 0.1 s lead from picture 0 to picture 5.
  // The two extra frames in Expect must together stay short of picture 6.
  for (int i = 0; i < 5; ++i) Step(1, 0.1);  // 0.5 s: picture 5
  ASSERT_EQ(go->GetComponent<eng::ui::Image>()->sprite(), frames[5]);
  Expect("FlipBookFrame");
}

}  // namespace
