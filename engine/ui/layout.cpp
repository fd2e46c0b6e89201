#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng::ui {
namespace {

int gControllers = 0;  // layout groups and fitters alive (main thread)

template <class Pick>
float LayoutProperty(GameObject& go, Pick pick, float defaultValue) {
  float value = defaultValue;
  int maxPriority = std::numeric_limits<int>::min();
  for (auto& c : go.components()) {
    if (!c->IsAlive()) continue;
    auto* e = dynamic_cast<ILayoutElement*>(c.get());
    if (!e || !e->LayoutActive()) continue;
    const float v = pick(*e);
    if (v < 0) continue;
    const int p = e->layoutPriority();
    if (p > maxPriority) {
      maxPriority = p;
      value = v;
    } else if (p == maxPriority && v > value) {
      value = v;
    }
  }
  return value;
}

bool IgnoresLayout(GameObject& go) {
  for (auto& c : go.components()) {
    auto* le = dynamic_cast<LayoutElement*>(c.get());
    if (le && le->IsAlive() && le->isActiveAndEnabled() && le->ignoreLayout) return true;
  }
  return false;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// ---- the passes ----

void CalcInput(GameObject& go, int axis) {
  for (auto& child : go.transform().children())
    if (child->IsAlive() && child->activeSelf()) CalcInput(*child, axis);
  for (auto& c : go.components()) {
    if (!c->IsAlive()) continue;
    if (auto* e = dynamic_cast<ILayoutElement*>(c.get()); e && e->LayoutActive()) {
      if (axis == 0) e->CalculateLayoutInputHorizontal();
      else e->CalculateLayoutInputVertical();
    }
  }
}

void SetLayout(GameObject& go, int axis) {
  // Fitters (self controllers) first, then the groups that place the children.
  for (auto& c : go.components()) {
    auto* f = dynamic_cast<ContentSizeFitter*>(c.get());
    if (f && f->IsAlive() && f->isActiveAndEnabled()) f->SetLayout(axis);
  }
  for (auto& c : go.components()) {
    auto* g = dynamic_cast<LayoutGroup*>(c.get());
    if (g && g->IsAlive() && g->isActiveAndEnabled()) {
      if (axis == 0) g->SetLayoutHorizontal();
      else g->SetLayoutVertical();
    }
  }
  for (auto& child : go.transform().children())
    if (child->IsAlive() && child->activeSelf()) SetLayout(*child, axis);
}

bool HasLayoutWork(GameObject& go) {
  for (auto& c : go.components())
    if (dynamic_cast<LayoutGroup*>(c.get()) || dynamic_cast<ContentSizeFitter*>(c.get())) return true;
  for (auto& child : go.transform().children())
    if (child->IsAlive() && child->activeSelf() && HasLayoutWork(*child)) return true;
  return false;
}

}  // namespace

float GetMinSize(RectTransform& rt, int axis) {
  if (!rt.gameObject()) return 0;
  return LayoutProperty(*rt.gameObject(), [axis](ILayoutElement& e) { return axis == 0 ? e.minWidth() : e.minHeight(); }, 0);
}

float GetPreferredSize(RectTransform& rt, int axis) {
  if (!rt.gameObject()) return 0;
  const float pref = LayoutProperty(
      *rt.gameObject(), [axis](ILayoutElement& e) { return axis == 0 ? e.preferredWidth() : e.preferredHeight(); }, 0);
  return std::max(GetMinSize(rt, axis), pref);
}

float GetFlexibleSize(RectTransform& rt, int axis) {
  if (!rt.gameObject()) return 0;
  return LayoutProperty(*rt.gameObject(), [axis](ILayoutElement& e) { return axis == 0 ? e.flexibleWidth() : e.flexibleHeight(); }, 0);
}

int LayoutControllerCount() { return gControllers; }

void RebuildLayout(RectTransform& root) {
  if (gControllers == 0) return;
  GameObject* go = root.gameObject();
  if (!go || !go->activeInHierarchy() || !HasLayoutWork(*go)) return;
  CalcInput(*go, 0);
  SetLayout(*go, 0);
  CalcInput(*go, 1);
  SetLayout(*go, 1);
}

// ---- LayoutElement ----

LayoutElement::LayoutElement() { SetFrameCallbacks(0); }

// ---- LayoutGroup ----

LayoutGroup::LayoutGroup() {
  SetFrameCallbacks(0);
  ++gControllers;
}
LayoutGroup::~LayoutGroup() { --gControllers; }

RectTransform* LayoutGroup::Rect() const { return gameObject() ? RectOf(*gameObject()) : nullptr; }

std::vector<RectTransform*> LayoutGroup::RectChildren() const {
  std::vector<RectTransform*> out;
  if (!gameObject()) return out;
  for (auto& child : gameObject()->transform().children()) {
    if (!child->IsAlive() || !child->activeSelf()) continue;
    auto* rt = RectOf(*child);
    if (rt && !IgnoresLayout(*child)) out.push_back(rt);
  }
  return out;
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
  totalMin_[axis] = totalMin;
  totalPreferred_[axis] = totalPreferred;
  totalFlexible_[axis] = totalFlexible;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
  const int a = static_cast<int>(childAlignment);
  return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  RectTransform* rt = Rect();
  const float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  const float available = rt ? At(rt->size(), axis) : 0;
  const float surplus = available - required;
  return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size, float scale) const {
  child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectEdge::Left : RectEdge::Top, pos, size);
  if (scale != 1) {
    // Keep the scaled child inside its slot.
    Vector2 a = child.anchoredPosition();
    At(a, axis) = axis == 0 ? pos + size * child.pivot().x * scale : -pos - size * (1 - child.pivot().y) * scale;
    child.SetAnchoredPosition(a);
  }
}

