// The tweeners for scripts: every member shares TweenerSetting's settings (autoPlay, duration,
// delay, animationCurve, ignoreTimeScale, loop, loopType, tweenGroup, tween, completionEvent) and
// plays with PlayForward / PlayReverse / AutoPlay / TweenPlay(forward).
#include <memory>
#include <stdexcept>

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tween.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "uikit/RegisterUIKit.h"
#include "uikit/Tweeners.h"
#include "uikit/lua/UIKitBindings.h"

namespace shell_lua {

using namespace uikit;

namespace {

// The completion event of a live tweener, as scripts hold it: a call after the tweener is gone is
// an error, never a crash.
struct CompletionEvent {
  std::weak_ptr<TweenerSetting> owner;
  eng::ui::UIEvent<>& get() const {
    auto o = owner.lock();
    if (!o || !o->IsAlive()) throw std::runtime_error("the tweener has been destroyed");
    return o->completionEvent;
  }
};

template <class T>
void AddableByName(const char* name) {
  lua::RegisterComponentType(name, [] { return std::make_shared<T>(); });
}

}  // namespace

void OpenTweeners(lua::Binder& binder) {
  uikit::RegisterUIKitComponents();

  binder.Class<CompletionEvent>("TweenerSetting.CompletionEvent")
      .Method<[](CompletionEvent& e, std::function<void()> fn, lua_State* L) { e.get().AddListener(std::move(fn), lua_topointer(L, 2)); }>(
          "AddListener")
      .Method<[](CompletionEvent& e, std::optional<std::shared_ptr<lua::LuaRef>>, lua_State* L) {
        e.get().RemoveListener(lua_topointer(L, 2));
      }>("RemoveListener")
      .Method<[](CompletionEvent& e) { e.get().RemoveAllListeners(); }>("RemoveAllListeners")
      .Method<[](CompletionEvent& e) { e.get().Invoke(); }>("Invoke");

  binder.Class<TweenerSetting>("TweenerSetting")
      .Base<eng::Behaviour>()
      .Property<&TweenerSetting::autoPlay>("autoPlay")
      .Property<[](TweenerSetting& t) { return t.duration; },
                [](TweenerSetting& t, float d) {
                  if (!(d >= 0)) throw std::invalid_argument("duration must be 0 or more");
                  t.duration = d;
                }>("duration")
      .Property<[](TweenerSetting& t) { return t.delay; },
                [](TweenerSetting& t, float d) {
                  if (!(d >= 0)) throw std::invalid_argument("delay must be 0 or more");
                  t.delay = d;
                }>("delay")
      .Property<&TweenerSetting::animationCurve>("animationCurve")
      .Property<&TweenerSetting::ignoreTimeScale>("ignoreTimeScale")
      .Property<&TweenerSetting::loop>("loop")
      .Property<[](TweenerSetting& t) { return t.loopType; },
                [](TweenerSetting& t, int k) {
                  if (!(k >= 0 && k <= 2)) throw std::invalid_argument("loopType must be 0, 1 or 2, got " + std::to_string(k));
                  t.loopType = k;
                }>("loopType")
      .Property<&TweenerSetting::tweenGroup>("tweenGroup")
      .Property<&TweenerSetting::tween>("tween")
      .ReadOnly<[](TweenerSetting& t) {
        return CompletionEvent{std::static_pointer_cast<TweenerSetting>(t.shared_from_this())};
      }>("completionEvent")
      .Method<[](TweenerSetting& t) { t.AutoPlay(); }>("AutoPlay")
      .Method<[](TweenerSetting& t) { t.PlayForward(); }>("PlayForward")
      .Method<[](TweenerSetting& t) { t.PlayReverse(); }>("PlayReverse")
      .Method<[](TweenerSetting& t, bool forward) { t.TweenPlay(forward); }>("TweenPlay")
      .Method<[](TweenerSetting& t) { t.SetStartToCurrentValue(); }>("SetStartToCurrentValue")
      .Method<[](TweenerSetting& t) { t.SetEndToCurrentValue(); }>("SetEndToCurrentValue")
      .Method<&TweenerSetting::SetTweenData>("SetTweenData");

  binder.Class<TweenAlpha>("TweenAlpha").Base<TweenerSetting>()
      .Property<&TweenAlpha::graphic>("graphic").Property<&TweenAlpha::from>("from").Property<&TweenAlpha::to>("to");
  binder.Class<TweenColor>("TweenColor").Base<TweenerSetting>()
      .Property<&TweenColor::mSr>("mSr").Property<&TweenColor::from>("from").Property<&TweenColor::to>("to");
  binder.Class<TweenFade>("TweenFade").Base<TweenerSetting>()
      .Property<&TweenFade::canvasGroup>("canvasGroup").Property<&TweenFade::from>("from").Property<&TweenFade::to>("to");
  binder.Class<TweenFillCount>("TweenFillCount").Base<TweenerSetting>()
      .Property<&TweenFillCount::image>("image").Property<&TweenFillCount::from>("from").Property<&TweenFillCount::to>("to");
  binder.Class<TransformTweener>("TransformTweener").Base<TweenerSetting>()
      .Property<&TransformTweener::component>("component")
      .Property<&TransformTweener::from>("from")
      .Property<&TransformTweener::to>("to");
  binder.Class<TweenPosition>("TweenPosition").Base<TransformTweener>().Property<&TweenPosition::World>("World");
  binder.Class<TweenRotation>("TweenRotation").Base<TransformTweener>();
  binder.Class<TweenScale>("TweenScale").Base<TransformTweener>();
  AddableByName<TweenAlpha>("TweenAlpha");
  AddableByName<TweenColor>("TweenColor");
  AddableByName<TweenFade>("TweenFade");
  AddableByName<TweenFillCount>("TweenFillCount");
  AddableByName<TweenPosition>("TweenPosition");
  AddableByName<TweenRotation>("TweenRotation");
  AddableByName<TweenScale>("TweenScale");

  binder.Class<TweenPlaying>("TweenPlaying")
      .Base<eng::Behaviour>()
      .Property<&TweenPlaying::transforms>("transforms")
      .Property<&TweenPlaying::tweenerSetting>("tweenerSetting")
      .Property<&TweenPlaying::incluldeChild>("incluldeChild")
      .Method<&TweenPlaying::PlayForward>("PlayForward")
      .Method<&TweenPlaying::PlayReverse>("PlayReverse")
      .Method<&TweenPlaying::AutoPlay>("AutoPlay")
      .Method<&TweenPlaying::TweenPlay>("TweenPlay");
  lua::RegisterComponentType("TweenPlaying", [] { return std::make_shared<TweenPlaying>(); });
}

}  // namespace shell_lua
