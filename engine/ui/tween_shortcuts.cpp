#include "engine/ui/tween_shortcuts.h"

namespace eng::ui {
namespace {

template <class V, class O, class Get, class Set>
std::shared_ptr<Tweener<V>> Make(const std::shared_ptr<O>& target, V end, float duration, Get get, Set set) {
  std::weak_ptr<O> weak = target;
  auto t = std::make_shared<Tweener<V>>(
      [weak, get]() -> V {
        auto o = weak.lock();
        return o && o->IsAlive() ? get(*o) : V{};
      },
      [weak, set](const V& v) {
        if (auto o = weak.lock(); o && o->IsAlive()) set(*o, v);
      },
      end, duration);
  t->SetTarget(std::static_pointer_cast<Object>(target));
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
  return Make<float>(g, end, duration, [](Graphic& x) { return x.color().a; },
                     [](Graphic& x, float a) {
                       Color c = x.color();
                       c.a = a;
                       x.SetColor(c);
                     });
}

FloatTween DOFade(const std::shared_ptr<CanvasGroup>& g, float end, float duration) {
  return Make<float>(g, end, duration, [](CanvasGroup& x) { return x.alpha(); }, [](CanvasGroup& x, float a) { x.SetAlpha(a); });
}

ColorTween DOColor(const std::shared_ptr<Graphic>& g, Color end, float duration) {
  return Make<Color>(g, end, duration, [](Graphic& x) { return x.color(); }, [](Graphic& x, const Color& c) { x.SetColor(c); });
}

FloatTween DOFillAmount(const std::shared_ptr<Image>& img, float end, float duration) {
  return Make<float>(img, std::clamp(end, 0.0f, 1.0f), duration, [](Image& x) { return x.fillAmount(); },
                     [](Image& x, float f) { x.SetFillAmount(f); });
}

Vector3Tween DOMove(const std::shared_ptr<Transform>& t, Vector3 end, float duration) {
  return Make<Vector3>(t, end, duration, [](Transform& x) { return x.position(); },
                       [](Transform& x, const Vector3& p) { x.SetPosition(p); });
}
FloatTween DOMoveX(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float>(t, end, duration, [](Transform& x) { return x.position().x; },
                     [](Transform& x, float v) {
                       Vector3 p = x.position();
                       p.x = v;
                       x.SetPosition(p);
                     });
}
FloatTween DOMoveY(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float>(t, end, duration, [](Transform& x) { return x.position().y; },
                     [](Transform& x, float v) {
                       Vector3 p = x.position();
                       p.y = v;
                       x.SetPosition(p);
                     });
}
Vector3Tween DOLocalMove(const std::shared_ptr<Transform>& t, Vector3 end, float duration) {
  return Make<Vector3>(t, end, duration, [](Transform& x) { return x.localPosition(); },
                       [](Transform& x, const Vector3& p) { x.SetLocalPosition(p); });
}
FloatTween DOLocalMoveX(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float>(t, end, duration, [](Transform& x) { return x.localPosition().x; },
                     [](Transform& x, float v) {
                       Vector3 p = x.localPosition();
                       p.x = v;
                       x.SetLocalPosition(p);
                     });
}
FloatTween DOLocalMoveY(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float>(t, end, duration, [](Transform& x) { return x.localPosition().y; },
                     [](Transform& x, float v) {
                       Vector3 p = x.localPosition();
                       p.y = v;
                       x.SetLocalPosition(p);
                     });
}
Vector3Tween DOScale(const std::shared_ptr<Transform>& t, Vector3 end, float duration) {
  return Make<Vector3>(t, end, duration, [](Transform& x) { return x.localScale(); },
                       [](Transform& x, const Vector3& s) { x.SetLocalScale(s); });
}
FloatTween DOScaleX(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float>(t, end, duration, [](Transform& x) { return x.localScale().x; },
                     [](Transform& x, float v) {
                       Vector3 s = x.localScale();
                       s.x = v;
                       x.SetLocalScale(s);
                     });
}
FloatTween DOScaleY(const std::shared_ptr<Transform>& t, float end, float duration) {
  return Make<float>(t, end, duration, [](Transform& x) { return x.localScale().y; },
                     [](Transform& x, float v) {
                       Vector3 s = x.localScale();
                       s.y = v;
                       x.SetLocalScale(s);
                     });
}
Vector3Tween DORotate(const std::shared_ptr<Transform>& t, Vector3 end, float duration) {
  auto tw = Make<Vector3>(t, end, duration, [end](Transform& x) { return NearAngles(end, x.rotation().eulerAngles()); },
                          [](Transform& x, const Vector3& e) { x.SetRotation(Quaternion::Euler(e)); });
  return tw;
}
Vector3Tween DOLocalRotate(const std::shared_ptr<Transform>& t, Vector3 end, float duration) {
  return Make<Vector3>(t, end, duration, [end](Transform& x) { return NearAngles(end, x.localEulerAngles()); },
                       [](Transform& x, const Vector3& e) { x.SetLocalEulerAngles(e); });
}

Vector2Tween DOAnchorPos(const std::shared_ptr<RectTransform>& t, Vector2 end, float duration) {
  return Make<Vector2>(t, end, duration, [](RectTransform& x) { return x.anchoredPosition(); },
                       [](RectTransform& x, const Vector2& p) { x.SetAnchoredPosition(p); });
}
FloatTween DOAnchorPosX(const std::shared_ptr<RectTransform>& t, float end, float duration) {
  return Make<float>(t, end, duration, [](RectTransform& x) { return x.anchoredPosition().x; },
                     [](RectTransform& x, float v) {
                       Vector2 p = x.anchoredPosition();
                       p.x = v;
                       x.SetAnchoredPosition(p);
                     });
}
FloatTween DOAnchorPosY(const std::shared_ptr<RectTransform>& t, float end, float duration) {
  return Make<float>(t, end, duration, [](RectTransform& x) { return x.anchoredPosition().y; },
                     [](RectTransform& x, float v) {
                       Vector2 p = x.anchoredPosition();
                       p.y = v;
                       x.SetAnchoredPosition(p);
                     });
}
Vector3Tween DOAnchorPos3D(const std::shared_ptr<RectTransform>& t, Vector3 end, float duration) {
  return Make<Vector3>(t, end, duration, [](RectTransform& x) { return x.anchoredPosition3D(); },
                       [](RectTransform& x, const Vector3& p) { x.SetAnchoredPosition3D(p); });
}
Vector2Tween DOSizeDelta(const std::shared_ptr<RectTransform>& t, Vector2 end, float duration) {
  return Make<Vector2>(t, end, duration, [](RectTransform& x) { return x.sizeDelta(); },
                       [](RectTransform& x, const Vector2& s) { x.SetSizeDelta(s); });
}

int DOKill(const Object* o, bool complete) { return o ? DOTween::Kill(TweenId::Of(static_cast<const void*>(o)), complete) : 0; }

}  // namespace eng::ui
