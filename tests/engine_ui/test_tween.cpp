// The tween engine under the frame loop's clock, stepped by hand.
#include <gtest/gtest.h>

#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tween_shortcuts.h"
#include "tests/engine_ui/ui_fixture.h"

namespace {

using eng::ui::DOTween;
using eng::ui::Ease;
using eng::ui::LoopType;

class UITween : public uitest::UITest {
 protected:
  // Frames of 0.1 s, so times read plainly.
  void Frames(int n) { Step(n, 0.1); }
  float x = 0;
  std::shared_ptr<eng::ui::Tweener<float>> ToX(float end, float duration) {
    return DOTween::To([this] { return x; }, [this](const float& v) { x = v; }, end, duration);
  }
};

TEST_F(UITween, ALinearTweenTakesItsStartWhenItBeginsAndEndsExactly) {
  x = 2;
  auto t = ToX(12, 1);
  t->SetEase(Ease::Linear);
  x = 4;  // changed before the first frame: the tween starts from here
  Frames(1);
  EXPECT_NEAR(x, 4 + 0.1f * 8, 1e-4);
  Frames(4);
  EXPECT_NEAR(x, 4 + 0.5f * 8, 1e-4);
  Frames(6);
  EXPECT_EQ(x, 12);
  EXPECT_FALSE(t->IsActive());  // killed once complete
}

TEST_F(UITween, EasesDelaysAndCallbacks) {
  EXPECT_NEAR(eng::ui::EvaluateEase(Ease::OutQuad, 0.5f), 0.75f, 1e-6);
  EXPECT_NEAR(eng::ui::EvaluateEase(Ease::InQuad, 0.5f), 0.25f, 1e-6);
  EXPECT_NEAR(eng::ui::EvaluateEase(Ease::InOutSine, 0.5f), 0.5f, 1e-6);
  EXPECT_GT(eng::ui::EvaluateEase(Ease::OutBack, 0.7f), 1.0f);  // overshoots
  for (int e = 1; e <= 31; ++e) {
    EXPECT_NEAR(eng::ui::EvaluateEase(static_cast<Ease>(e), 0), 0, 1e-4) << e;
    EXPECT_NEAR(eng::ui::EvaluateEase(static_cast<Ease>(e), 1), 1, 1e-4) << e;
  }
  std::vector<std::string> calls;
  auto t = ToX(10, 0.5f);
  t->SetDelay(0.3f).OnStart([&] { calls.push_back("start"); }).OnComplete([&] { calls.push_back("complete"); });
  t->OnKill([&] { calls.push_back("kill"); });
  Frames(2);
  EXPECT_EQ(x, 0);
  EXPECT_TRUE(calls.empty());
  Frames(1);  // 0.3: the delay is over, the tween starts
  EXPECT_EQ(calls, (std::vector<std::string>{"start"}));
  Frames(5);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "complete", "kill"}));
}

TEST_F(UITween, LoopsRestartOrGoBackAndForth) {
  auto yoyo = ToX(10, 1);
  yoyo->SetEase(Ease::Linear).SetLoops(3, LoopType::Yoyo);
  int steps = 0;
  yoyo->OnStepComplete([&] { ++steps; });
  Frames(15);
  EXPECT_NEAR(x, 5, 1e-4);  // on the way back
  Frames(10);
  EXPECT_NEAR(x, 5, 1e-4);  // forward again
  Frames(10);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(steps, 3);

  float y = 0;
  auto forever = DOTween::To([&] { return y; }, [&](const float& v) { y = v; }, 1.0f, 1.0f);
  forever->SetEase(Ease::Linear).SetLoops(-1, LoopType::Restart);
  Frames(23);
  EXPECT_NEAR(y, 0.3f, 1e-3);
  EXPECT_TRUE(forever->IsPlaying());
  forever->Kill();
  Frames(1);
  EXPECT_NEAR(y, 0.3f, 1e-3);
}

TEST_F(UITween, SequencesRunInOrderAndCompleteOrKill) {
  float a = 0, b = 0;
  std::vector<std::string> calls;
  auto s = DOTween::MakeSequence();
  auto ta = DOTween::To([&] { return a; }, [&](const float& v) { a = v; }, 1.0f, 1.0f);
  auto tb = DOTween::To([&] { return b; }, [&](const float& v) { b = v; }, 1.0f, 1.0f);
  ta->SetEase(Ease::Linear);
  tb->SetEase(Ease::Linear);
  s->Append(ta).AppendInterval(0.5f).AppendCallback([&] { calls.push_back("between"); }).Append(tb);
  s->OnComplete([&] { calls.push_back("done"); });
  EXPECT_FLOAT_EQ(s->Duration(), 2.5f);
  Frames(5);
  EXPECT_NEAR(a, 0.5f, 1e-4);
  EXPECT_EQ(b, 0);
  Frames(10);  // 1.5: the callback came, b starts
  EXPECT_EQ(a, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"between"}));
  Frames(5);
  EXPECT_NEAR(b, 0.5f, 1e-4);
  s->Complete();
  EXPECT_EQ(b, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"between", "done"}));
  EXPECT_FALSE(s->IsActive());
}

TEST_F(UITween, UnscaledTweensRunWhileTimeStandsStill) {
  auto canvas = MakeCanvas();
  auto go = eng::ui::CreateUIObject("Img", &canvas->transform());
  auto img = go->AddComponent<eng::ui::Image>();
  auto fade = eng::ui::DOFade(img, 0, 1);
  fade->SetEase(Ease::Linear).SetUpdate(true);
  auto fill = eng::ui::DOFillAmount(img, 0, 1);
  fill->SetEase(Ease::Linear);
  eng::Time::SetTimeScale(0);
  Frames(5);
  eng::Time::SetTimeScale(1);
  EXPECT_NEAR(img->color().a, 0.5f, 1e-4);
  EXPECT_EQ(img->fillAmount(), 1);  // the scaled one did not move
}

TEST_F(UITween, KillByTargetOrIdAndADestroyedTargetEndsItsTweens) {
  auto canvas = MakeCanvas();
  auto go = eng::ui::CreateUIObject("Moving", &canvas->transform());
  auto rt = std::static_pointer_cast<eng::ui::RectTransform>(go->transformPtr());
  auto move = eng::ui::DOAnchorPos(rt, {100, 0}, 1);
  auto scale = eng::ui::DOScale(go->transformPtr(), {2, 2, 1}, 1);
  scale->SetId(eng::ui::TweenId::Of(7));
  Frames(1);
  EXPECT_EQ(DOTween::Kill(eng::ui::TweenId::Of(7)), 1);
  EXPECT_FALSE(scale->IsActive());
  EXPECT_TRUE(move->IsActive());
  EXPECT_EQ(eng::ui::DOKill(rt.get(), true), 1);  // completes first
  EXPECT_NEAR(rt->anchoredPosition().x, 100, 1e-4);

  auto again = eng::ui::DOAnchorPos(rt, {0, 0}, 1);
  Frames(1);
  eng::Object::Destroy(go);
  Frames(2);
  EXPECT_FALSE(again->IsActive());
  EXPECT_EQ(DOTween::TotalPlayingTweens(), 0);
}

}  // namespace
