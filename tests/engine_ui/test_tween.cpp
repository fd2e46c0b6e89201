// The tween engine under the frame loop's clock, stepped by hand.
#include <gtest/gtest.h>

#include <stdexcept>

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

// Playing tweens are stepped in bulk between the moments they have something to decide; what
// scripts do to them in between (pause, jump, change, kill, from their own setters too) and what
// a frame does to the list (tweens added, killed, throwing) keeps its meaning.
TEST_F(UITween, PlayingTweensAnswerControlAndStateBetweenFrames) {
  auto t = ToX(10, 2);
  t->SetEase(Ease::Linear);
  Frames(5);
  EXPECT_NEAR(x, 2.5f, 1e-4);
  EXPECT_NEAR(t->Elapsed(), 0.5f, 1e-4);
  EXPECT_NEAR(t->ElapsedPercentage(), 0.25f, 1e-4);
  t->Pause();
  Frames(3);
  EXPECT_NEAR(x, 2.5f, 1e-4);
  EXPECT_FALSE(t->IsPlaying());
  t->Play();
  Frames(1);
  EXPECT_NEAR(x, 3, 1e-4);
  t->Goto(1.5f, true);
  EXPECT_NEAR(x, 7.5f, 1e-4);
  Frames(1);
  EXPECT_NEAR(x, 8, 1e-4);
  t->ChangeEndValue(20);
  Frames(1);
  EXPECT_NEAR(x, 0 + 0.85f * 20, 1e-3);
  t->SetTimeScale(2);
  Frames(1);
  EXPECT_NEAR(t->Elapsed(), 1.9f, 1e-4);
  t->SetEase(Ease::InQuad);
  Frames(1);  // 2.0 of 2: complete
  EXPECT_EQ(x, 20);
  EXPECT_FALSE(t->IsActive());

  // A restart waits out the delay again.
  auto r = ToX(10, 1);
  r->SetEase(Ease::Linear).SetAutoKill(false);
  Frames(4);
  EXPECT_NEAR(x, 16, 1e-3);  // from 20 towards 10
  r->SetDelay(0.25f);
  r->Restart();
  EXPECT_NEAR(x, 20, 1e-4);
  Frames(2);
  EXPECT_NEAR(x, 20, 1e-4);
  Frames(1);
  EXPECT_NEAR(x, 19.5f, 1e-3);  // 0.05 s into the second run
  EXPECT_TRUE(r->IsPlaying());
}

TEST_F(UITween, KilledAddedAndThrowingTweensInTheMiddleOfAFrame) {
  // Three tweens; the first's setter kills the second on its fifth step and the third's setter
  // makes new tweens (the lists grow while stepped); the fourth throws on its third step.
  float a = 0, b = 0, c = 0, d = 0;
  std::vector<float> made(40, 0);
  int aSteps = 0, dSteps = 0, next = 0;
  std::shared_ptr<eng::ui::Tweener<float>> tb;
  auto ta = DOTween::To([&] { return a; }, [&](const float& v) {
    a = v;
    if (++aSteps == 5) tb->Kill();
  }, 10.0f, 1.0f);
  tb = DOTween::To([&] { return b; }, [&](const float& v) { b = v; }, 10.0f, 1.0f);
  auto tc = DOTween::To([&] { return c; }, [&](const float& v) {
    c = v;
    for (int i = 0; i < 8 && next < 40; ++i, ++next) {
      float* m = &made[static_cast<size_t>(next)];
      DOTween::To([m] { return *m; }, [m](const float& y) { *m = y; }, 1.0f, 1.0f)->SetEase(Ease::Linear);
    }
  }, 10.0f, 1.0f);
  auto td = DOTween::To([&] { return d; }, [&](const float& v) {
    d = v;
    if (++dSteps == 3) throw std::runtime_error("bad value");
  }, 10.0f, 1.0f);
  for (auto& t : {ta, tb, tc, td}) t->SetEase(Ease::Linear);
  Frames(4);
  EXPECT_NEAR(b, 4, 1e-4);
  Frames(1);
  EXPECT_FALSE(tb->IsActive());
  EXPECT_FALSE(td->IsActive());
  EXPECT_NEAR(d, 3, 1e-4);  // the step that threw wrote its value first
  ASSERT_EQ(log.errors().size(), 1u) << log.Joined();
  EXPECT_NE(log.errors()[0].find("bad value"), std::string::npos);
  Frames(5);
  EXPECT_NEAR(a, 10, 1e-4);
  EXPECT_NEAR(b, 4, 1e-4);  // killed after its fourth step
  EXPECT_EQ(c, 10);
  // The tweens made on the first frame started on the second and have run nine frames.
  EXPECT_NEAR(made[0], 0.9f, 1e-4);
  EXPECT_NEAR(made[39], 0.5f, 1e-4);  // made on the fifth
  EXPECT_EQ(DOTween::TotalPlayingTweens(), 40);  // a, b, c and d are gone
}

TEST_F(UITween, ASetterThatKillsItsOwnTweenAndTargetsThatGoMidTween) {
  int steps = 0;
  std::shared_ptr<eng::ui::Tweener<float>> self;
  self = DOTween::To([] { return 0.0f; }, [&](const float&) {
    if (++steps == 3) self->Kill();
  }, 1.0f, 1.0f);
  Frames(6);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(self->IsActive());

  // Tweens of images that are destroyed and freed while their tweens play: the tweens end and
  // write nothing; the others go on.
  auto canvas = MakeCanvas();
  std::vector<std::shared_ptr<eng::ui::Image>> images;
  std::vector<std::shared_ptr<eng::ui::Tween>> tweens;
  for (int i = 0; i < 6; ++i) {
    auto go = eng::ui::CreateUIObject("Img", &canvas->transform());
    images.push_back(go->AddComponent<eng::ui::Image>());
    tweens.push_back(i % 2 ? eng::ui::DOColor(images.back(), {1, 0, 0, 1}, 1)
                           : std::static_pointer_cast<eng::ui::Tween>(eng::ui::DOFade(images.back(), 0, 1)));
    tweens.back()->SetEase(Ease::Linear);
  }
  Frames(2);
  for (int i : {1, 2, 5}) {
    eng::Object::Destroy(images[static_cast<size_t>(i)]->gameObject()->shared_from_this());
    images[static_cast<size_t>(i)].reset();
  }
  Step(1, 0);  // the destruction happens at the end of the frame
  Frames(3);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(tweens[static_cast<size_t>(i)]->IsActive(), images[static_cast<size_t>(i)] != nullptr) << i;
  }
  EXPECT_NEAR(images[0]->color().a, 0.5f, 1e-4);
  EXPECT_NEAR(images[3]->color().g, 0.5f, 1e-4);
}

}  // namespace
