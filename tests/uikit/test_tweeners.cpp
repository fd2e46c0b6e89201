// The tweeners under a driven clock: values at chosen times, forward and reverse, auto-start,
// completion events (also wired in a template), real time against a time scale of 0, and
// TweenPlaying over a subtree.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/tween.h"
#include "tests/uikit/uikit_fixture.h"
#include "uikit/Tweeners.h"

namespace {

using eng::Color;
using eng::Vector3;
using eng::ui::RectOf;
using namespace uikit;

// One frame at 60 a second. It serves as the tolerance in the tests, because a tween may be one
// frame ahead of or behind the ideal time.
constexpr float kFrame = 1.0f / 60;

class Tweeners : public uikittest::UIKitTest {
 protected:
  // Makes a 100 x 100 UI object under the given parent, or directly under the canvas when there is
  // none. The canvas is created on first use and then shared by the elements of the test.
  std::shared_ptr<eng::GameObject> Element(const std::string& name = "Element", eng::GameObject* parent = nullptr) {
    if (!canvas) canvas = MakeCanvas();
    auto go = eng::ui::CreateUIObject(name, parent ? &parent->transform() : &canvas->transform());
    RectOf(*go)->SetSizeDelta({100, 100});
    return go;
  }
  // The time scale is global, so a test that leaves it at 0 would stop the scaled tweens of the
  // tests that follow.
  ~Tweeners() override { eng::Time::SetTimeScale(1); }
};

TEST_F(Tweeners, AlphaFadesInForwardAndOutInReverse) {
  auto go = Element();
  auto img = go->AddComponent<eng::ui::Image>();
  auto t = go->AddComponent<TweenAlpha>();
  // The tweener found the image on its own object when it was added, so the image has to be there
  // first.
  EXPECT_EQ(t->graphic, img);
  t->from = 0;
  t->to = 1;
  int completed = 0;
  t->completionEvent.AddListener([&] { ++completed; });
  t->PlayForward();
  EXPECT_FLOAT_EQ(img->color().a, 0) << "transparent at once";
  Step(30);
  EXPECT_NEAR(img->color().a, 0.5f, kFrame + 1e-4f);
  // 61 frames in all for a tween of one second: the extra frame keeps rounding in the summed frame
  // times from leaving it just short of the end.
  Step(31);
  EXPECT_FLOAT_EQ(img->color().a, 1);
  EXPECT_EQ(completed, 1);
  t->PlayReverse();
  // PlayReverse starts at the to value at once, before any frame has run.
  EXPECT_FLOAT_EQ(img->color().a, 1);
  Step(15);
  // 15 frames are a quarter of a second, so the alpha has come down from 1 to 0.75.
  EXPECT_NEAR(img->color().a, 0.75f, kFrame + 1e-4f);
  Step(50);
  EXPECT_FLOAT_EQ(img->color().a, 0);
  // The completion event fires at the end of a reverse play as well as a forward one.
  EXPECT_EQ(completed, 2);
}

TEST_F(Tweeners, EnablingTakesTheCurrentValueAsFrom) {
  auto go = Element();
  auto img = go->AddComponent<eng::ui::Image>();
  // The alpha must be set before the tweener is added, because that is the moment from is read.
  img->SetColor({1, 1, 1, 0.3f});
  auto t = go->AddComponent<TweenAlpha>();
  EXPECT_FLOAT_EQ(t->from, 0.3f);
  auto text = Element("Label")->AddComponent<eng::ui::Text>();
  auto onText = text->gameObject()->AddComponent<TweenAlpha>();
  EXPECT_EQ(onText->graphic, text);  // no image: the text
}

// Values of every placement and colour tweener at chosen times, on the default (linear) curve.
TEST_F(Tweeners, ValuesAtChosenTimes) {
  // make adds and sets up one tweener, and read returns the single number that is compared at the
  // start, after a quarter of the duration and at the end.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<TweenerSetting>(eng::GameObject&)> make;
    std::function<float(eng::GameObject&)> read;
    float atStart, atQuarter, atEnd;
  };
  const Case cases[] = {
      {"position",
       [](eng::GameObject& go) {
         auto t = go.AddComponent<TweenPosition>();
         t->from = {0, 0, 0};
         t->to = {400, -200, 0};
         return std::static_pointer_cast<TweenerSetting>(t);
       },
       [](eng::GameObject& go) { return RectOf(go)->anchoredPosition().x; }, 0, 100, 400},
      {"scale",
       [](eng::GameObject& go) {
         auto t = go.AddComponent<TweenScale>();
         t->from = {1, 1, 1};
         t->to = {3, 3, 1};
         return std::static_pointer_cast<TweenerSetting>(t);
       },
       [](eng::GameObject& go) { return go.transform().localScale().x; }, 1, 1.5f, 3},
      {"rotation",
       [](eng::GameObject& go) {
         auto t = go.AddComponent<TweenRotation>();
         t->from = {0, 0, 0};
         t->to = {0, 0, 90};
         return std::static_pointer_cast<TweenerSetting>(t);
       },
       [](eng::GameObject& go) { return go.transform().localEulerAngles().z; }, 0, 22.5f, 90},
      {"colour",
       [](eng::GameObject& go) {
         go.AddComponent<eng::ui::Image>();
         auto t = go.AddComponent<TweenColor>();
         t->from = Color{1, 0, 0, 1};
         t->to = Color{0, 0, 1, 1};
         return std::static_pointer_cast<TweenerSetting>(t);
       },
       [](eng::GameObject& go) { return go.GetComponent<eng::ui::Image>()->color().b; }, 0, 0.25f, 1},
      {"fill",
       [](eng::GameObject& go) {
         // The image is set to Filled before the tweener is added. From and to keep their
         // defaults, which run from 0 to 1 as the expected values show.
         go.AddComponent<eng::ui::Image>()->SetType(eng::ui::ImageType::Filled);
         auto t = go.AddComponent<TweenFillCount>();
         return std::static_pointer_cast<TweenerSetting>(t);
       },
       [](eng::GameObject& go) { return go.GetComponent<eng::ui::Image>()->fillAmount(); }, 0, 0.25f, 1},
  };
  for (const Case& c : cases) {
    auto go = Element(c.name);
    auto t = c.make(*go);
    t->duration = 2;
    t->PlayForward();
    EXPECT_NEAR(c.read(*go), c.atStart, 1e-4f) << c.name;
    Step(30);  // 0.5 of 2 s
    // The tolerance is what a linear tween moves in one frame of its 2 seconds: for the position
    // 400 / 120, about 3.3 units around 100.
    EXPECT_NEAR(c.read(*go), c.atQuarter, (c.atEnd - c.atStart) * kFrame / 2 + 1e-3f) << c.name;
    // 130 frames in all, past the 120 that 2 seconds take.
    Step(100);
    EXPECT_NEAR(c.read(*go), c.atEnd, 1e-3f) << c.name;
  }
}

