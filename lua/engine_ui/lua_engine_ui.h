// The engine's UI for scripts:
//
//   RectTransform  anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition(3D), offsetMin/Max, rect,
//                  SetSizeWithCurrentAnchors, SetInsetAndSizeFromParentEdge, GetWorldCorners/GetLocalCorners
//   Canvas, CanvasScaler, CanvasGroup (alpha, interactable, blocksRaycasts), GraphicRaycaster
//   Graphic        color, raycastTarget, rectTransform, canvas, CrossFadeColor, CrossFadeAlpha, SetNativeSize
//   Image          sprite, overrideSprite, type, fillMethod, fillAmount, fillOrigin, fillClockwise,
//                  preserveAspect, fillCenter, ...; RawImage texture, uvRect; Text text, font, fontSize,
//                  fontStyle, alignment, lineSpacing, supportRichText, overflows, best fit, preferred sizes
//   Mask, RectMask2D, LayoutElement, HorizontalLayoutGroup, VerticalLayoutGroup, GridLayoutGroup,
//   ContentSizeFitter, RectOffset, LayoutRebuilder
//   EventSystem, PointerEventData, Selectable, Button (onClick), Toggle, ToggleGroup, ScrollRect
//   (normalized positions, velocity, onValueChanged, drag handlers), Screen
//   the tween engine: DOTween (To, Sequence, Kill, ...), Tween/Tweener/Sequence, Ease, LoopType,
//   AnimationCurve, and the shortcuts DOFade, DOColor, DOFillAmount, DOMove..., DOScale...,
//   DORotate, DOLocalRotate, DOAnchorPos..., DOSizeDelta, DOKill on the objects they animate
//   GameObject.NewUI(name [, parent]): a new UI object (with a RectTransform)
// and the enum tables Image.Type, Image.FillMethod, TextAnchor, FontStyle, HorizontalWrapMode,
// VerticalWrapMode, ScrollRect.MovementType, RectTransform.Axis, RectTransform.Edge, ...
// UI component types can be added by name (GameObject:AddComponent("Image")).
#pragma once

#include "lua/binder/binder.h"

namespace lua {

// Needs OpenEngine first (the engine's base types).
void OpenEngineUI(Binder& binder);

}  // namespace lua
