// Tween shortcuts for the UI's properties: alpha, colour, fill amount, positions, anchored
// positions, sizes, rotation and scale. Each tween has its object as target (DOKill(object) kills
// them; a destroyed object's tweens end).
#pragma once

#include <memory>

#include "engine/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/tween.h"

namespace eng::ui {

using FloatTween = std::shared_ptr<Tweener<float>>;
using Vector2Tween = std::shared_ptr<Tweener<Vector2>>;
using Vector3Tween = std::shared_ptr<Tweener<Vector3>>;
using ColorTween = std::shared_ptr<Tweener<Color>>;

FloatTween DOFade(const std::shared_ptr<Graphic>& g, float endAlpha, float duration);
FloatTween DOFade(const std::shared_ptr<CanvasGroup>& g, float endAlpha, float duration);
ColorTween DOColor(const std::shared_ptr<Graphic>& g, Color end, float duration);
FloatTween DOFillAmount(const std::shared_ptr<Image>& img, float end, float duration);

Vector3Tween DOMove(const std::shared_ptr<Transform>& t, Vector3 end, float duration);
FloatTween DOMoveX(const std::shared_ptr<Transform>& t, float end, float duration);
FloatTween DOMoveY(const std::shared_ptr<Transform>& t, float end, float duration);
Vector3Tween DOLocalMove(const std::shared_ptr<Transform>& t, Vector3 end, float duration);
FloatTween DOLocalMoveX(const std::shared_ptr<Transform>& t, float end, float duration);
FloatTween DOLocalMoveY(const std::shared_ptr<Transform>& t, float end, float duration);
Vector3Tween DOScale(const std::shared_ptr<Transform>& t, Vector3 end, float duration);
FloatTween DOScaleX(const std::shared_ptr<Transform>& t, float end, float duration);
FloatTween DOScaleY(const std::shared_ptr<Transform>& t, float end, float duration);
// Euler angles in degrees, interpolated as angles.
Vector3Tween DORotate(const std::shared_ptr<Transform>& t, Vector3 endEuler, float duration);
Vector3Tween DOLocalRotate(const std::shared_ptr<Transform>& t, Vector3 endEuler, float duration);

Vector2Tween DOAnchorPos(const std::shared_ptr<RectTransform>& t, Vector2 end, float duration);
FloatTween DOAnchorPosX(const std::shared_ptr<RectTransform>& t, float end, float duration);
FloatTween DOAnchorPosY(const std::shared_ptr<RectTransform>& t, float end, float duration);
Vector3Tween DOAnchorPos3D(const std::shared_ptr<RectTransform>& t, Vector3 end, float duration);
Vector2Tween DOSizeDelta(const std::shared_ptr<RectTransform>& t, Vector2 end, float duration);

// Kills the tweens whose target is `o`; returns how many.
int DOKill(const Object* o, bool complete = false);

}  // namespace eng::ui