TEST_F(Tweeners, DelayCurveAndLoopsComeFromTheSettings) {
  auto go = Element();
  auto img = go->AddComponent<eng::ui::Image>();
  auto t = go->AddComponent<TweenAlpha>();
  t->from = 0;
  t->to = 1;
  // Half a second of delay and two loops of one second end at 2.5 s, which is frame 150.
  t->delay = 0.5f;
  t->loop = 2;
  t->loopType = 1;  // yoyo
  t->tweenGroup = 42;
  t->animationCurve = eng::ui::AnimationCurve({{0, 0, 0, 0}, {1, 1, 2, 2}});  // slow start
  t->PlayForward();
  Step(30);
  EXPECT_NEAR(img->color().a, 0, 1e-3f) << "still in its delay";
  Step(30);  // half way through the first loop: the curve at 0.5
  EXPECT_NEAR(img->color().a, t->animationCurve.Evaluate(0.5f), 0.03f);
  // A linear curve would be near 0.5 here, so this bound shows that the slow-start curve is really
  // applied.
  EXPECT_LT(img->color().a, 0.45f);
  // tweenGroup serves as the tween's id, so the tween can be found by the number 42 until it
  // completes.
  EXPECT_TRUE(eng::ui::DOTween::IsTweening(eng::ui::TweenId::Of(int64_t{42})));
  // 30 + 30 + 92 = 152 frames, two past the end. The second yoyo loop runs backwards, so the alpha
  // finishes at 0 and not at 1.
  Step(92);  // the yoyo loop back, done at 2.5 s
  EXPECT_NEAR(img->color().a, 0, 0.02f);
  EXPECT_FALSE(eng::ui::DOTween::IsTweening(eng::ui::TweenId::Of(int64_t{42})));
}

