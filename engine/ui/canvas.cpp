#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/layout.h"
#include "engine/ui/screen.h"

namespace eng::ui {
namespace {
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> all;
  return all;
}
int gEnableCounter = 0;
}  // namespace

Canvas::Canvas() { SetFrameCallbacks(0); }

void Canvas::OnEnable() {
  enableOrder_ = ++gEnableCounter;
  auto& all = Registry();
  if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Canvas::OnDisable() { std::erase(Registry(), this); }

const std::vector<Canvas*>& Canvas::All() { return Registry(); }

Canvas* CanvasOf(Transform* t) {
  for (; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    if (!go) continue;
    for (auto& c : go->components())
      if (auto* canvas = dynamic_cast<Canvas*>(c.get()); canvas && canvas->IsAlive() && canvas->isActiveAndEnabled())
        return canvas;
  }
  return nullptr;
}

bool Canvas::isRootCanvas() const {
  if (!gameObject()) return false;
  Transform* p = gameObject()->transform().parent();
  return CanvasOf(p) == nullptr;
}

Canvas* Canvas::rootCanvas() {
  Canvas* c = this;
  while (c && !c->isRootCanvas()) c = CanvasOf(c->gameObject()->transform().parent());
  return c;
}

bool Canvas::DrawsOwnLayer() const { return isRootCanvas() || overrideSorting; }

std::vector<Canvas*> Canvas::Layers() {
  std::vector<Canvas*> out;
  for (Canvas* c : Registry())
    if (c->IsAlive() && c->isActiveAndEnabled() && c->DrawsOwnLayer()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->enableOrder() < b->enableOrder();
  });
  return out;
}

void Canvas::UpdateRootRect() {
  if (!gameObject() || !isRootCanvas()) return;
  auto* rt = RectOf(*gameObject());
  if (!rt) return;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  if (auto scaler = gameObject()->GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled())
    SetScaleFactor(scaler->ComputeScaleFactor(w, h, Screen::dpi()));
  const float f = scaleFactor_;
  if (rt->anchorMin() != Vector2{0, 0}) rt->SetAnchorMin({0, 0});
  if (rt->anchorMax() != Vector2{0, 0}) rt->SetAnchorMax({0, 0});
  if (rt->pivot() != Vector2{0.5f, 0.5f}) rt->SetPivot({0.5f, 0.5f});
  const Vector2 size{w / f, h / f};
  if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
  const Vector3 pos{w * 0.5f, h * 0.5f, 0};
  if (rt->localPosition() != pos) rt->SetLocalPosition(pos);
  if (rt->localScale() != Vector3{f, f, 1}) rt->SetLocalScale({f, f, 1});
  if (!(rt->localRotation() == Quaternion::identity())) rt->SetLocalRotation(Quaternion::identity());
}

CanvasScaler::CanvasScaler() { SetFrameCallbacks(0); }

float CanvasScaler::ComputeScaleFactor(float sw, float sh, float dpi) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor > 0 ? scaleFactor : 1;
    case ScaleMode::ScaleWithScreenSize: {
      const float rw = referenceResolution.x > 0 ? referenceResolution.x : 1;
      const float rh = referenceResolution.y > 0 ? referenceResolution.y : 1;
      switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
          return std::min(sw / rw, sh / rh);
        case ScreenMatchMode::Shrink:
          return std::max(sw / rw, sh / rh);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
          const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
          const float lw = std::log2(sw / rw), lh = std::log2(sh / rh);
          return std::pow(2.0f, lw + (lh - lw) * m);
        }
      }
    }
    case ScaleMode::ConstantPhysicalSize: {
      const float d = dpi > 0 ? dpi : fallbackScreenDPI;
      return d / (defaultSpriteDPI > 0 ? defaultSpriteDPI : 96);
    }
  }
  return 1;
}

CanvasGroup::CanvasGroup() { SetFrameCallbacks(0); }
void CanvasGroup::SetAlpha(float a) { alpha_ = std::clamp(a, 0.0f, 1.0f); }

GraphicRaycaster::GraphicRaycaster() { SetFrameCallbacks(0); }

GroupState GroupStateOf(Transform* t) {
  GroupState s;
  for (; t; t = t->parent()) {
    GameObject* go = t->gameObject();
    if (!go) continue;
    bool stop = false;
    for (auto& c : go->components()) {
      auto* g = dynamic_cast<CanvasGroup*>(c.get());
      if (!g || !g->IsAlive() || !g->isActiveAndEnabled()) continue;
      s.alpha *= g->alpha();
      s.interactable = s.interactable && g->interactable;
      s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
      if (g->ignoreParentGroups) stop = true;
    }
    if (stop) break;
  }
  return s;
}

void UpdateCanvases() {
  for (Canvas* c : Canvas::Layers()) {
    if (!c->isRootCanvas()) continue;
    c->UpdateRootRect();
    if (auto* rt = RectOf(*c->gameObject())) RebuildLayout(*rt);
  }
}

}  // namespace eng::ui
