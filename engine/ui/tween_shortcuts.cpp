#include "engine/ui/tween_shortcuts.h"

namespace eng::ui {
namespace {

// A tween of property `prop` of `target` (P: the class the property belongs to), written by the
// manager straight into the object; `get` is asked once, at the start. A null target gives a tween
// that writes nothing.
template <class V, class P, class O, class Get>
std::shared_ptr<Tweener<V>> Make(const std::shared_ptr<O>& target, V end, float duration, TweenProp prop, Get get) {
  std::shared_ptr<Tweener<V>> t;
  if (!target) {
    t = std::make_shared<Tweener<V>>([] { return V{}; }, nullptr, end, duration);
  } else {
    std::weak_ptr<O> weak = target;
    P* owner = target.get();
    t = std::make_shared<Tweener<V>>(
        prop, static_cast<void*>(owner),
        [weak, get]() -> V {
          auto o = weak.lock();
          return o && o->IsAlive() ? get(*o) : V{};
        },
        end, duration);
    t->SetTarget(std::static_pointer_cast<Object>(target));
  }
  DOTween::Add(t);
  return t;
}

// Euler angles: the shortest way round on every axis from the current angle.
Vector3 NearAngles(Vector3 from, Vector3 to) {
  auto near = [](float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return a + d;
  };
  return {near(from.x, to.x), near(from.y, to.y), near(from.z, to.z)};
}

}  // namespace

FloatTween DOFade(const std::shared_ptr<Graphic>& g, float end, float duration) {
  return Make<float, Graphic>(g, end, duration, TweenProp::GraphicAlpha, [](Graphic& x) { return x.color().a; });
}
FloatTween DOFade(const std::shared_ptr<CanvasGroup>& g, float end, float duration) {
  return Make<float, CanvasGroup>(g, end, duration, TweenProp::GroupAlpha, [](CanvasGroup& x) { return x.alpha(); });
}
ColorTween DOColor(const std::shared_ptr<Graphic>& g, Color end, float duration) {
  return Make<Color, Graphic>(g, end, duration, TweenProp::GraphicColor, [](Graphic& x) { return x.color(); });
}
FloatTween DOFillAmount(const std::shared_ptr<Image>& img, float end, float duration) {
  return Make<float, Image>(img, std::clamp(end, 0.0f, 1.0f), duration, TweenProp::ImageFill,
                            [](Image& x) { return x.fillAmount(); });
}

Vector3Tween DOMove(const std::shared_ptr<Transform>& t, Vector3 end, float duration) {
  return Make<Vector3, Transform>(t, end, duration, TweenProp::Position, [](Transform& x) { return x.position(); });
}
FloatTween DOMoveX(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float, Transform>(t, end, duration, TweenProp::PositionX, [](Transform& x) { return x.position().x; });
}
FloatTween DOMoveY(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float, Transform>(t, end, duration, TweenProp::PositionY, [](Transform& x) { return x.position().y; });
}
Vector3Tween DOLocalMove(const std::shared_ptr<Transform>& t, Vector3 end, float duration) {
  return Make<Vector3, Transform>(t, end, duration, TweenProp::LocalPosition, [](Transform& x) { return x.localPosition(); });
}
FloatTween DOLocalMoveX(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float, Transform>(t, end, duration, TweenProp::LocalPositionX, [](Transform& x) { return x.localPosition().x; });
}
FloatTween DOLocalMoveY(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float, Transform>(t, end, duration, TweenProp::LocalPositionY, [](Transform& x) { return x.localPosition().y; });
}
Vector3Tween DOScale(const std::shared_ptr<Transform>& t, Vector3 end, float duration) {
  return Make<Vector3, Transform>(t, end, duration, TweenProp::Scale, [](Transform& x) { return x.localScale(); });
}
FloatTween DOScaleX(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float, Transform>(t, end, duration, TweenProp::ScaleX, [](Transform& x) { return x.localScale().x; });
}
FloatTween DOScaleY(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float, Transform>(t, end, duration, TweenProp::ScaleY, [](Transform& x) { return x.localScale().y; });
}
Vector3Tween DORotate(const std::shared_ptr<Transform>& t, Vector3 end, float duration) {
  return Make<Vector3, Transform>(t, end, duration, TweenProp::Rotation,
                                  [end](Transform& x) { return NearAngles(end, x.rotation().eulerAngles()); });
}
Vector3Tween DOLocalRotate(const std::shared_ptr<Transform>& t, Vector3 end, float duration) {
  return Make<Vector3, Transform>(t, end, duration, TweenProp::LocalRotation,
                                  [end](Transform& x) { return NearAngles(end, x.localEulerAngles()); });
}

Vector2Tween DOAnchorPos(const std::shared_ptr<RectTransform>& t, Vector2 end, float duration) {
  return Make<Vector2, RectTransform>(t, end, duration, TweenProp::AnchorPos, [](RectTransform& x) { return x.anchoredPosition(); });
}
FloatTween DOAnchorPosX(const std::shared_ptr<RectTransform>& t, float end, float duration) {
  return Make<float, RectTransform>(t, end, duration, TweenProp::AnchorPosX,
                                    [](RectTransform& x) { return x.anchoredPosition().x; });
}
FloatTween DOAnchorPosY(const std::shared_ptr<RectTransform>& t, float end, float duration) {
  return Make<float, RectTransform>(t, end, duration, TweenProp::AnchorPosY,
                                    [](RectTransform& x) { return x.anchoredPosition().y; });
}
Vector3Tween DOAnchorPos3D(const std::shared_ptr<RectTransform>& t, Vector3 end, float duration) {
  return Make<Vector3, RectTransform>(t, end, duration, TweenProp::AnchorPos3D,
                                      [](RectTransform& x) { return x.anchoredPosition3D(); });
}
Vector2Tween DOSizeDelta(const std::shared_ptr<RectTransform>& t, Vector2 end, float duration) {
  return Make<Vector2, RectTransform>(t, end, duration, TweenProp::SizeDelta, [](RectTransform& x) { return x.sizeDelta(); });
}

int DOKill(const Object* o, bool complete) { return o ? DOTween::Kill(TweenId::Of(static_cast<const void*>(o)), complete) : 0; }

}  // namespace eng::ui