TEST_F(Tweeners, RealTimeTweensRunWhileTheTimeScaleIsZero) {
  auto go = Element();
  auto img = go->AddComponent<eng::ui::Image>();
  // ignoreTimeScale is not touched here, so this also checks that running in real time is the
  // default.
  auto realTime = go->AddComponent<TweenAlpha>();
  realTime->from = 0;
  realTime->to = 1;
  eng::Time::SetTimeScale(0);
  realTime->PlayForward();
  Step(61);
  EXPECT_FLOAT_EQ(img->color().a, 1);

  auto other = Element("Other");
  auto img2 = other->AddComponent<eng::ui::Image>();
  auto scaled = other->AddComponent<TweenAlpha>();
  scaled->from = 0;
  scaled->to = 1;
  scaled->ignoreTimeScale = false;
  scaled->PlayForward();
  Step(61);
  // The scaled tween has set its from value of 0 but, with the clock stopped, has not moved after
  // 61 frames.
  EXPECT_FLOAT_EQ(img2->color().a, 0);
}

TEST_F(Tweeners, AutoPlayStartsBeforeTheFirstFrame) {
  auto go = Element();
  go->AddComponent<eng::ui::Image>();
  auto t = go->AddComponent<TweenScale>();
  t->autoPlay = true;
  t->from = {0, 0, 0};
  t->to = {1, 1, 1};
  t->duration = 0.5f;
  // Adding the component does not start the tween yet, which leaves time to set its fields before
  // the first frame.
  EXPECT_EQ(t->tween, nullptr);
  Step();
  ASSERT_NE(t->tween, nullptr);
  // 40 frames are more than the 30 that half a second takes.
  Step(40);
  EXPECT_FLOAT_EQ(go->transform().localScale().x, 1);
}

TEST_F(Tweeners, FadeInReverseStopsBlockingInput) {
  auto go = Element();
  auto group = go->AddComponent<eng::ui::CanvasGroup>();
  group->SetAlpha(0.8f);
  auto t = go->AddComponent<TweenFade>();
  EXPECT_EQ(t->canvasGroup, group);
  EXPECT_FALSE(group->blocksRaycasts) << "taken with its blocking off";
  EXPECT_FLOAT_EQ(t->from, 0.8f);
  // Adding the tweener took the group's current alpha, 0.8, as from, so it is overwritten here.
  t->from = 0;
  t->to = 1;
  t->PlayForward();
  EXPECT_TRUE(group->blocksRaycasts);
  Step(61);
  t->PlayReverse();
  // The check comes before each Step, so blocking must be off right after PlayReverse and stay off
  // through the whole fade. 62 frames outlast its one second.
  for (int i = 0; i < 62; ++i) {
    EXPECT_FALSE(group->blocksRaycasts);
    Step();
  }
  EXPECT_FLOAT_EQ(group->alpha(), 0);
}

TEST_F(Tweeners, FillCountOnAnImageNotFilledDoesNothing) {
  auto go = Element();
  auto img = go->AddComponent<eng::ui::Image>();
  auto t = go->AddComponent<TweenFillCount>();
  // An image assigned by hand keeps its Simple type, and no tween is made. Below, the tweener
  // finds the image itself and switches it to Filled.
  t->image = img;  // set by hand, simple mode
  t->PlayForward();
  EXPECT_EQ(t->tween, nullptr);
  EXPECT_EQ(img->type(), eng::ui::ImageType::Simple);
  auto other = Element("Other");
  auto img2 = other->AddComponent<eng::ui::Image>();
  auto taken = other->AddComponent<TweenFillCount>();
  taken->PlayForward();  // no image yet: takes the one there and fills it
  EXPECT_EQ(img2->type(), eng::ui::ImageType::Filled);
  EXPECT_NE(taken->tween, nullptr);
}