void LayoutGroup::SetChildAlongAxisKeepSize(RectTransform& child, int axis, float pos, float scale) const {
  const float size = At(child.sizeDelta(), axis);
  const Vector2 keepSize = child.sizeDelta();
  child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectEdge::Left : RectEdge::Top, pos, size);
  Vector2 a = child.anchoredPosition();
  At(a, axis) = axis == 0 ? pos + size * child.pivot().x * scale : -pos - size * (1 - child.pivot().y) * scale;
  child.SetAnchoredPosition(a);
  if (!(child.sizeDelta() == keepSize)) child.SetSizeDelta(keepSize);
}

// ---- horizontal and vertical groups ----

void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform& child, int axis, bool control, bool forceExpand,
                                                  float& min, float& pref, float& flex) const {
  if (!control) {
    min = At(child.sizeDelta(), axis);
    pref = min;
    flex = 0;
  } else {
    min = GetMinSize(child, axis);
    pref = GetPreferredSize(child, axis);
    flex = GetFlexibleSize(child, axis);
  }
  if (forceExpand) flex = std::max(flex, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  const float combinedPadding = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float totalMin = combinedPadding, totalPref = combinedPadding, totalFlex = 0;
  const bool alongOther = isVertical ^ (axis == 1);
  const auto children = RectChildren();
  for (RectTransform* child : children) {
    float min, pref, flex;
    ChildSizes(*child, axis, control, expand, min, pref, flex);
    if (useScale) {
      const float s = axis == 0 ? child->localScale().x : child->localScale().y;
      min *= s;
      pref *= s;
      flex *= s;
    }
    if (alongOther) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPref = std::max(pref + combinedPadding, totalPref);
      totalFlex = std::max(flex, totalFlex);
    } else {
      totalMin += min + spacing;
      totalPref += pref + spacing;
      totalFlex += flex;
    }
  }
  if (!alongOther && !children.empty()) {
    totalMin -= spacing;
    totalPref -= spacing;
  }
  totalPref = std::max(totalMin, totalPref);
  SetLayoutInputForAxis(totalMin, totalPref, totalFlex, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  RectTransform* rt = Rect();
  if (!rt) return;
  const float size = At(rt->size(), axis);
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  const float alignment = AlignmentOnAxis(axis);
  const bool alongOther = isVertical ^ (axis == 1);
  auto children = RectChildren();
  if (reverseArrangement) std::reverse(children.begin(), children.end());
  auto scaleOf = [&](RectTransform* c) { return useScale ? (axis == 0 ? c->localScale().x : c->localScale().y) : 1.0f; };

  if (alongOther) {
    const float inner = size - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    for (RectTransform* child : children) {
      float min, pref, flex;
      ChildSizes(*child, axis, control, expand, min, pref, flex);
      const float s = scaleOf(child);
      const float required = std::clamp(inner, min, flex > 0 ? size : std::max(min, pref));
      const float start = GetStartOffset(axis, required * s);
      if (control) {
        SetChildAlongAxis(*child, axis, start, required, s);
      } else {
        const float offsetInCell = (required - At(child->sizeDelta(), axis)) * alignment;
        SetChildAlongAxisKeepSize(*child, axis, start + offsetInCell, s);
      }
    }
    return;
  }

  float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
  float itemFlexMultiplier = 0;
  const float surplus = size - totalPreferred_[axis];
  if (surplus > 0) {
    if (totalFlexible_[axis] == 0)
      pos = GetStartOffset(axis, totalPreferred_[axis] - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical()));
    else if (totalFlexible_[axis] > 0)
      itemFlexMultiplier = surplus / totalFlexible_[axis];
  }
  float minMaxLerp = 0;
  if (totalMin_[axis] != totalPreferred_[axis])
    minMaxLerp = std::clamp((size - totalMin_[axis]) / (totalPreferred_[axis] - totalMin_[axis]), 0.0f, 1.0f);
  for (RectTransform* child : children) {
    float min, pref, flex;
    ChildSizes(*child, axis, control, expand, min, pref, flex);
    const float s = scaleOf(child);
    float childSize = Lerp(min, pref, minMaxLerp);
    childSize += flex * itemFlexMultiplier;
    if (control) {
      SetChildAlongAxis(*child, axis, pos, childSize, s);
    } else {
      const float offsetInCell = (childSize - At(child->sizeDelta(), axis)) * alignment;
      SetChildAlongAxisKeepSize(*child, axis, pos + offsetInCell, s);
    }
    pos += childSize * s + spacing;
  }
}

