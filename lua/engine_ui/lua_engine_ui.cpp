#include "lua/engine_ui/lua_engine_ui.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/screen.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "lua/engine/lua_engine.h"

namespace lua {

void OpenEngineTweens(Binder& binder);  // lua_engine_tween.cpp

namespace {

using namespace eng::ui;
using eng::Color;
using eng::Rect;
using eng::Vector2;
using eng::Vector3;
using eng::Vector4;

// An event of a live component, as scripts hold it: calls on it after the component is gone are
// errors, never a crash.
template <class Owner, class Event, Event Owner::*Member>
struct EventRef {
  std::weak_ptr<Owner> owner;
  Event& get() const {
    auto o = owner.lock();
    if (!o || !o->IsAlive()) throw std::runtime_error("the event's object has been destroyed");
    return o.get()->*Member;
  }
};
using ButtonClickedEvent = EventRef<Button, UIEvent<>, &Button::onClick>;
using ToggleEvent = EventRef<Toggle, UIEvent<bool>, &Toggle::onValueChanged>;
using ScrollRectEvent = EventRef<ScrollRect, UIEvent<Vector2>, &ScrollRect::onValueChanged>;

template <class Ref, class... Args>
void BindEvent(Binder& binder, const char* name) {
  binder.Class<Ref>(name)
      .template Method<[](Ref& r, std::function<void(Args...)> fn, lua_State* L) {
        r.get().AddListener(std::move(fn), lua_topointer(L, 2));
      }>("AddListener")
      .template Method<[](Ref& r, std::optional<std::shared_ptr<lua::LuaRef>>, lua_State* L) {
        r.get().RemoveListener(lua_topointer(L, 2));
      }>("RemoveListener")
      .template Method<[](Ref& r) { r.get().RemoveAllListeners(); }>("RemoveAllListeners")
      .template Method<[](Ref& r) { return static_cast<int>(r.get().listenerCount()); }>("GetPersistentEventCount")
      .template Method<[](Ref& r, Args... a) { r.get().Invoke(a...); }>("Invoke");
}

template <class T>
std::shared_ptr<T> Self(T& o) {
  return std::static_pointer_cast<T>(o.shared_from_this());
}

std::vector<Vector3> Corners(RectTransform& rt, bool world) {
  Vector3 c[4];
  if (world) rt.GetWorldCorners(c);
  else rt.GetLocalCorners(c);
  return {c[0], c[1], c[2], c[3]};
}

template <class T>
void RegisterType(const char* name) {
  RegisterComponentType(name, [] { return std::make_shared<T>(); });
}

void Enum(Binder& binder, const char* table, std::initializer_list<std::pair<const char*, int>> values) {
  auto m = binder.Module(table);
  for (auto& [n, v] : values) m.Constant(n, v);
}

}  // namespace

void OpenEngineUI(Binder& binder) {
  RegisterUIComponents();

  binder.Class<RectTransform>("RectTransform")
      .Base<eng::Transform>()
      .Property<&RectTransform::anchorMin, &RectTransform::SetAnchorMin>("anchorMin")
      .Property<&RectTransform::anchorMax, &RectTransform::SetAnchorMax>("anchorMax")
      .Property<&RectTransform::pivot, &RectTransform::SetPivot>("pivot")
      .Property<&RectTransform::sizeDelta, &RectTransform::SetSizeDelta>("sizeDelta")
      .Property<&RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition>("anchoredPosition")
      .Property<&RectTransform::anchoredPosition3D, &RectTransform::SetAnchoredPosition3D>("anchoredPosition3D")
      .Property<&RectTransform::offsetMin, &RectTransform::SetOffsetMin>("offsetMin")
      .Property<&RectTransform::offsetMax, &RectTransform::SetOffsetMax>("offsetMax")
      .Property<&RectTransform::rect>("rect")
      .Method<[](RectTransform& t, int axis, float size) {
        t.SetSizeWithCurrentAnchors(axis == 1 ? RectAxis::Vertical : RectAxis::Horizontal, size);
      }>("SetSizeWithCurrentAnchors")
      .Method<[](RectTransform& t, int edge, float inset, float size) {
        t.SetInsetAndSizeFromParentEdge(static_cast<RectEdge>(std::clamp(edge, 0, 3)), inset, size);
      }>("SetInsetAndSizeFromParentEdge")
      .Method<[](RectTransform& t) { return Corners(t, true); }>("GetWorldCorners")
      .Method<[](RectTransform& t) { return Corners(t, false); }>("GetLocalCorners");
  Enum(binder, "RectTransform.Axis", {{"Horizontal", 0}, {"Vertical", 1}});
  Enum(binder, "RectTransform.Edge", {{"Left", 0}, {"Right", 1}, {"Top", 2}, {"Bottom", 3}});

  binder.Class<Camera>("Camera")
      .Base<eng::Behaviour>()
      .Property<[](Camera& c) { return static_cast<int>(c.clearFlags); },
                [](Camera& c, int f) { c.clearFlags = static_cast<CameraClearFlags>(std::clamp(f, 1, 4)); }>("clearFlags")
      .Property<&Camera::backgroundColor>("backgroundColor")
      .Property<&Camera::orthographic>("orthographic")
      .Property<&Camera::orthographicSize>("orthographicSize")
      .Property<&Camera::fieldOfView>("fieldOfView")
      .Property<&Camera::depth>("depth")
      .Property<&Camera::cullingMask>("cullingMask");
  Enum(binder, "CameraClearFlags", {{"Skybox", 1}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}});

