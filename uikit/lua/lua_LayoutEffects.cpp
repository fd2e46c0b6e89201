// The layout and image effects for scripts: ImageFlip (FlipHorizontal, FlipVertical), UIDragHelper
// (onDragStart, onDrag, onDragEnd) and AnimationCurveTutor (anim); the other effect components
// (TextSpacing, PinToSafeArea, PinToScale, ScaleToPin, UIParticleScale, SceneWaveEffect) can be
// added and configured by name.
#include <memory>

#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "uikit/LayoutEffects.h"
#include "uikit/RegisterUIKit.h"
#include "uikit/ScreenPostEffect.h"
#include "uikit/lua/UIKitBindings.h"

namespace shell_lua {

using namespace uikit;

void OpenLayoutEffects(lua::Binder& binder) {
  uikit::RegisterUIKitComponents();

  binder.Class<ImageFlip>("ImageFlip")
      .Base<eng::Behaviour>()
      .Property<&ImageFlip::FlipHorizontal, &ImageFlip::SetFlipHorizontal>("FlipHorizontal")
      .Property<&ImageFlip::FlipVertical, &ImageFlip::SetFlipVertical>("FlipVertical");
  lua::RegisterComponentType("ImageFlip", [] { return std::make_shared<ImageFlip>(); });

  binder.Class<UIDragHelper>("UIDragHelper")
      .Base<eng::Behaviour>()
      .Property<&UIDragHelper::onDragStart>("onDragStart")
      .Property<&UIDragHelper::onDrag>("onDrag")
      .Property<&UIDragHelper::onDragEnd>("onDragEnd");
  lua::RegisterComponentType("UIDragHelper", [] { return std::make_shared<UIDragHelper>(); });

  binder.Class<AnimationCurveTutor>("AnimationCurveTutor").Base<eng::Behaviour>().Property<&AnimationCurveTutor::anim>("anim");
  lua::RegisterComponentType("AnimationCurveTutor", [] { return std::make_shared<AnimationCurveTutor>(); });

  binder.Class<TextSpacing>("TextSpacing")
      .Base<eng::Behaviour>()
      .Property<&TextSpacing::textSpacing, &TextSpacing::SetTextSpacing>("textSpacing");
  lua::RegisterComponentType("TextSpacing", [] { return std::make_shared<TextSpacing>(); });
  binder.Class<PinToSafeArea>("PinToSafeArea").Base<eng::Behaviour>().Property<&PinToSafeArea::lastSafeArea>("lastSafeArea");
  lua::RegisterComponentType("PinToSafeArea", [] { return std::make_shared<PinToSafeArea>(); });
  binder.Class<PinToScale>("PinToScale").Base<eng::Behaviour>().Property<&PinToScale::baseScale>("baseScale").Property<&PinToScale::curScale>("curScale");
  lua::RegisterComponentType("PinToScale", [] { return std::make_shared<PinToScale>(); });
  binder.Class<ScaleToPin>("ScaleToPin").Base<eng::Behaviour>().Property<&ScaleToPin::baseScale>("baseScale").Property<&ScaleToPin::curScale>("curScale");
  lua::RegisterComponentType("ScaleToPin", [] { return std::make_shared<ScaleToPin>(); });
  binder.Class<UIParticleScale>("UIParticleScale").Base<eng::Behaviour>();
  lua::RegisterComponentType("UIParticleScale", [] { return std::make_shared<UIParticleScale>(); });
  binder.Class<SceneWaveEffect>("SceneWaveEffect")
      .Base<eng::Behaviour>()
      .Property<&SceneWaveEffect::noiseTexure>("noiseTexure")
      .Property<&SceneWaveEffect::noiseTimeScale>("noiseTimeScale")
      .Property<&SceneWaveEffect::uvScale>("uvScale");
  lua::RegisterComponentType("SceneWaveEffect", [] { return std::make_shared<SceneWaveEffect>(); });
}

}  // namespace shell_lua
