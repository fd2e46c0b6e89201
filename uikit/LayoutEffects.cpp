#include "uikit/LayoutEffects.h"

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"

namespace uikit {

using eng::Rect;
using eng::Vector2;
using eng::Vector3;
using namespace eng::ui;

// ---------------------------------------------------------------------------------------------

TextSpacing::TextSpacing() { SetFrameCallbacks(0); }

void TextSpacing::SetTextSpacing(float s) {
  if (!std::isfinite(s)) return;
  textSpacing_ = s;
  if (isActiveAndEnabled()) Apply();
}

void TextSpacing::Apply() {
  if (!gameObject()) return;
  auto text = gameObject()->GetComponent<Text>();
  if (!text) {
    eng::Log::Error("Missing Text component");
    return;
  }
  text->SetLetterSpacing(textSpacing_);
}

void TextSpacing::OnDisable() {
  if (auto text = gameObject() ? gameObject()->GetComponent<Text>() : nullptr) text->SetLetterSpacing(0);
}

// ---------------------------------------------------------------------------------------------

ImageFlip::ImageFlip() { SetFrameCallbacks(0); }

void ImageFlip::Apply() {
  if (!gameObject()) return;
  if (auto g = gameObject()->GetComponent<Graphic>()) g->SetFlip(flipHor, flipVer);
}

void ImageFlip::OnDisable() {
  if (auto g = gameObject() ? gameObject()->GetComponent<Graphic>() : nullptr) g->SetFlip(false, false);
}

void ImageFlip::SetFlipHorizontal(bool on) {
  flipHor = on;
  if (isActiveAndEnabled()) Apply();
}

void ImageFlip::SetFlipVertical(bool on) {
  flipVer = on;
  if (isActiveAndEnabled()) Apply();
}

// ---------------------------------------------------------------------------------------------

PinToSafeArea::PinToSafeArea() { SetFrameCallbacks(0); }

// The rectangle the offsets are relative to: the parent's, so that the unit ratio stays right
// when the safe area is applied again to an element it has already inset (this element's own
// only when nothing above it is a layout rectangle).
void PinToSafeArea::FindRect() {
  eng::Transform* self = gameObject() ? &gameObject()->transform() : nullptr;
  for (eng::Transform* t = self ? self->parent() : nullptr; t; t = t->parent()) {
    if (auto* r = AsRect(t)) {
      parentRectTransform = std::static_pointer_cast<RectTransform>(r->shared_from_this());
      return;
    }
  }
  if (auto* own = self ? AsRect(self) : nullptr) parentRectTransform = std::static_pointer_cast<RectTransform>(own->shared_from_this());
}

void PinToSafeArea::Start() { FindRect(); }

void PinToSafeArea::OnEnable() {
  // The first enable comes before Start: the rectangle is looked up here as well.
  if (!parentRectTransform) FindRect();
  const Rect safe = Screen::safeArea();
  if (!(safe == lastSafeArea)) Apply(safe);
}

// The safe rectangle has its origin at the bottom-left, so its yMin is the bottom inset and
// screen height - yMax the top one.
void PinToSafeArea::Apply(Rect safe) {
  RectTransform* self = gameObject() ? RectOf(*gameObject()) : nullptr;
  const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  if (!self || !parentRectTransform || !(sw > 0)) return;
  UpdateCanvases();  // the canvases' rectangles for the screen as it is now
  const float s = parentRectTransform->size().x / sw;
  self->SetOffsetMin({safe.x * s, safe.y * s});
  self->SetOffsetMax({-(sw - safe.xMax()) * s, -(sh - safe.yMax()) * s});
  lastSafeArea = safe;
}

// ---------------------------------------------------------------------------------------------

PinToScale::PinToScale() { SetFrameCallbacks(0); }

void PinToScale::Measure() {
  if (std::fabs(curScale - baseScale) < 0.0001f) return;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  if (!(w > 0)) return;
  curScale = h / w;
  if (baseScale < curScale && gameObject()) gameObject()->transform().SetLocalScale({baseScale / curScale, baseScale / curScale, 1});
}

ScaleToPin::ScaleToPin() { SetFrameCallbacks(0); }

void ScaleToPin::OnEnable() {
  if (std::fabs(curScale - baseScale) < 0.0001f) return;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  if (!(w > 0) || !(h > 0)) return;
  curScale = h / w;
  if (gameObject()) gameObject()->transform().SetLocalScale({baseScale / curScale, baseScale / curScale, 1});
}

// ---------------------------------------------------------------------------------------------

UIParticleScale::UIParticleScale() { SetFrameCallbacks(0); }

namespace {
void CollectParticles(eng::GameObject& go, std::vector<ScaleData>& out) {
  for (auto& c : go.components())
    if (c->IsAlive() && c->TypeName() == "ParticleSystem") {
      out.push_back({go.transformPtr(), go.transform().localScale()});
      break;
    }
  for (auto& child : go.transform().children())
    if (child && child->IsAlive()) CollectParticles(*child, out);
}
}  // namespace

void UIParticleScale::Awake() {
  scaleDatas.clear();
  if (gameObject()) CollectParticles(*gameObject(), scaleDatas);
}

void UIParticleScale::Start() {
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  if (!(h > 0)) return;
  const float a = w / h;
  for (const ScaleData& d : scaleDatas) {
    auto t = d.transform.lock();
    if (!t || !t->IsAlive()) continue;
    t->SetLocalScale(a < 0.5625f ? d.beginScale * (a / 0.5625f) : d.beginScale);
  }
}

// ---------------------------------------------------------------------------------------------

UIDragHelper::UIDragHelper() { SetFrameCallbacks(0); }

void UIDragHelper::OnDestroy() {
  onDragStart = onDrag = onDragEnd = nullptr;
}

void UIDragHelper::OnBeginDrag(PointerEventData&) {
  if (onDragStart) onDragStart(gameObjectPtr());
}
void UIDragHelper::OnDrag(PointerEventData&) {
  if (onDrag) onDrag(gameObjectPtr());
}
void UIDragHelper::OnEndDrag(PointerEventData&) {
  if (onDragEnd) onDragEnd(gameObjectPtr());
}

AnimationCurveTutor::AnimationCurveTutor() { SetFrameCallbacks(0); }

}  // namespace uikit