// ---- grid ----

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  const int count = static_cast<int>(RectChildren().size());
  int minColumns = 0, preferredColumns = 0;
  if (constraint == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = std::max(1, constraintCount);
  } else if (constraint == Constraint::FixedRowCount) {
    minColumns = preferredColumns = static_cast<int>(std::ceil(count / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
  } else {
    minColumns = 1;
    preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
  }
  const float h = static_cast<float>(padding.horizontal());
  SetLayoutInputForAxis(h + (cellSize.x + spacing.x) * minColumns - spacing.x,
                        h + (cellSize.x + spacing.x) * preferredColumns - spacing.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  const int count = static_cast<int>(RectChildren().size());
  int minRows = 0;
  if (constraint == Constraint::FixedColumnCount) {
    minRows = static_cast<int>(std::ceil(count / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
  } else if (constraint == Constraint::FixedRowCount) {
    minRows = std::max(1, constraintCount);
  } else {
    RectTransform* rt = Rect();
    const float width = rt ? rt->size().x : 0;
    const int cellCountX = std::max(
        1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
    minRows = static_cast<int>(std::ceil(count / static_cast<float>(cellCountX)));
  }
  const float minSpace = static_cast<float>(padding.vertical()) + (cellSize.y + spacing.y) * minRows - spacing.y;
  SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  RectTransform* rt = Rect();
  if (!rt) return;
  const auto children = RectChildren();
  const int count = static_cast<int>(children.size());
  if (axis == 0) {
    // The cells' size (and anchors: the upper-left corner) is set in the horizontal pass.
    for (RectTransform* c : children) {
      if (!(c->anchorMin() == Vector2{0, 1})) c->SetAnchorMin({0, 1});
      if (!(c->anchorMax() == Vector2{0, 1})) c->SetAnchorMax({0, 1});
      if (!(c->sizeDelta() == cellSize)) c->SetSizeDelta(cellSize);
    }
    return;
  }
  const float width = rt->size().x, height = rt->size().y;
  int cellCountX = 1, cellCountY = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cellCountX = std::max(1, constraintCount);
    cellCountY = count > cellCountX ? count / cellCountX + (count % cellCountX > 0 ? 1 : 0) : 1;
  } else if (constraint == Constraint::FixedRowCount) {
    cellCountY = std::max(1, constraintCount);
    cellCountX = count > cellCountY ? count / cellCountY + (count % cellCountY > 0 ? 1 : 0) : 1;
  } else {
    cellCountX = cellSize.x + spacing.x <= 0
                     ? std::numeric_limits<int>::max()
                     : std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) /
                                                               (cellSize.x + spacing.x))));
    cellCountY = cellSize.y + spacing.y <= 0
                     ? std::numeric_limits<int>::max()
                     : std::max(1, static_cast<int>(std::floor((height - padding.vertical() + spacing.y + 0.001f) /
                                                               (cellSize.y + spacing.y))));
  }
  const int cornerX = static_cast<int>(startCorner) % 2;
  const int cornerY = static_cast<int>(startCorner) / 2;
  int cellsPerMainAxis, actualX, actualY;
  if (startAxis == Axis::Horizontal) {
    cellsPerMainAxis = cellCountX;
    actualX = std::clamp(cellCountX, 1, std::max(1, count));
    actualY = std::clamp(cellCountY, 1, std::max(1, static_cast<int>(std::ceil(count / static_cast<float>(cellsPerMainAxis)))));
  } else {
    cellsPerMainAxis = cellCountY;
    actualY = std::clamp(cellCountY, 1, std::max(1, count));
    actualX = std::clamp(cellCountX, 1, std::max(1, static_cast<int>(std::ceil(count / static_cast<float>(cellsPerMainAxis)))));
  }
  const Vector2 required{actualX * cellSize.x + (actualX - 1) * spacing.x, actualY * cellSize.y + (actualY - 1) * spacing.y};
  const Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
  for (int i = 0; i < count; ++i) {
    int px, py;
    if (startAxis == Axis::Horizontal) {
      px = i % cellsPerMainAxis;
      py = i / cellsPerMainAxis;
    } else {
      px = i / cellsPerMainAxis;
      py = i % cellsPerMainAxis;
    }
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    SetChildAlongAxis(*children[static_cast<size_t>(i)], 0, start.x + (cellSize.x + spacing.x) * px, cellSize.x);
    SetChildAlongAxis(*children[static_cast<size_t>(i)], 1, start.y + (cellSize.y + spacing.y) * py, cellSize.y);
  }
}

// ---- ContentSizeFitter ----

ContentSizeFitter::ContentSizeFitter() {
  SetFrameCallbacks(0);
  ++gControllers;
}
ContentSizeFitter::~ContentSizeFitter() { --gControllers; }

void ContentSizeFitter::SetLayout(int axis) {
  const FitMode fit = axis == 0 ? horizontalFit : verticalFit;
  if (fit == FitMode::Unconstrained || !gameObject()) return;
  RectTransform* rt = RectOf(*gameObject());
  if (!rt) return;
  const float size = fit == FitMode::MinSize ? GetMinSize(*rt, axis) : GetPreferredSize(*rt, axis);
  if (std::fabs(At(rt->size(), axis) - size) > 1e-4f) rt->SetSizeWithCurrentAnchors(axis == 0 ? RectAxis::Horizontal : RectAxis::Vertical, size);
}

}  // namespace eng::ui