TEST_F(Tweeners, ColorAndPositionStopTheirEarlierTweens) {
  auto go = Element();
  auto img = go->AddComponent<eng::ui::Image>();
  auto t = go->AddComponent<TweenColor>();
  t->from = Color{0, 0, 0, 1};
  t->to = Color{1, 1, 1, 1};
  t->PlayForward();
  Step(10);
  // Keeps the first tween, as PlayReverse puts a new one in t->tween. If the old one stayed
  // active, both would write the same colour each frame.
  auto first = t->tween;
  t->PlayReverse();
  EXPECT_FALSE(first->IsActive());
  EXPECT_FLOAT_EQ(img->color().r, 1);
  t->SetEnabled(false);  // disabling stops the graphic's tweens
  // After disabling, the pointer still refers to a tween, but that tween is no longer active.
  EXPECT_FALSE(t->tween->IsActive());
}

TEST_F(Tweeners, PlayingASubtree) {
  auto root = Element("Root");
  auto rootTween = root->AddComponent<TweenScale>();
  auto child = Element("Child", root.get());
  auto childTween = child->AddComponent<TweenScale>();
  auto hidden = Element("Hidden", child.get());
  auto hiddenTween = hidden->AddComponent<TweenScale>();
  hidden->SetActive(false);
  int plays = 0;
  // All three tweeners add to one counter, so plays is the total number of completed tweens. Root
  // holds Child, which holds the inactive Hidden.
  for (auto& t : {rootTween, childTween, hiddenTween}) {
    t->to = {2, 2, 2};
    t->completionEvent.AddListener([&] { ++plays; });
  }
  auto player = Element("Player")->AddComponent<TweenPlaying>();
  player->tweenerSetting = childTween;
  player->PlayForward();  // no transforms: nothing
  Step(70);
  // The assigned childTween is not played while transforms is empty.
  EXPECT_EQ(plays, 0);

  player->tweenerSetting = nullptr;
  player->transforms = root;
  player->PlayForward();  // without children: the root's tweener only
  Step(70);
  EXPECT_EQ(plays, 1);
  // PlayForward has replaced the tweenerSetting with the one found on the root.
  EXPECT_EQ(player->tweenerSetting, rootTween);

  player->incluldeChild = true;
  player->PlayReverse();  // the root twice, the child, the inactive one
  Step(70);
  // Four completions on top of the earlier one: two for the root, one for the child and one for
  // the inactive object. Both root tweens finish, so the second play does not stop the first.
  EXPECT_EQ(plays, 1 + 4);
  std::vector<std::shared_ptr<TweenerSetting>> all;
  TweenPlaying::CollectTweeners(*root, all);
  // The collection holds the root once and includes the inactive object, so the root's second play
  // does not come from here.
  EXPECT_EQ(all.size(), 3u);
}

TEST_F(Tweeners, ATemplateWiresTheCompletionToAnotherTweener) {
  canvas = MakeCanvas();
  // The fade starts by itself, and on completion sends PlayForward to the object whose id is
  // badge. Both tweens last 0.25 s, or 15 frames.
  auto go = Build(R"({"objects": [
      {"name": "Panel", "id": "panel", "transform": {"type": "RectTransform"},
       "components": [{"type": "Image"},
                      {"type": "TweenAlpha", "fields": {"autoPlay": true, "duration": 0.25, "to": 0,
                        "completionTargets": ["badge"], "completionMessages": ["PlayForward"]}}],
       "children": [{"name": "Badge", "id": "badge", "transform": {"type": "RectTransform"},
                     "components": [{"type": "TweenScale", "fields": {"from": [1, 1, 1], "to": [2, 2, 1], "duration": 0.25,
                                      "loopType": "Yoyo", "animationCurve": [[0, 0, 1, 1], [1, 1, 1, 1]]}}]}]}]})",
                  canvas.get());
  ASSERT_NE(go, nullptr);
  auto badge = go->transform().GetChild(0);
  // 10 frames are fewer than the fade's 15, so the badge must still have its original size.
  Step(10);
  EXPECT_FLOAT_EQ(badge->localScale().x, 1);
  Step(10);  // the fade ends; the badge starts growing
  // 40 frames in all, enough for both tweens of 15 one after the other.
  Step(20);
  // The badge stays at its to value: Yoyo has no effect here because the loop count is left at its
  // default and the tween does not run back.
  EXPECT_FLOAT_EQ(badge->localScale().x, 2);
  EXPECT_FLOAT_EQ(go->GetComponent<eng::ui::Image>()->color().a, 0);
}

}  // namespace
