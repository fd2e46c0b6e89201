/*
 * Gives toolkit component types the names and fields through which documents reach them.
 * RegisterUIKitComponents runs RegisterAll once per process; it registers the engine's UI types,
 * then the toolkit's, and a callback, where one is passed, describes the type's fields. Plain
 * members are bound by member pointer, while values that need converting, checking or a setter
 * method go through a getter and setter pair. Field sets common to related types live in the
 * templates above RegisterAll, so a change there reaches each type that calls them.
 */
#include "uikit/RegisterUIKit.h"

#include <mutex>
#include <string>
#include <vector>

#include "engine/component_registry.h"
#include "engine/log.h"
#include "engine/scene_document.h"
#include "engine/ui/asset_ref.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/scroll_rect.h"
#include "uikit/CenterOnChildTween.h"
#include "uikit/LayoutEffects.h"
#include "uikit/LoopScrollView.h"
#include "uikit/ScreenPostEffect.h"
#include "uikit/ScrollRectExpansion.h"
#include "uikit/Tweeners.h"
#include "uikit/UIAnimation.h"
#include "uikit/UICenterOnChild.h"

namespace uikit {
namespace {

using eng::ComponentType;
using eng::RegisterComponent;
using eng::Vector4;
using namespace eng::ui;

// Names the spot being read, for the start of a log message. When the engine reports no place, the
// text falls back to "a document", so a message never starts with a bare colon.
std::string Place() {
  const std::string p = eng::CurrentFieldPlace();
  return p.empty() ? std::string("a document") : p;
}

// Packs each key into one vector: x is the time, y the value, z the incoming tangent and w the
// outgoing one. A key at time 0.5 with value 1 and flat tangents becomes (0.5, 1, 0, 0). CurveFrom
// unpacks in the same order, so the two must change together.
std::vector<Vector4> CurveKeys(const AnimationCurve& c) {
  std::vector<Vector4> out;
  for (const Keyframe& k : c.keys()) out.push_back({k.time, k.value, k.inTangent, k.outTangent});
  return out;
}
// The inverse of CurveKeys. The keys are passed on in the order given, without sorting or checking
// here, and an empty list gives a curve built from no keys.
AnimationCurve CurveFrom(const std::vector<Vector4>& keys) {
  std::vector<Keyframe> k;
  for (const Vector4& v : keys) k.push_back({v.x, v.y, v.z, v.w});
  return AnimationCurve(std::move(k));
}

// Adds the fields the tweener types have in common. It is a template so that &T::duration and the
// rest are taken through the concrete type being registered; T therefore needs members with
// exactly these names.
template <class T>
void TweenerFields(ComponentType<T>& type) {
  type.Field("autoPlay", &T::autoPlay);
  type.Field("duration", &T::duration);
  type.Field("delay", &T::delay);
  // The curve travels as a list of four-number keys. Setting it replaces the whole curve; keys are
  // not merged into the one already there.
  type.template Property<std::vector<Vector4>>(
      "animationCurve", [](const T& t) { return CurveKeys(t.animationCurve); },
      [](T& t, std::vector<Vector4> keys) { t.animationCurve = CurveFrom(keys); });
  type.Field("ignoreTimeScale", &T::ignoreTimeScale);
  type.Field("loop", &T::loop);
  // Each pair ties the name used for a value to its number, so the numbers have to stay in step
  // with the enum behind loopType.
  type.Field("loopType", &T::loopType, {{"Restart", 0}, {"Yoyo", 1}, {"Incremental", 2}});
  type.Field("tweenGroup", &T::tweenGroup);
  type.Field("completionTargets", &T::completionTargets);
  type.Field("completionMessages", &T::completionMessages);
}

// The object of a placement tweener's target (documents name objects).
template <class T>
void PlacementFields(ComponentType<T>& type) {
  TweenerFields(type);
  // The tweener holds a transform but the field deals in game objects, so both directions convert.
  // Reading gives null when no transform is set or when it has no game object; writing null clears
  // the target.
  type.template Property<std::shared_ptr<eng::GameObject>>(
      "component",
      [](const T& t) { return t.component && t.component->gameObject() ? t.component->gameObject()->self() : nullptr; },
      [](T& t, std::shared_ptr<eng::GameObject> go) { t.component = go ? go->transformPtr() : nullptr; });
  type.Field("from", &T::from);
  type.Field("to", &T::to);
}

// Adds the scrolling fields for a type with the scroll view's members. T is deduced from the type
// being registered, so inherited members are bound through that type.
template <class T>
void ScrollFields(ComponentType<T>& type) {
  // Content and viewport go through their setters, not straight into a member, so whatever the
  // scroll view does on a change also happens when a document sets them.
  type.template Property<std::shared_ptr<RectTransform>>("content", [](const T& s) { return s.content(); },
                                                          [](T& s, std::shared_ptr<RectTransform> c) { s.SetContent(c); });
  type.template Property<std::shared_ptr<RectTransform>>("viewport", [](const T& s) { return s.viewport(); },
                                                          [](T& s, std::shared_ptr<RectTransform> v) { s.SetViewport(v); });
  type.Field("horizontal", &T::horizontal);
  type.Field("vertical", &T::vertical);
  type.Field("movementType", &T::movementType, {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}});
  type.Field("elasticity", &T::elasticity);
  type.Field("inertia", &T::inertia);
  type.Field("decelerationRate", &T::decelerationRate);
  type.Field("scrollSensitivity", &T::scrollSensitivity);
}

// Does the whole registration in one pass. It has no guard of its own against a second run;
// RegisterUIKitComponents provides that, so call it through there.
void RegisterAll() {
  // Brings in the engine's UI components as well, so a caller of RegisterUIKitComponents need not
  // register them separately.
  RegisterUIComponents();

  // Registered by name alone: the type can be added, but no fields of its own are described here.
  RegisterComponent<ListItemBase>("ListItemBase");
  RegisterComponent<LoopScrollView>("LoopScrollView", [](ComponentType<LoopScrollView>& type) {
    type.Field("CellSize", &LoopScrollView::CellSize);
    type.Field("SpacingSize", &LoopScrollView::SpacingSize);
    type.Field("axis", &LoopScrollView::axis, {{"Horizontal", 0}, {"Vertical", 1}});
    type.Property<int32_t>("rowcolCount", [](const LoopScrollView& l) { return l.rowcolCount(); },
                           [](LoopScrollView& l, int32_t n) {
                             // At least one row or column is needed, so 0 or -3 is reported and
                             // replaced by 1 before the setter sees it. The document goes on
                             // loading with the corrected value.
                             if (n < 1) {
                               eng::Log::Error(Place() + ": rowcolCount " + std::to_string(n) + " is below 1; 1 is used");
                               n = 1;
                             }
                             l.SetRowcolCount(n);
                           });
    type.Field("initPos", &LoopScrollView::initPos);
    // Set through SetScrollRect, so the view learns of the change instead of having a pointer
    // swapped underneath it.
    type.Property<std::shared_ptr<ScrollRect>>("scrollRect", [](const LoopScrollView& l) { return l.scrollRect(); },
                                               [](LoopScrollView& l, std::shared_ptr<ScrollRect> s) { l.SetScrollRect(s); });
  });

  RegisterComponent<CenterOnChildTween>("CenterOnChildTween", [](ComponentType<CenterOnChildTween>& type) {
    type.Field("Dir", &CenterOnChildTween::Dir, {{"Horizontal", 0}, {"Vertical", 1}});
    type.Field("ToCenterTime", &CenterOnChildTween::ToCenterTime);
    type.Field("ToScaleTime", &CenterOnChildTween::ToScaleTime);
    type.Field("CenterScale", &CenterOnChildTween::CenterScale);
    type.Field("UnCenterScale", &CenterOnChildTween::UnCenterScale);
    type.Field("IsHanderChange", &CenterOnChildTween::IsHanderChange);
  });
  RegisterComponent<UICenterOnChild>("UICenterOnChild", [](ComponentType<UICenterOnChild>& type) {
    type.Field("scroll", &UICenterOnChild::scroll);
    type.Field("centerMode", &UICenterOnChild::centerMode, {{"centerOnChild", 0}, {"centerOnItem", 1}});
    type.Field("speed", &UICenterOnChild::speed);
    type.Field("grid", &UICenterOnChild::grid);
  });
  RegisterComponent<ScrollRectExpansion>("ScrollRectExpansion", [](ComponentType<ScrollRectExpansion>& type) {
    // Describes the scrolling fields again for this type; only inertiaMaxTime is added on top of
    // them.
    ScrollFields(type);
    type.Field("inertiaMaxTime", &ScrollRectExpansion::inertiaMaxTime);
  });

  RegisterComponent<TweenAlpha>("TweenAlpha", [](ComponentType<TweenAlpha>& type) {
    TweenerFields(type);
    type.Field("graphic", &TweenAlpha::graphic);
    type.Field("from", &TweenAlpha::from);
    type.Field("to", &TweenAlpha::to);
  });
  RegisterComponent<TweenColor>("TweenColor", [](ComponentType<TweenColor>& type) {
    TweenerFields(type);
    type.Field("mSr", &TweenColor::mSr);
    type.Field("from", &TweenColor::from);
    type.Field("to", &TweenColor::to);
  });
  RegisterComponent<TweenFade>("TweenFade", [](ComponentType<TweenFade>& type) {
    TweenerFields(type);
    type.Field("canvasGroup", &TweenFade::canvasGroup);
    type.Field("from", &TweenFade::from);
    type.Field("to", &TweenFade::to);
  });
  RegisterComponent<TweenFillCount>("TweenFillCount", [](ComponentType<TweenFillCount>& type) {
    TweenerFields(type);
    type.Field("image", &TweenFillCount::image);
    type.Field("from", &TweenFillCount::from);
    type.Field("to", &TweenFillCount::to);
  });
  RegisterComponent<TweenPosition>("TweenPosition", [](ComponentType<TweenPosition>& type) {
    // PlacementFields already includes TweenerFields, so calling both here would describe the
    // common fields twice.
    PlacementFields(type);
    type.Field("World", &TweenPosition::World);
  });
  RegisterComponent<TweenRotation>("TweenRotation", [](ComponentType<TweenRotation>& type) { PlacementFields(type); });
  RegisterComponent<TweenScale>("TweenScale", [](ComponentType<TweenScale>& type) { PlacementFields(type); });
  // Does not use TweenerFields: its own three fields are all that is described.
  RegisterComponent<TweenPlaying>("TweenPlaying", [](ComponentType<TweenPlaying>& type) {
    type.Field("transforms", &TweenPlaying::transforms);
    type.Field("tweenerSetting", &TweenPlaying::tweenerSetting);
    type.Field("incluldeChild", &TweenPlaying::incluldeChild);
  });

  RegisterComponent<UIAnimation>("UIAnimation", [](ComponentType<UIAnimation>& type) {
    // Frames are exchanged as sprite names, in playing order, and looked up when the field is set.
    type.Property<std::vector<std::string>>(
        "sprite_frame",
        [](const UIAnimation& a) {
          std::vector<std::string> names;
          for (auto& s : a.sprite_frame) names.push_back(SpriteName(s));
          return names;
        },
        [](UIAnimation& a, std::vector<std::string> names) {
          // The new list replaces the old one. A name that finds no sprite is left out and later
          // frames move up: with "a", "x", "b" and no sprite "x", the list holds two frames, "a"
          // then "b".
          a.sprite_frame.clear();
          for (auto& n : names)
            if (auto s = FindSprite(n)) a.sprite_frame.push_back(std::move(s));
        });
    type.Field("duration", &UIAnimation::duration);
    type.Field("is_loop", &UIAnimation::is_loop);
    type.Field("play_onload", &UIAnimation::play_onload);
    type.Field("isDestroy", &UIAnimation::isDestroy);
    type.Field("timeDelay", &UIAnimation::timeDelay);
    type.Field("playTimeEndDelay", &UIAnimation::playTimeEndDelay);
    type.Field("isNativeSize", &UIAnimation::isNativeSize);
  });
  RegisterComponent<UIAtlasAnimation>("UIAtlasAnimation", [](ComponentType<UIAtlasAnimation>& type) {
    type.Field("atlasBundle", &UIAtlasAnimation::atlasBundle);
    // The field is the atlas's name, not the atlas itself, so reading it works whether or not the
    // atlas has been loaded.
    type.Property<std::string>("atlas", [](const UIAtlasAnimation& a) { return a.atlasName; },
                               [](UIAtlasAnimation& a, std::string name) {
                                 // Name and pointer change together; keeping the old pointer would
                                 // leave an atlas that belongs to the previous name.
                                 a.atlasName = std::move(name);
                                 a.atlas = nullptr;  // loaded when the list is built
                               });
    type.Property<std::string>("mPrefix", [](const UIAtlasAnimation& a) { return a.namePrefix(); },
                               [](UIAtlasAnimation& a, std::string p) { a.SetNamePrefix(std::move(p)); });
    type.Field("mFPS", &UIAtlasAnimation::mFPS);
    type.Field("mLoop", &UIAtlasAnimation::mLoop);
    type.Field("mSnap", &UIAtlasAnimation::mSnap);
    type.Property<int>("waittime", [](const UIAtlasAnimation& a) { return a.waittime; },
                       [](UIAtlasAnimation& a, int n) {
                         // A wait cannot be negative: -5 is reported and stored as 0, while 0
                         // itself passes without a message.
                         if (n < 0) {
                           eng::Log::Error(Place() + ": waittime " + std::to_string(n) + " is below 0; 0 is used");
                           n = 0;
                         }
                         a.waittime = n;
                       });
  });

  RegisterComponent<TextSpacing>("TextSpacing", [](ComponentType<TextSpacing>& type) {
    // Writing goes through SetTextSpacing, so the component can respond to a new value.
    type.Property<float>("textSpacing", [](const TextSpacing& t) { return t.textSpacing(); },
                         [](TextSpacing& t, float s) { t.SetTextSpacing(s); });
  });
  RegisterComponent<ImageFlip>("ImageFlip", [](ComponentType<ImageFlip>& type) {
    // The flags are read directly but written through the setters, so a flip set by a document
    // takes the same path as one set by code.
    type.Property<bool>("flipHor", [](const ImageFlip& f) { return f.flipHor; }, [](ImageFlip& f, bool on) { f.SetFlipHorizontal(on); });
    type.Property<bool>("flipVer", [](const ImageFlip& f) { return f.flipVer; }, [](ImageFlip& f, bool on) { f.SetFlipVertical(on); });
  });
  RegisterComponent<PinToSafeArea>("PinToSafeArea", [](ComponentType<PinToSafeArea>& type) {
    type.Field("parentRectTransform", &PinToSafeArea::parentRectTransform);
  });
  RegisterComponent<PinToScale>("PinToScale", [](ComponentType<PinToScale>& type) { type.Field("baseScale", &PinToScale::baseScale); });
  RegisterComponent<ScaleToPin>("ScaleToPin", [](ComponentType<ScaleToPin>& type) { type.Field("baseScale", &ScaleToPin::baseScale); });
  RegisterComponent<UIParticleScale>("UIParticleScale");
  RegisterComponent<SceneWaveEffect>("SceneWaveEffect", [](ComponentType<SceneWaveEffect>& type) {
    // Exchanged as the shader's registered name, with an empty string for none. An empty name
    // clears the shader quietly; an unknown one also leaves it null but is logged, because the
    // effect then has no material and merely copies the screen.
    type.Property<std::string>("shader", [](const SceneWaveEffect& e) { return e.shader ? e.shader->name() : std::string(); },
                               [](SceneWaveEffect& e, std::string name) {
                                 e.shader = name.empty() ? nullptr : Shader::Find(name);
                                 if (!name.empty() && !e.shader)
                                   eng::Log::Warning(Place() + ": no shader '" + name + "'; the screen passes unchanged");
                               });
    // Only the name is exchanged. While no texture is stored, the wave uses its built-in noise.
    type.Property<std::string>("noiseTexure", [](const SceneWaveEffect& e) { return TextureName(e.noiseTexure); },
                               [](SceneWaveEffect& e, std::string name) { e.noiseTexure = FindTexture(name); });
    type.Field("noiseTimeScale", &SceneWaveEffect::noiseTimeScale);
    type.Field("uvScale", &SceneWaveEffect::uvScale);
  });
  RegisterComponent<UIDragHelper>("UIDragHelper");
  RegisterComponent<AnimationCurveTutor>("AnimationCurveTutor", [](ComponentType<AnimationCurveTutor>& type) {
    // Uses the same four-number key form as the tweeners' animationCurve, through the same two
    // helpers.
    type.Property<std::vector<Vector4>>(
        "anim", [](const AnimationCurveTutor& t) { return CurveKeys(t.anim); },
        [](AnimationCurveTutor& t, std::vector<Vector4> keys) { t.anim = CurveFrom(keys); });
  });
}

}  // namespace

// call_once makes later calls return at once, and callers on other threads wait until the first
// has finished, so registration is complete whenever this returns. Should RegisterAll throw, the
// flag stays unset and the next call runs it again.
void RegisterUIKitComponents() {
  static std::once_flag once;
  std::call_once(once, RegisterAll);
}

}  // namespace uikit
