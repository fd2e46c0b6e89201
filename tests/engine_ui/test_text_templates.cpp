// Rich-text tags, and what a template with a missing picture or font still gives.
#include <gtest/gtest.h>

#include "engine/ui/graphic.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "tests/engine_ui/ui_fixture.h"

namespace {

using eng::ui::ParseRichText;

TEST(UIRichText, TagsBecomeStyledSpansAndTheRestStaysText) {
  struct Case {
    const char* in;
    const char* plain;
    size_t spans;
    bool balanced;
  };
  const Case cases[] = {
      {"plain", "plain", 0, true},
      {"a <b>bold</b> word", "a bold word", 1, true},
      {"<color=green>1H2m5s</color>", "1H2m5s", 1, true},
      {"<color=#ff000080>x</color><size=40>y</size>", "xy", 2, true},
      {"<b><i>both</i></b>", "both", 1, true},
      {"2 < 3 and 5 > 4", "2 < 3 and 5 > 4", 0, true},
      {"<unknown>kept</unknown>", "<unknown>kept</unknown>", 0, true},
      {"<color=nocolour>x</color>", "<color=nocolour>x</color>", 0, false},  // a close without its open
      {"<b>never closed", "<b>never closed", 0, false},
      {"<b><i>crossed</b></i>", "<b><i>crossed</b></i>", 0, false},
      {"</b>", "</b>", 0, false},
      {"<size=0>x</size>", "<size=0>x</size>", 0, false},
  };
  for (const Case& c : cases) {
    const auto r = ParseRichText(c.in);
    EXPECT_EQ(r.plain, c.plain) << c.in;
    EXPECT_EQ(r.spans.size(), c.spans) << c.in;
    EXPECT_EQ(r.balanced, c.balanced) << c.in;
  }
  const auto r = ParseRichText("Maintenance countdown: <color=green>1H2m5s</color>");
  ASSERT_EQ(r.spans.size(), 1u);
  EXPECT_EQ(r.plain.substr(r.spans[0].start, r.spans[0].end - r.spans[0].start), "1H2m5s");
  ASSERT_TRUE(r.spans[0].color);
  EXPECT_NEAR(r.spans[0].color->g, 128 / 255.0f, 1e-4);  // the platform's green is #008000
}

class UITemplates : public uitest::UITest {};

TEST_F(UITemplates, AMissingSpriteOrFontIsNamedAndTheRestIsBuilt) {
  auto canvas = MakeCanvas();
  auto panel = Build(R"({"objects": [{"name": "Panel", "transform": {"type": "RectTransform"},
    "components": [{"type": "Image", "fields": {"sprite": "UI/nowhere", "color": "#ff0000"}}],
    "children": [{"name": "Title", "transform": {"type": "RectTransform"},
                  "components": [{"type": "Text", "fields": {"font": "No Such Font Family", "text": "still here"}},
                                 {"type": "FancyGlow"}]}]}]})", canvas.get());
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(log.LineContains("test template: /objects/0/components/0/fields/sprite: the sprite 'UI/nowhere' is not found"))
      << log.Joined();
  EXPECT_TRUE(log.LineContains("test template: /objects/0/children/0/components/0/fields/font: the font 'No Such Font Family' "
                               "is not installed"))
      << log.Joined();
  EXPECT_TRUE(log.LineContains("test template: /objects/0/children/0/components/1: unknown component type 'FancyGlow'"))
      << log.Joined();
  auto title = panel->transform().Find("Title")->gameObject()->GetComponent<eng::ui::Text>();
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), "still here");
  EXPECT_GT(title->preferredWidth(), 50);  // a fallback font lays it out
  EXPECT_EQ(panel->GetComponent<eng::ui::Image>()->color(), (eng::Color{1, 0, 0, 1}));
}

TEST_F(UITemplates, UnbalancedTagsAreShownAsTheyStand) {
  auto go = eng::ui::CreateUIObject("T");
  auto text = go->AddComponent<eng::ui::Text>();
  text->SetFontSize(30);
  text->SetHorizontalOverflow(eng::ui::HorizontalWrapMode::Overflow);
  text->SetText("<b>open");
  const float withTags = text->preferredWidth();
  text->SetText("open");
  const float bare = text->preferredWidth();
  EXPECT_GT(withTags, bare * 1.3f);  // "<b>" is drawn, not dropped
  text->SetText("<b>open</b>");
  EXPECT_LT(text->preferredWidth(), bare * 1.2f);
}

TEST_F(UITemplates, LetterSpacingWidensEachCharacter) {
  auto go = eng::ui::CreateUIObject("T");
  auto text = go->AddComponent<eng::ui::Text>();
  text->SetFontSize(30);
  text->SetHorizontalOverflow(eng::ui::HorizontalWrapMode::Overflow);
  text->SetText("abcdef");
  const float plain = text->preferredWidth();
  text->SetLetterSpacing(10);
  EXPECT_NEAR(text->preferredWidth(), plain + 5 * 10, 2);  // between the six characters
}

TEST_F(UITemplates, LiveCopiesKeepTheirPictures) {
  auto canvas = MakeCanvas();
  auto go = eng::ui::CreateUIObject("Icon", &canvas->transform());
  auto img = go->AddComponent<eng::ui::Image>();
  auto tex = eng::Texture2D::Create(4, 4);
  auto sprite = eng::Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f});
  img->SetSprite(sprite);
  img->SetFillAmount(0.3f);
  auto copy = eng::Instantiate(go, &canvas->transform());
  ASSERT_NE(copy, nullptr) << log.Joined();
  auto copied = copy->GetComponent<eng::ui::Image>();
  EXPECT_EQ(copied->sprite(), sprite);
  EXPECT_FLOAT_EQ(copied->fillAmount(), 0.3f);
}

}  // namespace
