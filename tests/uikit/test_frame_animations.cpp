// The flip-book animations frame by frame: pictures shown at their times, a pass and destruction,
// loop pauses, atlas name lists and the hold on the last picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/sprite_atlas.h"
#include "engine/media/sprite.h"
#include "engine/ui/graphic.h"
#include "tests/uikit/uikit_fixture.h"
#include "uikit/UIAnimation.h"

namespace {

using eng::ui::Image;
using eng::ui::RectOf;
using uikit::UIAnimation;
using uikit::UIAtlasAnimation;

// Plays flip-book animations with hand-picked frame times and compares the picture on the Image
// with the one due at that moment. Sprites makes separate pictures for UIAnimation, while Atlas
// makes named ones for UIAtlasAnimation, which gathers its list by prefix and number. Element puts
// an Image on the shared canvas and remembers it in image, and Shown turns the current sprite back
// into an index. The animation is added to that same object, its pictures and settings are filled
// in, and Step then moves time on.
std::vector<std::shared_ptr<eng::Sprite>> Sprites(int n) {
  auto tex = eng::Texture2D::Create(16 * n, 16);
  std::vector<std::shared_ptr<eng::Sprite>> out;
  for (int i = 0; i < n; ++i) {
    auto s = eng::Sprite::Create(tex, {static_cast<float>(16 * i), 0, 16, 16}, {0.5f, 0.5f});
    s->SetName("frame" + std::to_string(i));
    out.push_back(s);
  }
  return out;
}

// An atlas whose pictures have these names.
std::shared_ptr<eng::SpriteAtlas> Atlas(const std::vector<std::string>& names) {
  std::string json = R"({"texture": "t.png", "sprites": [)";
  for (size_t i = 0; i < names.size(); ++i)
    json += (i ? "," : "") + std::string(R"({"name": ")") + names[i] + R"(", "rect": [)" + std::to_string(8 * i) + ", 0, 8, 8]}";
  json += "]}";
  std::string error;
  // The loader ignores the texture's name and returns a blank one, so no file is read. It is 8
  // pixels wider than the pictures need, which also keeps the width above zero for an empty list.
  auto atlas = eng::SpriteAtlas::FromJson("test", json, [&](const std::string&) { return eng::Texture2D::Create(8 * int(names.size()) + 8, 8); },
                                          &error);
  EXPECT_NE(atlas, nullptr) << error;
  return atlas;
}

class Animations : public uikittest::UIKitTest {
 protected:
  // A later call makes image point at the newest element, so Shown no longer sees earlier ones.
  std::shared_ptr<eng::GameObject> Element() {
    if (!canvas) canvas = MakeCanvas();
    auto go = eng::ui::CreateUIObject("Anim", &canvas->transform());
    image = go->AddComponent<Image>();
    return go;
  }
  // Compares sprite pointers, not contents, and gives -1 when the Image shows something outside
  // the list.
  int Shown(const std::vector<std::shared_ptr<eng::Sprite>>& frames) const {
    for (size_t i = 0; i < frames.size(); ++i)
      if (image->sprite() == frames[i]) return static_cast<int>(i);
    return -1;
  }
  std::shared_ptr<Image> image;
};

// Three pictures last 0.3 s, so each has 0.1 s. Frames at 0.05, 0.1, 0.15, 0.2 and 0.25 s show 0,
// 1, 1, 2 and 2, and the sixth, at 0.3 s, ends the pass and destroys the object.
TEST_F(Animations, OncePlaysEveryPictureThenDestroysTheObject) {
  auto go = Element();
  auto a = go->AddComponent<UIAnimation>();
  a->sprite_frame = Sprites(3);
  Step();
  a->PlayOnce();
  std::vector<int> seen;
  // Seven frames allow one more than the pass needs; the IsAlive checks keep the destroying frame
  // out of the list.
  for (int f = 0; f < 7 && go->IsAlive(); ++f) {  // 0.05 s a frame: 0.05, 0.1, ... 0.3
    Step(1, 0.05);
    if (go->IsAlive() && a->is_playing) seen.push_back(Shown(a->sprite_frame));
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 2, 2}));
  EXPECT_FALSE(go->IsAlive()) << "destroyed in the first frame at or after 0.3 s";
}

TEST_F(Animations, OnePictureNeverPlays) {
  auto go = Element();
  auto a = go->AddComponent<UIAnimation>();
  a->sprite_frame = Sprites(1);
  a->Play();
  EXPECT_FALSE(a->is_playing);
}

TEST_F(Animations, LoopingPausesOnTheFirstPictureOfEachPass) {
  auto go = Element();
  auto a = go->AddComponent<UIAnimation>();
  a->sprite_frame = Sprites(2);
  // The duration is for one picture, not the pass: two pictures of 0.5 s make a pass of 1 s.
  a->duration = 0.5f;
  a->playTimeEndDelay = 1;
  // Set on purpose, to show that a loop ignores it; the last check of the test depends on it.
  a->isDestroy = true;
  Step();
  a->PlayLoop();
  // (Steps of 0.25 s: the engine runs at most a third of a second of game time a frame.)
  Step(1, 0.25);
  EXPECT_EQ(Shown(a->sprite_frame), 0);
  Step(2, 0.25);  // 0.75 s: picture 1
  EXPECT_EQ(Shown(a->sprite_frame), 1);
  Step(1, 0.25);  // 1 s: a new pass: picture 0, then a second's pause
  EXPECT_EQ(Shown(a->sprite_frame), 0);
  EXPECT_TRUE(a->currentPlayDelay);
  // Without the pause, 0.75 s into the pass would show picture 1. The fourth quarter second then
  // clears currentPlayDelay.
  Step(3, 0.25);
  EXPECT_EQ(Shown(a->sprite_frame), 0);
  EXPECT_TRUE(a->currentPlayDelay);
  Step(1, 0.25);  // the second is over
  EXPECT_FALSE(a->currentPlayDelay);
  Step(2, 0.25);
  EXPECT_EQ(Shown(a->sprite_frame), 1);
  EXPECT_TRUE(go->IsAlive()) << "a loop never destroys";
}

