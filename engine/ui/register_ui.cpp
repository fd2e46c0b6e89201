#include "engine/ui/register_ui.h"

#include <mutex>

#include "engine/component_registry.h"
#include "engine/ui/asset_ref.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace eng::ui {
namespace {

const EnumNames kTextAnchor = {{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3}, {"MiddleCenter", 4},
                               {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8}};

template <class T>
void GraphicFields(ComponentType<T>& type) {
  type.template Property<Color>("color", [](const T& g) { return g.color(); }, [](T& g, Color c) { g.SetColor(c); });
  type.template Property<bool>("raycastTarget", [](const T& g) { return g.raycastTarget(); },
                               [](T& g, bool on) { g.SetRaycastTarget(on); });
  type.Field("raycastPadding", &T::raycastPadding);
}

template <class T>
void SelectableFields(ComponentType<T>& type) {
  type.template Property<bool>("interactable", [](const T& s) { return s.interactable(); },
                               [](T& s, bool on) { s.SetInteractable(on); });
  type.Field("transition", &T::transition, {{"None", 0}, {"ColorTint", 1}, {"SpriteSwap", 2}, {"Animation", 3}});
  type.template Property<std::shared_ptr<Graphic>>("targetGraphic", [](const T& s) { return s.targetGraphic(); },
                                                   [](T& s, std::shared_ptr<Graphic> g) { s.SetTargetGraphic(g); });
  type.template Property<Color>("normalColor", [](const T& s) { return s.colors.normalColor; }, [](T& s, Color c) { s.colors.normalColor = c; });
  type.template Property<Color>("highlightedColor", [](const T& s) { return s.colors.highlightedColor; },
                                [](T& s, Color c) { s.colors.highlightedColor = c; });
  type.template Property<Color>("pressedColor", [](const T& s) { return s.colors.pressedColor; }, [](T& s, Color c) { s.colors.pressedColor = c; });
  type.template Property<Color>("selectedColor", [](const T& s) { return s.colors.selectedColor; }, [](T& s, Color c) { s.colors.selectedColor = c; });
  type.template Property<Color>("disabledColor", [](const T& s) { return s.colors.disabledColor; }, [](T& s, Color c) { s.colors.disabledColor = c; });
  type.template Property<float>("colorMultiplier", [](const T& s) { return s.colors.colorMultiplier; },
                                [](T& s, float v) { s.colors.colorMultiplier = v; });
  type.template Property<float>("fadeDuration", [](const T& s) { return s.colors.fadeDuration; }, [](T& s, float v) { s.colors.fadeDuration = v; });
  auto sprite = [&](const char* name, std::shared_ptr<Sprite> SpriteState::*member) {
    type.template Property<std::string>(
        name, [member](const T& s) { return SpriteName(s.spriteState.*member); },
        [member](T& s, std::string n) { s.spriteState.*member = FindSprite(n); });
  };
  sprite("highlightedSprite", &SpriteState::highlightedSprite);
  sprite("pressedSprite", &SpriteState::pressedSprite);
  sprite("selectedSprite", &SpriteState::selectedSprite);
  sprite("disabledSprite", &SpriteState::disabledSprite);
}

Vector4 PaddingOf(const RectOffset& p) {
  return {static_cast<float>(p.left), static_cast<float>(p.right), static_cast<float>(p.top), static_cast<float>(p.bottom)};
}
RectOffset PaddingFrom(Vector4 v) {
  return {static_cast<int>(v.x), static_cast<int>(v.y), static_cast<int>(v.z), static_cast<int>(v.w)};
}

template <class T>
void LayoutGroupFields(ComponentType<T>& type) {
  type.template Property<Vector4>("padding", [](const T& g) { return PaddingOf(g.padding); },
                                  [](T& g, Vector4 v) { g.padding = PaddingFrom(v); });
  type.Field("childAlignment", &T::childAlignment, kTextAnchor);
}

template <class T>
void LinearGroupFields(ComponentType<T>& type) {
  LayoutGroupFields(type);
  type.Field("spacing", &T::spacing);
  type.Field("childForceExpandWidth", &T::childForceExpandWidth);
  type.Field("childForceExpandHeight", &T::childForceExpandHeight);
  type.Field("childControlWidth", &T::childControlWidth);
  type.Field("childControlHeight", &T::childControlHeight);
  type.Field("childScaleWidth", &T::childScaleWidth);
  type.Field("childScaleHeight", &T::childScaleHeight);
  type.Field("reverseArrangement", &T::reverseArrangement);
}

void RegisterAll() {
  RegisterTransform<RectTransform>("RectTransform", [](ComponentType<RectTransform>& type) {
    type.Property<Vector2>("anchorMin", [](const RectTransform& t) { return t.anchorMin(); },
                           [](RectTransform& t, Vector2 v) { t.SetAnchorMin(v); });
    type.Property<Vector2>("anchorMax", [](const RectTransform& t) { return t.anchorMax(); },
                           [](RectTransform& t, Vector2 v) { t.SetAnchorMax(v); });
    type.Property<Vector2>("pivot", [](const RectTransform& t) { return t.pivot(); }, [](RectTransform& t, Vector2 v) { t.SetPivot(v); });
    type.Property<Vector2>("sizeDelta", [](const RectTransform& t) { return t.sizeDelta(); },
                           [](RectTransform& t, Vector2 v) { t.SetSizeDelta(v); });
    type.Property<Vector2>("anchoredPosition", [](const RectTransform& t) { return t.anchoredPosition(); },
                           [](RectTransform& t, Vector2 v) { t.SetAnchoredPosition(v); });
  });

  RegisterComponent<Camera>("Camera", [](ComponentType<Camera>& type) {
    type.Field("clearFlags", &Camera::clearFlags, {{"Skybox", 1}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}});
    type.Field("backgroundColor", &Camera::backgroundColor);
    type.Field("orthographic", &Camera::orthographic);
    type.Field("orthographicSize", &Camera::orthographicSize);
    type.Field("fieldOfView", &Camera::fieldOfView);
    type.Field("depth", &Camera::depth);
    type.Field("cullingMask", &Camera::cullingMask);
    type.Field("nearClipPlane", &Camera::nearClipPlane);
    type.Field("farClipPlane", &Camera::farClipPlane);
  });
  RegisterComponent<Canvas>("Canvas", [](ComponentType<Canvas>& type) {
    type.Field("renderMode", &Canvas::renderMode, {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}});
    type.Field("sortingOrder", &Canvas::sortingOrder);
    type.Field("overrideSorting", &Canvas::overrideSorting);
    type.Field("pixelPerfect", &Canvas::pixelPerfect);
    type.Field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit);
    type.Field("planeDistance", &Canvas::planeDistance);
  });
  RegisterComponent<CanvasScaler>("CanvasScaler", [](ComponentType<CanvasScaler>& type) {
    type.Field("uiScaleMode", &CanvasScaler::uiScaleMode, {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}, {"ConstantPhysicalSize", 2}});
    type.Field("scaleFactor", &CanvasScaler::scaleFactor);
    type.Field("referenceResolution", &CanvasScaler::referenceResolution);
    type.Field("screenMatchMode", &CanvasScaler::screenMatchMode, {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}});
    type.Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    type.Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
  });
  RegisterComponent<CanvasGroup>("CanvasGroup", [](ComponentType<CanvasGroup>& type) {
    type.Property<float>("alpha", [](const CanvasGroup& g) { return g.alpha(); }, [](CanvasGroup& g, float a) { g.SetAlpha(a); });
    type.Field("interactable", &CanvasGroup::interactable);
    type.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    type.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  });
  RegisterComponent<GraphicRaycaster>("GraphicRaycaster", [](ComponentType<GraphicRaycaster>& type) {
    type.Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics);
  });

  RegisterComponent<Image>("Image", [](ComponentType<Image>& type) {
    GraphicFields(type);
    type.Property<std::string>("sprite", [](const Image& i) { return SpriteName(i.sprite()); },
                               [](Image& i, std::string n) { i.SetSprite(FindSprite(n)); });
    type.Property<ImageType>("type", [](const Image& i) { return i.type(); }, [](Image& i, ImageType t) { i.SetType(t); },
                             {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}});
    type.Property<bool>("preserveAspect", [](const Image& i) { return i.preserveAspect(); },
                        [](Image& i, bool on) { i.SetPreserveAspect(on); });
    type.Property<bool>("fillCenter", [](const Image& i) { return i.fillCenter(); }, [](Image& i, bool on) { i.SetFillCenter(on); });
    type.Property<FillMethod>("fillMethod", [](const Image& i) { return i.fillMethod(); },
                              [](Image& i, FillMethod m) { i.SetFillMethod(m); },
                              {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}});
    type.Property<float>("fillAmount", [](const Image& i) { return i.fillAmount(); }, [](Image& i, float f) { i.SetFillAmount(f); });
    type.Property<bool>("fillClockwise", [](const Image& i) { return i.fillClockwise(); },
                        [](Image& i, bool on) { i.SetFillClockwise(on); });
    type.Property<int>("fillOrigin", [](const Image& i) { return i.fillOrigin(); }, [](Image& i, int o) { i.SetFillOrigin(o); });
    type.Property<float>("pixelsPerUnitMultiplier", [](const Image& i) { return i.pixelsPerUnitMultiplier(); },
                         [](Image& i, float m) { i.SetPixelsPerUnitMultiplier(m); });
    type.Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold);
  });
  RegisterComponent<RawImage>("RawImage", [](ComponentType<RawImage>& type) {
    GraphicFields(type);
    type.Property<std::string>("texture", [](const RawImage& i) { return TextureName(i.texture()); },
                               [](RawImage& i, std::string n) { i.SetTexture(FindTexture(n)); });
    type.Property<Rect>("uvRect", [](const RawImage& i) { return i.uvRect(); }, [](RawImage& i, Rect r) { i.SetUVRect(r); });
  });
  RegisterComponent<Text>("Text", [](ComponentType<Text>& type) {
    GraphicFields(type);
    type.Property<std::string>("text", [](const Text& t) { return t.text(); }, [](Text& t, std::string s) { t.SetText(std::move(s)); });
    type.Property<std::string>("font", [](const Text& t) { return t.font(); }, [](Text& t, std::string s) { t.SetFont(std::move(s)); });
    type.Property<int>("fontSize", [](const Text& t) { return t.fontSize(); }, [](Text& t, int s) { t.SetFontSize(s); });
    type.Property<FontStyle>("fontStyle", [](const Text& t) { return t.fontStyle(); }, [](Text& t, FontStyle s) { t.SetFontStyle(s); },
                             {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}});
    type.Property<float>("lineSpacing", [](const Text& t) { return t.lineSpacing(); }, [](Text& t, float s) { t.SetLineSpacing(s); });
    type.Property<float>("letterSpacing", [](const Text& t) { return t.letterSpacing(); }, [](Text& t, float s) { t.SetLetterSpacing(s); });
    type.Property<bool>("supportRichText", [](const Text& t) { return t.supportRichText(); },
                        [](Text& t, bool on) { t.SetSupportRichText(on); });
    type.Property<TextAnchor>("alignment", [](const Text& t) { return t.alignment(); }, [](Text& t, TextAnchor a) { t.SetAlignment(a); },
                              kTextAnchor);
    type.Field("alignByGeometry", &Text::alignByGeometry);
    type.Property<HorizontalWrapMode>("horizontalOverflow", [](const Text& t) { return t.horizontalOverflow(); },
                                      [](Text& t, HorizontalWrapMode m) { t.SetHorizontalOverflow(m); }, {{"Wrap", 0}, {"Overflow", 1}});
    type.Property<VerticalWrapMode>("verticalOverflow", [](const Text& t) { return t.verticalOverflow(); },
                                    [](Text& t, VerticalWrapMode m) { t.SetVerticalOverflow(m); }, {{"Truncate", 0}, {"Overflow", 1}});
    type.Property<bool>("resizeTextForBestFit", [](const Text& t) { return t.resizeTextForBestFit(); },
                        [](Text& t, bool on) { t.SetResizeTextForBestFit(on); });
    type.Property<int>("resizeTextMinSize", [](const Text& t) { return t.resizeTextMinSize(); },
                       [](Text& t, int s) { t.SetResizeTextMinSize(s); });
    type.Property<int>("resizeTextMaxSize", [](const Text& t) { return t.resizeTextMaxSize(); },
                       [](Text& t, int s) { t.SetResizeTextMaxSize(s); });
  });
  RegisterComponent<Mask>("Mask", [](ComponentType<Mask>& type) { type.Field("showMaskGraphic", &Mask::showMaskGraphic); });
  RegisterComponent<RectMask2D>("RectMask2D", [](ComponentType<RectMask2D>& type) { type.Field("padding", &RectMask2D::padding); });

  RegisterComponent<LayoutElement>("LayoutElement", [](ComponentType<LayoutElement>& type) {
    type.Field("ignoreLayout", &LayoutElement::ignoreLayout);
    type.Field("minWidth", &LayoutElement::minWidthValue);
    type.Field("minHeight", &LayoutElement::minHeightValue);
    type.Field("preferredWidth", &LayoutElement::preferredWidthValue);
    type.Field("preferredHeight", &LayoutElement::preferredHeightValue);
    type.Field("flexibleWidth", &LayoutElement::flexibleWidthValue);
    type.Field("flexibleHeight", &LayoutElement::flexibleHeightValue);
    type.Field("layoutPriority", &LayoutElement::priority);
  });
  RegisterComponent<HorizontalLayoutGroup>("HorizontalLayoutGroup", [](ComponentType<HorizontalLayoutGroup>& t) { LinearGroupFields(t); });
  RegisterComponent<VerticalLayoutGroup>("VerticalLayoutGroup", [](ComponentType<VerticalLayoutGroup>& t) { LinearGroupFields(t); });
  RegisterComponent<GridLayoutGroup>("GridLayoutGroup", [](ComponentType<GridLayoutGroup>& type) {
    LayoutGroupFields(type);
    type.Field("startCorner", &GridLayoutGroup::startCorner, {{"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2}, {"LowerRight", 3}});
    type.Field("startAxis", &GridLayoutGroup::startAxis, {{"Horizontal", 0}, {"Vertical", 1}});
    type.Field("cellSize", &GridLayoutGroup::cellSize);
    type.Field("spacing", &GridLayoutGroup::spacing);
    type.Field("constraint", &GridLayoutGroup::constraint, {{"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2}});
    type.Field("constraintCount", &GridLayoutGroup::constraintCount);
  });
  RegisterComponent<ContentSizeFitter>("ContentSizeFitter", [](ComponentType<ContentSizeFitter>& type) {
    const EnumNames fit = {{"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}};
    type.Field("horizontalFit", &ContentSizeFitter::horizontalFit, fit);
    type.Field("verticalFit", &ContentSizeFitter::verticalFit, fit);
  });

  RegisterComponent<EventSystem>("EventSystem", [](ComponentType<EventSystem>& type) {
    type.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
    type.Field("sendNavigationEvents", &EventSystem::sendNavigationEvents);
  });
  RegisterComponent<Selectable>("Selectable", [](ComponentType<Selectable>& t) { SelectableFields(t); });
  RegisterComponent<Button>("Button", [](ComponentType<Button>& t) { SelectableFields(t); });
  RegisterComponent<Toggle>("Toggle", [](ComponentType<Toggle>& type) {
    SelectableFields(type);
    type.Property<bool>("isOn", [](const Toggle& t) { return t.isOn(); }, [](Toggle& t, bool on) { t.SetIsOnWithoutNotify(on); });
    type.Property<std::shared_ptr<Graphic>>("graphic", [](const Toggle& t) { return t.graphic(); },
                                            [](Toggle& t, std::shared_ptr<Graphic> g) { t.SetGraphic(g); });
    type.Property<std::shared_ptr<ToggleGroup>>("group", [](const Toggle& t) { return t.group(); },
                                                [](Toggle& t, std::shared_ptr<ToggleGroup> g) { t.SetGroup(g); });
  });
  RegisterComponent<ToggleGroup>("ToggleGroup", [](ComponentType<ToggleGroup>& type) { type.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff); });
  RegisterComponent<ScrollRect>("ScrollRect", [](ComponentType<ScrollRect>& type) {
    type.Property<std::shared_ptr<RectTransform>>("content", [](const ScrollRect& s) { return s.content(); },
                                                  [](ScrollRect& s, std::shared_ptr<RectTransform> c) { s.SetContent(c); });
    type.Property<std::shared_ptr<RectTransform>>("viewport", [](const ScrollRect& s) { return s.viewport(); },
                                                  [](ScrollRect& s, std::shared_ptr<RectTransform> v) { s.SetViewport(v); });
    type.Field("horizontal", &ScrollRect::horizontal);
    type.Field("vertical", &ScrollRect::vertical);
    type.Field("movementType", &ScrollRect::movementType, {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}});
    type.Field("elasticity", &ScrollRect::elasticity);
    type.Field("inertia", &ScrollRect::inertia);
    type.Field("decelerationRate", &ScrollRect::decelerationRate);
    type.Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
  });
}

}  // namespace

void RegisterUIComponents() {
  static std::once_flag once;
  std::call_once(once, RegisterAll);
}

}  // namespace eng::ui
