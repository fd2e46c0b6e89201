// The flip-book animations for scripts: UIAnimation (sprite_frame, duration, is_loop, ...; Play,
// Stop, ResetToBegining) and UIAtlasAnimation (atlas, namePrefix, framesPerSecond, loop, waitFrame,
// frames, isPlaying; Play, Pause, ResetToBeginning, RebuildSpriteList).
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/assets/sprite_atlas.h"
#include "engine/ui/graphic.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "uikit/RegisterUIKit.h"
#include "uikit/UIAnimation.h"
#include "uikit/lua/UIKitBindings.h"

namespace shell_lua {

using uikit::UIAnimation;
using uikit::UIAtlasAnimation;

namespace {
float NonNegative(const char* name, float v) {
  if (!(v >= 0)) throw std::invalid_argument(std::string(name) + " must be 0 or more, got " + std::to_string(v));
  return v;
}
}  // namespace

void OpenFrameAnimations(lua::Binder& binder) {
  uikit::RegisterUIKitComponents();

  binder.Class<UIAnimation>("UIAnimation")
      .Base<eng::Behaviour>()
      .Property<&UIAnimation::sprite_frame>("sprite_frame")
      .Property<[](UIAnimation& a) { return a.duration; }, [](UIAnimation& a, float v) { a.duration = NonNegative("duration", v); }>("duration")
      .Property<&UIAnimation::is_loop>("is_loop")
      .Property<&UIAnimation::play_onload>("play_onload")
      .Property<&UIAnimation::isDestroy>("isDestroy")
      .Property<[](UIAnimation& a) { return a.timeDelay; }, [](UIAnimation& a, float v) { a.timeDelay = NonNegative("timeDelay", v); }>("timeDelay")
      .Property<[](UIAnimation& a) { return a.playTimeEndDelay; },
                [](UIAnimation& a, float v) { a.playTimeEndDelay = NonNegative("playTimeEndDelay", v); }>("playTimeEndDelay")
      .Property<&UIAnimation::isNativeSize>("isNativeSize")
      .ReadOnly<[](const UIAnimation& a) { return a.played_time; }>("played_time")
      .ReadOnly<[](const UIAnimation& a) { return a.is_playing; }>("is_playing")
      .Method<&UIAnimation::Play>("Play")
      .Method<&UIAnimation::PlayOnce>("PlayOnce")
      .Method<&UIAnimation::PlayLoop>("PlayLoop")
      .Method<&UIAnimation::Stop>("Stop")
      .Method<&UIAnimation::ResetToBegining>("ResetToBegining");
  lua::RegisterComponentType("UIAnimation", [] { return std::make_shared<UIAnimation>(); });

  binder.Class<UIAtlasAnimation>("UIAtlasAnimation")
      .Base<eng::Behaviour>()
      .Property<&UIAtlasAnimation::atlas>("atlas")
      .Property<[](UIAtlasAnimation& a) { return a.namePrefix(); },
                [](UIAtlasAnimation& a, std::string p) { a.SetNamePrefix(std::move(p)); }>("namePrefix")
      .Property<&UIAtlasAnimation::mFPS>("framesPerSecond")
      .Property<&UIAtlasAnimation::mLoop>("loop")
      .Property<&UIAtlasAnimation::mSnap>("snap")
      .Property<[](UIAtlasAnimation& a) { return a.waittime; },
                [](UIAtlasAnimation& a, int n) {
                  if (n < 0) throw std::invalid_argument("waitFrame must be 0 or more, got " + std::to_string(n));
                  a.waittime = n;
                }>("waitFrame")
      .ReadOnly<&UIAtlasAnimation::frames>("frames")
      .ReadOnly<&UIAtlasAnimation::isPlaying>("isPlaying")
      .Method<&UIAtlasAnimation::Play>("Play")
      .Method<&UIAtlasAnimation::Pause>("Pause")
      .Method<&UIAtlasAnimation::ResetToBeginning>("ResetToBeginning")
      .Method<&UIAtlasAnimation::RebuildSpriteList>("RebuildSpriteList");
  lua::RegisterComponentType("UIAtlasAnimation", [] { return std::make_shared<UIAtlasAnimation>(); });
}

}  // namespace shell_lua