  binder.Class<Canvas>("Canvas")
      .Base<eng::Behaviour>()
      .Property<&Canvas::sortingOrder>("sortingOrder")
      .Property<&Canvas::overrideSorting>("overrideSorting")
      .Property<[](Canvas& c) { return static_cast<int>(c.renderMode); },
                [](Canvas& c, int m) { c.renderMode = static_cast<RenderMode>(m); }>("renderMode")
      .Property<&Canvas::pixelPerfect>("pixelPerfect")
      .Property<&Canvas::referencePixelsPerUnit>("referencePixelsPerUnit")
      .Property<&Canvas::scaleFactor, &Canvas::SetScaleFactor>("scaleFactor")
      .Property<&Canvas::isRootCanvas>("isRootCanvas")
      .Property<[](Canvas& c) -> std::shared_ptr<Canvas> {
        Canvas* r = c.rootCanvas();
        return r ? Self(*r) : nullptr;
      }>("rootCanvas")
      .Static<[] { UpdateCanvases(); }>("ForceUpdateCanvases");
  Enum(binder, "RenderMode", {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}});
  binder.Class<CanvasScaler>("CanvasScaler")
      .Base<eng::Behaviour>()
      .Property<[](CanvasScaler& s) { return static_cast<int>(s.uiScaleMode); },
                [](CanvasScaler& s, int m) { s.uiScaleMode = static_cast<ScaleMode>(m); }>("uiScaleMode")
      .Property<&CanvasScaler::scaleFactor>("scaleFactor")
      .Property<&CanvasScaler::referenceResolution>("referenceResolution")
      .Property<[](CanvasScaler& s) { return static_cast<int>(s.screenMatchMode); },
                [](CanvasScaler& s, int m) { s.screenMatchMode = static_cast<ScreenMatchMode>(m); }>("screenMatchMode")
      .Property<&CanvasScaler::matchWidthOrHeight>("matchWidthOrHeight")
      .Property<&CanvasScaler::referencePixelsPerUnit>("referencePixelsPerUnit");
  Enum(binder, "CanvasScaler.ScaleMode", {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}, {"ConstantPhysicalSize", 2}});
  Enum(binder, "CanvasScaler.ScreenMatchMode", {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}});
  binder.Class<CanvasGroup>("CanvasGroup")
      .Base<eng::Behaviour>()
      .Property<&CanvasGroup::alpha, &CanvasGroup::SetAlpha>("alpha")
      .Property<&CanvasGroup::interactable>("interactable")
      .Property<&CanvasGroup::blocksRaycasts>("blocksRaycasts")
      .Property<&CanvasGroup::ignoreParentGroups>("ignoreParentGroups");
  binder.Class<GraphicRaycaster>("GraphicRaycaster")
      .Base<eng::Behaviour>()
      .Property<&GraphicRaycaster::ignoreReversedGraphics>("ignoreReversedGraphics");

  binder.Class<Graphic>("Graphic")
      .Base<eng::Behaviour>()
      .Property<&Graphic::color, &Graphic::SetColor>("color")
      .Property<&Graphic::raycastTarget, &Graphic::SetRaycastTarget>("raycastTarget")
      .Property<&Graphic::raycastPadding>("raycastPadding")
      .Property<[](Graphic& g) -> std::shared_ptr<RectTransform> {
        RectTransform* rt = g.rectTransform();
        return rt ? Self(*rt) : nullptr;
      }>("rectTransform")
      .Property<[](Graphic& g) -> std::shared_ptr<Canvas> {
        Canvas* c = g.canvas();
        return c ? Self(*c) : nullptr;
      }>("canvas")
      .Method<[](Graphic& g, Color c, float duration, bool ignoreTimeScale, bool useAlpha) {
        g.CrossFadeColor(c, duration, ignoreTimeScale, useAlpha);
      }>("CrossFadeColor")
      .Method<&Graphic::CrossFadeAlpha>("CrossFadeAlpha")
      .Method<&Graphic::SetNativeSize>("SetNativeSize")
      .Property<&Graphic::flipHorizontal, [](Graphic& g, bool on) { g.SetFlip(on, g.flipVertical()); }>("flipHorizontal")
      .Property<&Graphic::flipVertical, [](Graphic& g, bool on) { g.SetFlip(g.flipHorizontal(), on); }>("flipVertical")
      .Method<&Graphic::SetAllDirty>("SetAllDirty");

  binder.Class<Image>("Image")
      .Base<Graphic>()
      .Property<&Image::sprite, [](Image& i, std::shared_ptr<eng::Sprite> s) { i.SetSprite(std::move(s)); }>("sprite")
      .Property<&Image::overrideSprite, [](Image& i, std::shared_ptr<eng::Sprite> s) { i.SetOverrideSprite(std::move(s)); }>(
          "overrideSprite")
      .Property<[](Image& i) { return static_cast<int>(i.type()); },
                [](Image& i, int t) { i.SetType(static_cast<ImageType>(std::clamp(t, 0, 3))); }>("type")
      .Property<&Image::preserveAspect, &Image::SetPreserveAspect>("preserveAspect")
      .Property<&Image::fillCenter, &Image::SetFillCenter>("fillCenter")
      .Property<[](Image& i) { return static_cast<int>(i.fillMethod()); },
                [](Image& i, int m) { i.SetFillMethod(static_cast<FillMethod>(std::clamp(m, 0, 4))); }>("fillMethod")
      .Property<&Image::fillAmount, &Image::SetFillAmount>("fillAmount")
      .Property<&Image::fillClockwise, &Image::SetFillClockwise>("fillClockwise")
      .Property<&Image::fillOrigin, &Image::SetFillOrigin>("fillOrigin")
      .Property<&Image::pixelsPerUnitMultiplier, &Image::SetPixelsPerUnitMultiplier>("pixelsPerUnitMultiplier")
      .Property<&Image::alphaHitTestMinimumThreshold>("alphaHitTestMinimumThreshold")
      .Property<&Image::hasBorder>("hasBorder")
      .Property<&Image::pixelsPerUnit>("pixelsPerUnit")
      .Property<[](Image& i) { return i.preferredWidth(); }>("preferredWidth")
      .Property<[](Image& i) { return i.preferredHeight(); }>("preferredHeight");
  Enum(binder, "Image.Type", {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}});
  Enum(binder, "Image.FillMethod", {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}});
  Enum(binder, "Image.OriginHorizontal", {{"Left", 0}, {"Right", 1}});
  Enum(binder, "Image.OriginVertical", {{"Bottom", 0}, {"Top", 1}});
  Enum(binder, "Image.Origin90", {{"BottomLeft", 0}, {"TopLeft", 1}, {"TopRight", 2}, {"BottomRight", 3}});
  Enum(binder, "Image.Origin180", {{"Bottom", 0}, {"Left", 1}, {"Top", 2}, {"Right", 3}});
  Enum(binder, "Image.Origin360", {{"Bottom", 0}, {"Right", 1}, {"Top", 2}, {"Left", 3}});

  binder.Class<RawImage>("RawImage")
      .Base<Graphic>()
      .Property<&RawImage::texture, [](RawImage& i, std::shared_ptr<eng::Texture2D> t) { i.SetTexture(std::move(t)); }>("texture")
      .Property<&RawImage::uvRect, &RawImage::SetUVRect>("uvRect");

  binder.Class<Text>("Text")
      .Base<Graphic>()
      .Property<&Text::text, [](Text& t, std::optional<std::string> s) { t.SetText(s.value_or("")); }>("text")
      .Property<&Text::font, [](Text& t, std::optional<std::string> f) { t.SetFont(f.value_or("")); }>("font")
      .Property<&Text::fontSize, &Text::SetFontSize>("fontSize")
      .Property<[](Text& t) { return static_cast<int>(t.fontStyle()); },
                [](Text& t, int s) { t.SetFontStyle(static_cast<FontStyle>(std::clamp(s, 0, 3))); }>("fontStyle")
      .Property<&Text::lineSpacing, &Text::SetLineSpacing>("lineSpacing")
      .Property<&Text::letterSpacing, &Text::SetLetterSpacing>("letterSpacing")
      .Property<&Text::supportRichText, &Text::SetSupportRichText>("supportRichText")
      .Property<[](Text& t) { return static_cast<int>(t.alignment()); },
                [](Text& t, int a) { t.SetAlignment(static_cast<TextAnchor>(std::clamp(a, 0, 8))); }>("alignment")
      .Property<&Text::alignByGeometry>("alignByGeometry")
      .Property<[](Text& t) { return static_cast<int>(t.horizontalOverflow()); },
                [](Text& t, int m) { t.SetHorizontalOverflow(static_cast<HorizontalWrapMode>(std::clamp(m, 0, 1))); }>(
          "horizontalOverflow")
      .Property<[](Text& t) { return static_cast<int>(t.verticalOverflow()); },
                [](Text& t, int m) { t.SetVerticalOverflow(static_cast<VerticalWrapMode>(std::clamp(m, 0, 1))); }>(
          "verticalOverflow")
      .Property<&Text::resizeTextForBestFit, &Text::SetResizeTextForBestFit>("resizeTextForBestFit")
      .Property<&Text::resizeTextMinSize, &Text::SetResizeTextMinSize>("resizeTextMinSize")
      .Property<&Text::resizeTextMaxSize, &Text::SetResizeTextMaxSize>("resizeTextMaxSize")
      .Property<[](Text& t) { return t.preferredWidth(); }>("preferredWidth")
      .Property<[](Text& t) { return t.preferredHeight(); }>("preferredHeight");
  Enum(binder, "TextAnchor", {{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3}, {"MiddleCenter", 4},
                              {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8}});
  Enum(binder, "FontStyle", {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}});
  Enum(binder, "HorizontalWrapMode", {{"Wrap", 0}, {"Overflow", 1}});
  Enum(binder, "VerticalWrapMode", {{"Truncate", 0}, {"Overflow", 1}});

  binder.Class<Mask>("Mask").Base<eng::Behaviour>().Property<&Mask::showMaskGraphic>("showMaskGraphic");
  binder.Class<RectMask2D>("RectMask2D").Base<eng::Behaviour>().Property<&RectMask2D::padding>("padding");

  binder.Class<RectOffset>("RectOffset")
      .Constructors<[] { return RectOffset{}; }, [](int l, int r, int t, int b) { return RectOffset{l, r, t, b}; }>()
      .Property<&RectOffset::left>("left")
      .Property<&RectOffset::right>("right")
      .Property<&RectOffset::top>("top")
      .Property<&RectOffset::bottom>("bottom")
      .Property<&RectOffset::horizontal>("horizontal")
      .Property<&RectOffset::vertical>("vertical");
  binder.Class<LayoutElement>("LayoutElement")
      .Base<eng::Behaviour>()
      .Property<&LayoutElement::ignoreLayout>("ignoreLayout")
      .Property<&LayoutElement::minWidthValue>("minWidth")
      .Property<&LayoutElement::minHeightValue>("minHeight")
      .Property<&LayoutElement::preferredWidthValue>("preferredWidth")
      .Property<&LayoutElement::preferredHeightValue>("preferredHeight")
      .Property<&LayoutElement::flexibleWidthValue>("flexibleWidth")
      .Property<&LayoutElement::flexibleHeightValue>("flexibleHeight")
      .Property<&LayoutElement::priority>("layoutPriority");
  binder.Class<LayoutGroup>("LayoutGroup")
      .Base<eng::Behaviour>()
      .Property<&LayoutGroup::padding>("padding")
      .Property<[](LayoutGroup& g) { return static_cast<int>(g.childAlignment); },
                [](LayoutGroup& g, int a) { g.childAlignment = static_cast<TextAnchor>(std::clamp(a, 0, 8)); }>("childAlignment")
      .Property<[](LayoutGroup& g) { return g.minWidth(); }>("minWidth")
      .Property<[](LayoutGroup& g) { return g.preferredWidth(); }>("preferredWidth")
      .Property<[](LayoutGroup& g) { return g.minHeight(); }>("minHeight")
      .Property<[](LayoutGroup& g) { return g.preferredHeight(); }>("preferredHeight");
  binder.Class<HorizontalOrVerticalLayoutGroup>("HorizontalOrVerticalLayoutGroup")
      .Base<LayoutGroup>()
      .Property<&HorizontalOrVerticalLayoutGroup::spacing>("spacing")
      .Property<&HorizontalOrVerticalLayoutGroup::childForceExpandWidth>("childForceExpandWidth")
      .Property<&HorizontalOrVerticalLayoutGroup::childForceExpandHeight>("childForceExpandHeight")
      .Property<&HorizontalOrVerticalLayoutGroup::childControlWidth>("childControlWidth")
      .Property<&HorizontalOrVerticalLayoutGroup::childControlHeight>("childControlHeight")
      .Property<&HorizontalOrVerticalLayoutGroup::childScaleWidth>("childScaleWidth")
      .Property<&HorizontalOrVerticalLayoutGroup::childScaleHeight>("childScaleHeight")
      .Property<&HorizontalOrVerticalLayoutGroup::reverseArrangement>("reverseArrangement");
  binder.Class<HorizontalLayoutGroup>("HorizontalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
  binder.Class<VerticalLayoutGroup>("VerticalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
  binder.Class<GridLayoutGroup>("GridLayoutGroup")
      .Base<LayoutGroup>()
      .Property<&GridLayoutGroup::cellSize>("cellSize")
      .Property<&GridLayoutGroup::spacing>("spacing")
      .Property<[](GridLayoutGroup& g) { return static_cast<int>(g.startCorner); },
                [](GridLayoutGroup& g, int v) { g.startCorner = static_cast<GridLayoutGroup::Corner>(std::clamp(v, 0, 3)); }>(
          "startCorner")
      .Property<[](GridLayoutGroup& g) { return static_cast<int>(g.startAxis); },
                [](GridLayoutGroup& g, int v) { g.startAxis = static_cast<GridLayoutGroup::Axis>(std::clamp(v, 0, 1)); }>("startAxis")
      .Property<[](GridLayoutGroup& g) { return static_cast<int>(g.constraint); },
                [](GridLayoutGroup& g, int v) { g.constraint = static_cast<GridLayoutGroup::Constraint>(std::clamp(v, 0, 2)); }>(
          "constraint")
      .Property<&GridLayoutGroup::constraintCount>("constraintCount");
  Enum(binder, "GridLayoutGroup.Constraint", {{"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2}});
  Enum(binder, "GridLayoutGroup.Corner", {{"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2}, {"LowerRight", 3}});
  Enum(binder, "GridLayoutGroup.Axis", {{"Horizontal", 0}, {"Vertical", 1}});
  binder.Class<ContentSizeFitter>("ContentSizeFitter")
      .Base<eng::Behaviour>()
      .Property<[](ContentSizeFitter& f) { return static_cast<int>(f.horizontalFit); },
                [](ContentSizeFitter& f, int v) { f.horizontalFit = static_cast<ContentSizeFitter::FitMode>(std::clamp(v, 0, 2)); }>(
          "horizontalFit")
      .Property<[](ContentSizeFitter& f) { return static_cast<int>(f.verticalFit); },
                [](ContentSizeFitter& f, int v) { f.verticalFit = static_cast<ContentSizeFitter::FitMode>(std::clamp(v, 0, 2)); }>(
          "verticalFit");
  Enum(binder, "ContentSizeFitter.FitMode", {{"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}});
  binder.Module("LayoutRebuilder")
      .Function<[](RectTransform& rt) { RebuildLayout(rt); }>("ForceRebuildLayoutImmediate")
      .Function<[](RectTransform&) {}>("MarkLayoutForRebuild");  // layout runs before every draw anyway

  binder.Class<PointerEventData>("PointerEventData")
      .Constructor<>()
      .Property<&PointerEventData::pointerId>("pointerId")
      .Property<&PointerEventData::position>("position")
      .Property<&PointerEventData::delta>("delta")
      .Property<&PointerEventData::pressPosition>("pressPosition")
      .Property<&PointerEventData::scrollDelta>("scrollDelta")
      .Property<&PointerEventData::clickCount>("clickCount")
      .Property<&PointerEventData::clickTime>("clickTime")
      .Property<&PointerEventData::dragging>("dragging")
      .Property<&PointerEventData::eligibleForClick>("eligibleForClick")
      .Property<&PointerEventData::useDragThreshold>("useDragThreshold")
      .Property<&PointerEventData::used>("used")
      .Property<[](PointerEventData& e) { return static_cast<int>(e.button); },
                [](PointerEventData& e, int b) { e.button = static_cast<InputButton>(std::clamp(b, 0, 2)); }>("button")
      .Property<&PointerEventData::enterObject>("pointerEnter")
      .Property<&PointerEventData::pressObject>("pointerPress")
      .Property<&PointerEventData::dragObject>("pointerDrag")
      .Property<[](PointerEventData& e) { return e.pointerCurrentRaycast.gameObject.lock(); }>("pointerCurrentRaycastObject")
      .Method<&PointerEventData::IsPointerMoving>("IsPointerMoving")
      .Method<&PointerEventData::Use>("Use");
  binder.Class<EventSystem>("EventSystem")
      .Base<eng::Behaviour>()
      .StaticProperty<[]() -> std::shared_ptr<EventSystem> {
        EventSystem* e = EventSystem::current();
        return e ? Self(*e) : nullptr;
      }>("current")
      .Property<&EventSystem::pixelDragThreshold>("pixelDragThreshold")
      .Property<&EventSystem::sendNavigationEvents>("sendNavigationEvents")
      .Property<&EventSystem::currentSelectedGameObject>("currentSelectedGameObject")
      .Method<[](EventSystem& e, std::shared_ptr<eng::GameObject> go) { e.SetSelectedGameObject(go); }>("SetSelectedGameObject")
      .Method<[](EventSystem& e, std::optional<int> id) { return e.IsPointerOverGameObject(id.value_or(-1)); }>(
          "IsPointerOverGameObject");

  BindEvent<ButtonClickedEvent>(binder, "ButtonClickedEvent");
  BindEvent<ToggleEvent, bool>(binder, "ToggleEvent");
  BindEvent<ScrollRectEvent, Vector2>(binder, "ScrollRectEvent");

  binder.Class<ColorBlock>("ColorBlock")
      .Constructor<>()
      .Property<&ColorBlock::normalColor>("normalColor")
      .Property<&ColorBlock::highlightedColor>("highlightedColor")
      .Property<&ColorBlock::pressedColor>("pressedColor")
      .Property<&ColorBlock::selectedColor>("selectedColor")
      .Property<&ColorBlock::disabledColor>("disabledColor")
      .Property<&ColorBlock::colorMultiplier>("colorMultiplier")
      .Property<&ColorBlock::fadeDuration>("fadeDuration");
  binder.Class<Selectable>("Selectable")
      .Base<eng::Behaviour>()
      .Property<&Selectable::interactable, &Selectable::SetInteractable>("interactable")
      .Property<[](Selectable& s) { return static_cast<int>(s.transition); },
                [](Selectable& s, int t) { s.transition = static_cast<Selectable::Transition>(std::clamp(t, 0, 3)); }>("transition")
      .Property<&Selectable::targetGraphic, [](Selectable& s, std::shared_ptr<Graphic> g) { s.SetTargetGraphic(g); }>(
          "targetGraphic")
      .Property<&Selectable::image>("image")
      .Property<&Selectable::colors>("colors")
      .Method<&Selectable::IsInteractable>("IsInteractable")
      .Method<&Selectable::Select>("Select");
  Enum(binder, "Selectable.Transition", {{"None", 0}, {"ColorTint", 1}, {"SpriteSwap", 2}, {"Animation", 3}});
  binder.Class<Button>("Button")
      .Base<Selectable>()
      .Property<[](Button& b) { return ButtonClickedEvent{Self(b)}; }>("onClick")
      .Method<&Button::Press>("Press");
  binder.Class<ToggleGroup>("ToggleGroup")
      .Base<eng::Behaviour>()
      .Property<&ToggleGroup::allowSwitchOff>("allowSwitchOff")
      .Method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn")
      .Method<&ToggleGroup::SetAllTogglesOff>("SetAllTogglesOff");
  binder.Class<Toggle>("Toggle")
      .Base<Selectable>()
      .Property<&Toggle::isOn, &Toggle::SetIsOn>("isOn")
      .Method<&Toggle::SetIsOnWithoutNotify>("SetIsOnWithoutNotify")
      .Property<&Toggle::graphic, [](Toggle& t, std::shared_ptr<Graphic> g) { t.SetGraphic(g); }>("graphic")
      .Property<&Toggle::group, [](Toggle& t, std::shared_ptr<ToggleGroup> g) { t.SetGroup(g); }>("group")
      .Property<[](Toggle& t) { return ToggleEvent{Self(t)}; }>("onValueChanged");

  binder.Class<ScrollRect>("ScrollRect")
      .Base<eng::Behaviour>()
      .Property<&ScrollRect::content, [](ScrollRect& s, std::shared_ptr<RectTransform> c) { s.SetContent(c); }>("content")
      .Property<&ScrollRect::viewport, [](ScrollRect& s, std::shared_ptr<RectTransform> v) { s.SetViewport(v); }>("viewport")
      .Property<&ScrollRect::horizontal>("horizontal")
      .Property<&ScrollRect::vertical>("vertical")
      .Property<[](ScrollRect& s) { return static_cast<int>(s.movementType); },
                [](ScrollRect& s, int m) { s.movementType = static_cast<ScrollRect::MovementType>(std::clamp(m, 0, 2)); }>(
          "movementType")
      .Property<&ScrollRect::elasticity>("elasticity")
      .Property<&ScrollRect::inertia>("inertia")
      .Property<&ScrollRect::decelerationRate>("decelerationRate")
      .Property<&ScrollRect::scrollSensitivity>("scrollSensitivity")
      .Property<&ScrollRect::velocity, &ScrollRect::SetVelocity>("velocity")
      .Property<[](ScrollRect& s) { return s.normalizedPosition(); },
                [](ScrollRect& s, Vector2 p) { s.SetNormalizedPosition(p); }>("normalizedPosition")
      .Property<&ScrollRect::horizontalNormalizedPosition, &ScrollRect::SetHorizontalNormalizedPosition>(
          "horizontalNormalizedPosition")
      .Property<&ScrollRect::verticalNormalizedPosition, &ScrollRect::SetVerticalNormalizedPosition>("verticalNormalizedPosition")
      .Property<[](ScrollRect& s) -> std::shared_ptr<RectTransform> {
        RectTransform* v = s.viewRect();
        return v ? Self(*v) : nullptr;
      }>("viewRect")
      .Property<[](ScrollRect& s) { return ScrollRectEvent{Self(s)}; }>("onValueChanged")
      .Method<&ScrollRect::StopMovement>("StopMovement")
      .Method<[](ScrollRect& s, PointerEventData& e) { s.OnBeginDrag(e); }>("OnBeginDrag")
      .Method<[](ScrollRect& s, PointerEventData& e) { s.OnDrag(e); }>("OnDrag")
      .Method<[](ScrollRect& s, PointerEventData& e) { s.OnEndDrag(e); }>("OnEndDrag")
      .Method<[](ScrollRect& s, PointerEventData& e) { s.OnScroll(e); }>("OnScroll");
  Enum(binder, "ScrollRect.MovementType", {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}});

  binder.Module("Screen")
      .Property<&Screen::width>("width")
      .Property<&Screen::height>("height")
      .Property<&Screen::dpi>("dpi")
      .Property<&Screen::safeArea>("safeArea")
      .Function<&Screen::SetResolution>("SetResolution");

  binder.Class<eng::GameObject>("GameObject")
      // A new UI object (with a RectTransform), under `parent` when given.
      .Static<[](std::optional<std::string> name, std::optional<eng::Transform*> parent) {
        return CreateUIObject(name.value_or("New Game Object"), parent ? *parent : nullptr);
      }>("NewUI");

  RegisterType<Camera>("Camera");
  RegisterType<Canvas>("Canvas");
  RegisterType<CanvasScaler>("CanvasScaler");
  RegisterType<CanvasGroup>("CanvasGroup");
  RegisterType<GraphicRaycaster>("GraphicRaycaster");
  RegisterType<Image>("Image");
  RegisterType<RawImage>("RawImage");
  RegisterType<Text>("Text");
  RegisterType<Mask>("Mask");
  RegisterType<RectMask2D>("RectMask2D");
  RegisterType<LayoutElement>("LayoutElement");
  RegisterType<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  RegisterType<VerticalLayoutGroup>("VerticalLayoutGroup");
  RegisterType<GridLayoutGroup>("GridLayoutGroup");
  RegisterType<ContentSizeFitter>("ContentSizeFitter");
  RegisterType<EventSystem>("EventSystem");
  RegisterType<Button>("Button");
  RegisterType<Toggle>("Toggle");
  RegisterType<ToggleGroup>("ToggleGroup");
  RegisterType<ScrollRect>("ScrollRect");

  OpenEngineTweens(binder);
}

}  // namespace lua
