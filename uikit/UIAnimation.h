// Flip-book animations on the image of the same object.
//
// UIAnimation steps through `sprite_frame`, `duration` seconds a picture, with a start delay, a
// pause after each loop and (played once) the object destroyed after the pass when isDestroy.
// UIAtlasAnimation finds its pictures by name in a sprite atlas (the prefix then 01, 02, ... 09,
// 10, 11, ...: the list ends at the first missing name) and plays them at framesPerSecond, holding
// the last picture for `waitFrame` engine frames before it loops.
//
// A missing image or atlas, or an atlas without the prefix's pictures, is logged naming the
// component and its object; the animation then does nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/sprite.h"
#include "engine/object.h"

namespace eng {
class SpriteAtlas;
}
namespace eng::ui {
class Image;
}

namespace uikit {

class UIAnimation : public eng::Behaviour {
 public:
  UIAnimation();
  std::string_view TypeName() const override { return "UIAnimation"; }
  void Start() override;
  void Update() override;

  std::vector<std::shared_ptr<eng::Sprite>> sprite_frame;
  float duration = 0.1f;
  bool is_loop = false;
  bool play_onload = false;
  bool isDestroy = true;
  float timeDelay = 0;
  float playTimeEndDelay = 0;
  bool isNativeSize = false;

  float played_time = 0;
  bool is_playing = false;
  bool currentDelay = false;
  bool currentPlayDelay = false;
  std::shared_ptr<eng::ui::Image> img;

  // Loops or plays once, by is_loop.
  void Play();
  void PlayOnce() { Begin(false); }
  void PlayLoop() { Begin(true); }
  void Stop() { is_playing = false; }
  void ResetToBegining();

 private:
  void Begin(bool loop);
  void Show(size_t index);
  void TakeImage();
  float delayLeft_ = 0, pauseLeft_ = 0;  // the pending delays' remaining seconds
};

class UIAtlasAnimation : public eng::Behaviour {
 public:
  UIAtlasAnimation();
  std::string_view TypeName() const override { return "UIAtlasAnimation"; }
  void Start() override;
  void Update() override;

  std::shared_ptr<eng::SpriteAtlas> atlas;
  // A document names the atlas by its path in the resource folder ("UI/run"), or in the bundle
  // `atlasBundle` when that is set; it is loaded when the list is first built.
  std::string atlasName;
  std::string atlasBundle;
  const std::string& namePrefix() const { return mPrefix; }
  // A different prefix rebuilds the list.
  void SetNamePrefix(std::string prefix);
  int mFPS = 30;
  bool mLoop = true;
  bool mSnap = true;
  int waittime = 0;

  std::vector<std::shared_ptr<eng::Sprite>> mSprites;
  int frameIndex = 0;
  float mDelta = 0;
  int delta = 0;
  bool mActive = true;
  std::shared_ptr<eng::ui::Image> mImage;

  int frames() const { return static_cast<int>(mSprites.size()); }
  bool isPlaying() const { return mActive; }
  void Play() { mActive = true; }
  void Pause() { mActive = false; }
  void ResetToBeginning();
  void RebuildSpriteList();

  // The name of picture number i (from 1): the prefix, then i with two digits below 10.
  static std::string FrameName(const std::string& prefix, int i);

 private:
  void Show(int index);
  void ResolveAtlas();
  std::string mPrefix;
};

}  // namespace uikit