// Two frames of 0.25 s use up the delay of 0.5 s exactly. The delay is not added to played_time,
// which is why it is still 0 then and grows only in the frames that follow.
TEST_F(Animations, AStartDelayHoldsTheFirstPicture) {
  auto go = Element();
  auto a = go->AddComponent<UIAnimation>();
  a->sprite_frame = Sprites(3);
  a->timeDelay = 0.5f;
  a->play_onload = true;
  a->is_loop = true;
  a->ResetToBegining();
  Step(1, 0.25);
  Step(1, 0.25);
  EXPECT_EQ(Shown(a->sprite_frame), 0);
  EXPECT_FLOAT_EQ(a->played_time, 0);
  Step(2, 0.25);
  EXPECT_GT(a->played_time, 0);
  a->Stop();
  const int at = Shown(a->sprite_frame);
  Step(4, 0.25);
  EXPECT_EQ(Shown(a->sprite_frame), at) << "Stop keeps the picture shown";
}

TEST_F(Animations, AtlasNamesRunFromOneWithTwoDigits) {
  EXPECT_EQ(UIAtlasAnimation::FrameName("run", 1), "run01");
  EXPECT_EQ(UIAtlasAnimation::FrameName("run", 9), "run09");
  EXPECT_EQ(UIAtlasAnimation::FrameName("run", 12), "run12");
  struct Case {
    std::vector<std::string> names;
    int frames;
  };
  // The search begins at 01 and stops at the first missing name. So run1 is not found at all,
  // run04 and run05 are lost behind the missing run03, and jump01 does not count because its
  // prefix differs. The twelve names cover the step from 09 to 10.
  const Case cases[] = {
      {{"run01", "run02", "run03", "run04", "run05", "run06", "run07", "run08", "run09", "run10", "run11", "run12"}, 12},
      {{"run1", "run2", "run3"}, 0},
      {{"run01", "run02", "run04", "run05"}, 2},  // a gap ends the list
      {{"jump01", "run01", "run02"}, 2},
  };
  for (const Case& c : cases) {
    auto go = Element();
    auto a = go->AddComponent<UIAtlasAnimation>();
    a->atlas = Atlas(c.names);
    // The count is read right after this call with no frame between, so the atlas has to be set
    // first.
    a->SetNamePrefix("run");
    EXPECT_EQ(a->frames(), c.frames) << c.names.front();
  }
}

TEST_F(Animations, AtlasHoldsTheLastPictureForWaitFrames) {
  auto go = Element();
  auto a = go->AddComponent<UIAtlasAnimation>();
  a->atlas = Atlas({"a01", "a02", "a03"});
  a->SetNamePrefix("a");
  a->mFPS = 10;
  a->waittime = 5;
  Step();
  std::vector<int> frames;
  for (int f = 0; f < 40; ++f) {
    // At 10 pictures a second each lasts 0.1 s; the small surplus keeps rounding from leaving a
    // frame just short of the next picture. Over 40 frames it adds up to 0.004 s, too little to
    // skip one.
    Step(1, 0.1001);  // a little over one picture per frame
    frames.push_back(a->frameIndex);
  }
  // 1, 2, then five extra frames on 2, then around again.
  EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 10), (std::vector<int>{1, 2, 2, 2, 2, 2, 2, 0, 1, 2}));
  EXPECT_EQ(image->sprite(), a->mSprites[static_cast<size_t>(a->frameIndex)]);
  EXPECT_FLOAT_EQ(RectOf(*go)->sizeDelta().x, 8) << "snapped to the picture's size";
}

TEST_F(Animations, ANonLoopingAtlasAnimationEndsOnItsLastPicture) {
  auto go = Element();
  auto a = go->AddComponent<UIAtlasAnimation>();
  a->atlas = Atlas({"b01", "b02", "b03"});
  a->SetNamePrefix("b");
  a->mLoop = false;
  a->mFPS = 10;
  Step();
  for (int f = 0; f < 10; ++f) Step(1, 0.1001);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_EQ(image->sprite(), a->mSprites[2]);
  // Going back shows the first picture at once, without waiting for a frame.
  a->ResetToBeginning();
  EXPECT_EQ(image->sprite(), a->mSprites[0]);
}

// The atlas cannot be found and the UIAnimation has no pictures, yet the frames run on: the list
// stays empty, play_onload starts nothing, and the log names both the object and the atlas.
TEST_F(Animations, MissingPartsAreLoggedAndNothingPlays) {
  canvas = MakeCanvas();
  auto go = Build(R"({"objects": [{"name": "Runner", "transform": {"type": "RectTransform"},
      "components": [{"type": "Image"}, {"type": "UIAtlasAnimation", "fields": {"atlas": "UI/no_such_atlas", "mPrefix": "run"}},
                     {"type": "UIAnimation", "fields": {"play_onload": true}}]}]})",
                  canvas.get());
  Step(5);
  EXPECT_TRUE(log.LineContains("UIAtlasAnimation on '")) << testing::PrintToString(log.texts());
  EXPECT_TRUE(log.Contains("Runner(Clone)': no atlas 'UI/no_such_atlas'")) << testing::PrintToString(log.texts());
  EXPECT_EQ(go->GetComponent<UIAtlasAnimation>()->frames(), 0);
  EXPECT_FALSE(go->GetComponent<UIAnimation>()->is_playing);
}

}  // namespace
