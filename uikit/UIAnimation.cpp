/*
 * Two flip-book players driven by the per-frame Update. The first derives the picture number from
 * the time played so far, so a slow frame can skip pictures; the second moves on by at most one
 * picture per update and carries the surplus time over. Both find the image on their own object,
 * and their Show methods ignore an index outside the list.
 */
#include "uikit/UIAnimation.h"

#include <cmath>
#include <string>

#include "engine/assets/resources.h"
#include "engine/assets/sprite_atlas.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "resources/ResouseManager.h"

namespace uikit {

namespace {
std::string PathOf(const eng::Component& c) {
  return c.gameObject() ? c.gameObject()->transform().GetPath() : std::string("?");
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// UIAnimation

UIAnimation::UIAnimation() { SetFrameCallbacks(eng::kCallUpdate); }

// Keeps an image that was assigned beforehand. Show calls this too, so an image added after Start
// is still found.
void UIAnimation::TakeImage() {
  if (!img && gameObject()) img = gameObject()->GetComponent<eng::ui::Image>();
}

void UIAnimation::Start() {
  TakeImage();
  if (!img) eng::Log::Error("UIAnimation on '" + PathOf(*this) + "': no Image on the object; the animation shows nothing");
  if (play_onload) Play();
}

void UIAnimation::Play() { Begin(is_loop); }

// Refuses fewer than two pictures. The choice is stored in is_loop, so a Play after PlayOnce or
// PlayLoop repeats that mode.
void UIAnimation::Begin(bool loop) {
  if (sprite_frame.size() < 2) return;
  if (timeDelay > 0) {
    currentDelay = true;
    delayLeft_ = timeDelay;
  }
  played_time = 0;
  is_playing = true;
  is_loop = loop;
}

void UIAnimation::Show(size_t index) {
  TakeImage();
  if (!img || !img->IsAlive() || index >= sprite_frame.size()) return;
  img->SetSprite(sprite_frame[index]);
  if (isNativeSize) img->SetNativeSize();
}

void UIAnimation::Update() {
  // Both delays are handled before is_playing is looked at, so they go on running out after Stop.
  const float dt = static_cast<float>(eng::Time::deltaTime());
  // The delays run out like delayed calls: the frame in which one ends still waits.
  if (currentDelay) {
    delayLeft_ -= dt;
    if (delayLeft_ <= 0) currentDelay = false;
    return;
  }
  if (currentPlayDelay) {
    pauseLeft_ -= dt;
    if (pauseLeft_ <= 0) currentPlayDelay = false;
    return;
  }
  if (!is_playing || sprite_frame.empty() || !(duration > 0)) return;
  played_time += dt;
  const size_t count = sprite_frame.size();
  // With a duration of 0.1, a played time of 0.25 gives 2, the third picture.
  long long n = static_cast<long long>(played_time / duration);
  if (is_loop) {
    // Takes off whole passes and keeps the remainder. Four pictures of 0.1 s at 0.95 s give n = 9,
    // then 5, then 1. The pause is set, not summed, however many passes were taken off, and it
    // holds the picture shown below.
    while (n >= static_cast<long long>(count)) {
      played_time -= duration * static_cast<float>(count);
      n -= static_cast<long long>(count);
      if (playTimeEndDelay > 0) {
        currentPlayDelay = true;
        pauseLeft_ = playTimeEndDelay;
      }
    }
    Show(static_cast<size_t>(std::max(0LL, n)));
    return;
  }
  if (n >= static_cast<long long>(count)) {
    is_playing = false;
    played_time = 0;
    // Destroys the whole game object, not just this component. Without isDestroy the last picture
    // stays on screen.
    if (isDestroy)
      if (auto go = gameObjectPtr()) eng::Object::Destroy(go);
    return;
  }
  Show(static_cast<size_t>(std::max(0LL, n)));
}

void UIAnimation::ResetToBegining() {
  if (sprite_frame.size() > 1) Show(0);
}

// ---------------------------------------------------------------------------------------------
// UIAtlasAnimation

UIAtlasAnimation::UIAtlasAnimation() { SetFrameCallbacks(eng::kCallUpdate); }

// Prefix "run" gives "run07" for 7, "run12" for 12 and "run100" for 100.
std::string UIAtlasAnimation::FrameName(const std::string& prefix, int i) {
  return prefix + (i < 10 ? "0" + std::to_string(i) : std::to_string(i));
}

void UIAtlasAnimation::Start() {
  RebuildSpriteList();
  // The checks form a chain, so only the first missing part is logged.
  const std::string where = "UIAtlasAnimation on '" + PathOf(*this) + "'";
  if (!mImage) eng::Log::Error(where + ": no Image on the object; the animation does nothing");
  else if (!atlas) eng::Log::Error(where + ": no atlas" + (atlasName.empty() ? "" : " '" + atlasName + "'") + "; the animation does nothing");
  else if (mSprites.empty())
    eng::Log::Error(where + ": the atlas has no picture named '" + FrameName(mPrefix, 1) + "'; the animation does nothing");
}

void UIAtlasAnimation::SetNamePrefix(std::string prefix) {
  if (prefix == mPrefix) return;
  mPrefix = std::move(prefix);
  RebuildSpriteList();
}

void UIAtlasAnimation::ResolveAtlas() {
  if (atlas || atlasName.empty()) return;
  atlas = atlasBundle.empty() ? eng::Resources::Load<eng::SpriteAtlas>(atlasName, eng::AssetKind::SpriteAtlas)
                              : script::ResouseManager::LoadSpriteAtlas(atlasName, atlasBundle);
}

void UIAtlasAnimation::RebuildSpriteList() {
  if (!mImage && gameObject()) mImage = gameObject()->GetComponent<eng::ui::Image>();
  ResolveAtlas();
  mSprites.clear();
  if (!mImage || !atlas || !atlas->IsAlive()) return;
  // The sprite count is just an upper bound for the search. Names count from 1 and the list from
  // 0, so picture 01 sits at index 0.
  const int n = atlas->spriteCount();
  for (int i = 1; i <= n; ++i) {
    auto sprite = atlas->GetSprite(FrameName(mPrefix, i));
    if (!sprite) break;
    mSprites.push_back(std::move(sprite));
  }
}

void UIAtlasAnimation::Show(int index) {
  if (!mImage || !mImage->IsAlive() || index < 0 || index >= frames()) return;
  mImage->SetSprite(mSprites[static_cast<size_t>(index)]);
  if (mSnap) mImage->SetNativeSize();
}

void UIAtlasAnimation::Update() {
  if (!mActive || mSprites.size() < 2 || mFPS <= 0) return;
  if (frameIndex == frames() - 1) {
    // Counts updates, not seconds: with waittime 2, two updates return here and the third goes on.
    // mDelta doesn't grow on the counted ones.
    if (delta != waittime) {
      ++delta;
      return;
    }
    delta = 0;
  }
  mDelta += static_cast<float>(eng::Time::deltaTime());
  const float r = 1.0f / static_cast<float>(mFPS);
  if (!(mDelta > r)) return;
  mDelta -= r;
  ++frameIndex;
  // The comparison also catches an index left beyond the end after a rebuild gave a shorter list.
  if (frameIndex >= frames()) {
    frameIndex = 0;
    mActive = mLoop;
    // Leaves before Show, so a single pass ends with the last picture still visible.
    if (!mLoop) return;
  }
  Show(frameIndex);
}

void UIAtlasAnimation::ResetToBeginning() {
  frameIndex = 0;
  if (mImage && !mSprites.empty()) Show(0);
}

}  // namespace uikit
