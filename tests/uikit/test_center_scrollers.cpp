// The centring scrollers: CenterOnChildTween's stops, jumps, tweens and the centred child after a
// real drag; UICenterOnChild's easing frame by frame; ScrollRectExpansion's glide limit.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "tests/uikit/uikit_fixture.h"
#include "uikit/CenterOnChildTween.h"
#include "uikit/ScrollRectExpansion.h"
#include "uikit/UICenterOnChild.h"

namespace {

using eng::Vector2;
using eng::ui::EventSystem;
using eng::ui::RectOf;
using uikit::CenterOnChildTween;
using uikit::ScrollRectExpansion;
using uikit::UICenterOnChild;

// Drives three scrolling behaviours frame by frame: settling on a child's stop, easing until a
// child is centred, and cutting a glide short. The fixtures build a scroller on a test canvas; the
// tests then call the component or press, move and release a simulated pointer, with Step running
// the frames between. Positions are mostly read from the content, so an expected number is the
// content's offset and not a child's place. Carousel has to run before ContentX or ScaleOf, which
// read the scroller it stores in s. CenterOn counts children from 1, while centerIndex counts from
// 0 and is -1 when nothing is centred.
class Centering : public uikittest::UIKitTest {
 protected:
  // A 400 x 300 horizontal carousel of children 100, 200 and 100 wide, 10 apart.
  std::shared_ptr<CenterOnChildTween> Carousel(std::vector<float> widths = {100, 200, 100}) {
    s = MakeScroller({400, 300}, false);
    auto* content = RectOf(*s.content);
    content->SetSizeDelta({400, 300});
    auto group = s.content->AddComponent<eng::ui::HorizontalLayoutGroup>();
    group->spacing = 10;
    // The group may place the cards but not resize them; other widths would move the stops the
    // tests expect.
    group->childControlWidth = group->childControlHeight = false;
    group->childForceExpandWidth = group->childForceExpandHeight = false;
    for (size_t i = 0; i < widths.size(); ++i) {
      auto child = eng::ui::CreateUIObject("Card" + std::to_string(i), &s.content->transform());
      RectOf(*child)->SetSizeDelta({widths[i], 200});
      child->AddComponent<eng::ui::Image>()->SetColor({0.9f, 0.5f + 0.2f * static_cast<float>(i), 0.2f, 1});
    }
    auto c = s.view->AddComponent<CenterOnChildTween>();
    // Init comes after the cards exist, because the tests read stops() straight afterwards without
    // running a frame.
    c->Init();
    return c;
  }
  float ContentX() const { return s.content->transform().localPosition().x; }
  float ScaleOf(int i) const { return s.content->transform().GetChild(i)->localScale().x; }
  Scroller s;
};

// A stop is the content offset that brings a child's centre to the middle of the view. The row
// starts at the content's left edge, -200, so the centres lie at -200 + 50 = -150, -200 + 110 +
// 100 = 10 and -200 + 320 + 50 = 170; the stops are these with the sign turned.
TEST_F(Centering, StopsFollowTheLayout) {
  auto c = Carousel();
  EXPECT_EQ(c->stops(), (std::vector<float>{150, -10, -170}));
  // Content as wide as its viewport has no scroll range, so bounded movement would work against
  // offsets such as 150.
  EXPECT_EQ(s.scroll->movementType, eng::ui::ScrollRect::MovementType::Unrestricted);
}

TEST_F(Centering, TheFirstCenterOnJumpsLaterOnesTween) {
  auto c = Carousel();
  c->CenterOn(0);  // nothing
  EXPECT_EQ(c->centerIndex(), -1);
  EXPECT_FLOAT_EQ(ContentX(), 0);
  c->CenterOn(1);
  EXPECT_FLOAT_EQ(ContentX(), 150);
  EXPECT_EQ(c->CurCenterChildItem()->name(), "Card0");
  // The 3 means the third child, whose stop is -170 and whose scale is ScaleOf(2).
  c->CenterOn(3);
  Step();
  EXPECT_GT(ContentX(), -170);  // on its way
  EXPECT_LT(ContentX(), 150);
  Step(40);  // 0.5 s of tween and some
  EXPECT_FLOAT_EQ(ContentX(), -170);
  EXPECT_FLOAT_EQ(ScaleOf(2), 1);
  EXPECT_FLOAT_EQ(ScaleOf(0), 0.9f);
  EXPECT_FLOAT_EQ(ScaleOf(1), 0.9f);
  EXPECT_THROW(c->CenterOn(4), std::out_of_range);
}

TEST_F(Centering, ADragThatEndsNearTheSecondStopCentresIt) {
  auto c = Carousel();
  c->CenterOn(1);
  Step(10);
  // Drag 140 pixels to the left: the content goes from 150 to 10, nearest to the stop -10.
  EventSystem::Input::Press({540, 960});
  for (int i = 1; i <= 7; ++i) {
    // The midpoint between the first two stops is (150 - 10) / 2 = 70, reached after 80 of the 140
    // pixels, so the index is already 1 before the release.
    EventSystem::Input::Move({540.0f - 20 * i, 960});
    Step();
  }
  EXPECT_EQ(c->centerIndex(), 1) << "re-chosen while dragging";
  EventSystem::Input::Release({400, 960});
  Step(40);
  EXPECT_FLOAT_EQ(ContentX(), -10);
  EXPECT_EQ(c->CurCenterChildItem()->name(), "Card1");
  EXPECT_FLOAT_EQ(ScaleOf(1), 1);
  EXPECT_FLOAT_EQ(ScaleOf(0), 0.9f);
  EXPECT_FLOAT_EQ(ScaleOf(2), 0.9f);
}

// With IsHanderChange off no child is chosen while the pointer is down: the index is -1 and each
// scale 0.9. The release picks one. After 60 pixels the content is at 90, which is 60 from the
// stop 150 and 100 from -10, so the first child wins again.
TEST_F(Centering, WithoutHandChangeEveryChildShrinksDuringTheDrag) {
  auto c = Carousel();
  c->IsHanderChange = false;
  c->CenterOn(1);
  Step(10);
  EventSystem::Input::Press({540, 960});
  for (int i = 1; i <= 4; ++i) {
    EventSystem::Input::Move({540.0f - 15 * i, 960});
    Step();
  }
  Step(10);
  EXPECT_EQ(c->centerIndex(), -1);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(ScaleOf(i), 0.9f) << i;
  EventSystem::Input::Release({480, 960});
  Step(40);
  EXPECT_EQ(c->centerIndex(), 0);
  EXPECT_FLOAT_EQ(ScaleOf(0), 1);
}

TEST_F(Centering, MisconfigurationIsLoggedOnce) {
  auto lonely = eng::ui::CreateUIObject("NoScroll");
  lonely->AddComponent<CenterOnChildTween>()->Init();
  EXPECT_TRUE(log.Contains("ScrollRect is null"));
  s = MakeScroller({400, 300}, true);
  s.content->AddComponent<eng::ui::HorizontalLayoutGroup>();
  auto c = s.view->AddComponent<CenterOnChildTween>();
  // Dir 1 asks for a vertical view, which contradicts the horizontal group; it is set before Init
  // so that Init meets the mismatch.
  c->Dir = 1;
  c->Init();
  EXPECT_EQ(log.CountContaining("Vertical ScrollView is using HorizontalLayoutGroup"), 1);
  EXPECT_TRUE(c->stops().empty());
  EXPECT_THROW(c->CenterOn(1), std::out_of_range);  // no stops: every index is beyond them
}

class CenterOnChild : public uikittest::UIKitTest {};

// The children sit 300, 130 and 400 from the view's centre, so the middle one is nearest and the
// content must go to -130. The start callback has fired by the time reCenter returns, the finish
// callback comes with the snap.
TEST_F(CenterOnChild, EasesToTheNearestChildAndSnapsOnceClose) {
  auto s = MakeScroller({600, 300}, false);
  for (float x : {-300.0f, 130.0f, 400.0f}) {
    auto child = eng::ui::CreateUIObject("Child", &s.content->transform());
    RectOf(*child)->SetSizeDelta({100, 100});
    RectOf(*child)->SetAnchoredPosition({x, 0});
  }
  // Without bounds the scroll view does not pull the content back, so the offsets read below come
  // from the easing alone.
  s.scroll->movementType = eng::ui::ScrollRect::MovementType::Unrestricted;
  auto c = s.view->AddComponent<UICenterOnChild>();
  c->scroll = s.scroll;
  int started = 0, finished = 0;
  std::shared_ptr<eng::GameObject> reported;
  c->onCenterCallBack = [&](std::shared_ptr<eng::GameObject>) { ++started; };
  c->onCenterFinshed = [&](std::shared_ptr<eng::GameObject> go) {
    ++finished;
    reported = go;
  };
  c->reCenter();
  EXPECT_TRUE(c->centering);
  EXPECT_FLOAT_EQ(c->targetPos.x, -130);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(c->centeredObject(), s.content->transform().GetChild(1)->gameObject()->self());
  // Each frame a sixth of the way (speed 10 at 60 frames a second).
  Step();
  EXPECT_NEAR(s.content->transform().localPosition().x, -130.0f / 6, 0.01f);
  // Starts at 1 for the frame already stepped above; the limit of 200 keeps an easing that never
  // ends from hanging the test.
  int frames = 1;
  while (c->centering && frames < 200) {
    Step();
    ++frames;
  }
  EXPECT_FLOAT_EQ(s.content->transform().localPosition().x, -130);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(reported, c->centeredObject());
  EXPECT_GT(frames, 40);  // (5/6)^n x 130 < 0.01 takes about 52 frames
  EXPECT_LT(frames, 60);
  // Further frames after the snap must not report the finish again.
  Step(5);
  EXPECT_EQ(finished, 1);
}

// The picking point is where a cell's centre lies when the cell fills the view's top-left corner.
// The view is centred on (540, 960), so its left edge is 240 and its top 1110; half a 120 x 80
// cell inwards gives (300, 1070).
TEST_F(CenterOnChild, CenterOnItemAlignsWithTheTopLeftCell) {
  auto s = MakeScroller({600, 300}, true);
  s.scroll->horizontal = true;
  auto child = eng::ui::CreateUIObject("Cell", &s.content->transform());
  RectOf(*child)->SetSizeDelta({120, 80});
  auto c = s.view->AddComponent<UICenterOnChild>();
  c->scroll = s.scroll;
  c->centerMode = uikit::CenterMode::centerOnItem;
  const eng::Vector3 p = c->PickingPoint();
  EXPECT_FLOAT_EQ(p.x, 540 - 300 + 60);
  EXPECT_FLOAT_EQ(p.y, 960 + 150 - 40);
  EXPECT_TRUE(log.Contains("UICenterOnChild picking point"));
}

class Expansion : public uikittest::UIKitTest {
 protected:
  std::shared_ptr<ScrollRectExpansion> Make() {
    if (!canvas) canvas = MakeCanvas();
    view = eng::ui::CreateUIObject("View", &canvas->transform());
    RectOf(*view)->SetSizeDelta({600, 600});
    view->AddComponent<eng::ui::Image>();
    auto s = std::make_shared<ScrollRectExpansion>();
    s->horizontal = false;
    content = eng::ui::CreateUIObject("Content", &view->transform());
    // Long enough that the content's end cannot stop the glide: the drag covers 400 pixels, and
    // half a second at 80 pixels a frame adds about 2400, far below the 19400 there is to scroll.
    RectOf(*content)->SetSizeDelta({600, 20000});
    s->SetContent(std::static_pointer_cast<eng::ui::RectTransform>(RectOf(*content)->shared_from_this()));
    // Attached last, so the component joins the view with its direction and content already set.
    view->Attach(s);
    return s;
  }
  float Y() const { return RectOf(*content)->anchoredPosition().y; }
  std::shared_ptr<eng::GameObject> view, content;
};

TEST_F(Expansion, AHardFlickGlidesHalfASecondThenStopsAndCallsBackOnce) {
  auto s = Make();
  int calls = 0;
  s->stopScrollCallback = [&](std::shared_ptr<eng::GameObject> go) {
    ++calls;
    EXPECT_EQ(go, view);
  };
  Step();
  EventSystem::Input::Press({540, 1100});
  for (int i = 1; i <= 5; ++i) {
    EventSystem::Input::Move({540, 1100.0f - 80 * i});
    Step();
  }
  EventSystem::Input::Release({540, 700});
  Step();
  EXPECT_TRUE(s->armed());
  float last = Y();
  int moving = 0;
  // Sixty frames are a full second, twice the limit, so the count of moving frames shows where the
  // glide was cut. One frame after the release has already passed before counting starts.
  for (int f = 0; f < 60; ++f) {
    Step();
    if (Y() != last) ++moving;
    last = Y();
  }
  EXPECT_GE(moving, 27);  // about 0.5 s at 60 frames a second
  EXPECT_LE(moving, 31);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(s->armed());
  // The limit holds the content without clearing the speed, so a velocity above zero does not mean
  // the list is moving.
  EXPECT_GT(s->velocity().y, 0) << "still fast, yet held";
  Step(30);
  EXPECT_FLOAT_EQ(Y(), last);
  EXPECT_EQ(calls, 1);
}

TEST_F(Expansion, NoRefusedMoveNoCallback) {
  auto s = Make();
  int calls = 0;
  s->stopScrollCallback = [&](std::shared_ptr<eng::GameObject>) { ++calls; };
  Step();
  EventSystem::Input::Press({540, 1100});
  for (int i = 1; i <= 3; ++i) {
    EventSystem::Input::Move({540, 1100.0f - 30 * i});
    Step();
  }
  Step(60);  // held still: the drag's speed decays to nothing
  EventSystem::Input::Release({540, 1010});
  // A second and a half is three times the glide limit, so a late callback would show up here.
  Step(90);
  EXPECT_EQ(calls, 0);
}

}  // namespace
