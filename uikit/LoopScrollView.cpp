#include "uikit/LoopScrollView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace uikit {

using eng::Rect;
using eng::Vector2;
using eng::Vector3;
using eng::ui::RectTransform;

bool DynamicRect::Overlaps(const Rect& o) const {
  const Rect& r = mRect;
  if (!(r.width > 0 && r.height > 0 && o.width > 0 && o.height > 0)) return false;
  return r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height && o.y < r.y + r.height;
}

// ---------------------------------------------------------------------------------------------
// ListItemBase

ListItemBase::ListItemBase() { SetFrameCallbacks(0); }

void ListItemBase::OnDestroy() {
  OnUpdateDataHandler = nullptr;
  OnSelectHandler = nullptr;
}

void ListItemBase::SetDRect(std::optional<DynamicRect> rect) {
  drect_ = rect;
  if (eng::GameObject* go = gameObject(); go && go->IsAlive()) {
    const bool show = drect_.has_value();
    if (go->activeSelf() != show) go->SetActive(show);
  }
}

void ListItemBase::SetData(eng::Value data) {
  if (data.IsNone()) return;
  mData = std::move(data);
  if (OnUpdateDataHandler) {
    auto self = std::static_pointer_cast<ListItemBase>(shared_from_this());
    OnUpdateDataHandler(drect_ ? drect_->Index : -1, self);
  }
  OnRenderer();
}

// ---------------------------------------------------------------------------------------------
// LoopScrollView

LoopScrollView::LoopScrollView() { SetFrameCallbacks(0); }

std::string LoopScrollView::Where() const {
  return "LoopScrollView on '" + (gameObject() ? gameObject()->transform().GetPath() : std::string("?")) + "'";
}

void LoopScrollView::SetRowcolCount(int32_t n) {
  if (n < 1) throw std::invalid_argument("LoopScrollView.rowcolCount must be at least 1, got " + std::to_string(n));
  rowcolCount_ = n;
}

bool LoopScrollView::TakeReferences(bool log) {
  auto* self = gameObject() ? eng::ui::RectOf(*gameObject()) : nullptr;
  if (!self) {
    if (log) eng::Log::Error(Where() + ": the object has no RectTransform (no content); the list does nothing");
    return false;
  }
  content_ = std::static_pointer_cast<RectTransform>(self->shared_from_this());
  auto* parent = eng::ui::AsRect(self->parent());
  if (!parent) {
    if (log) eng::Log::Error(Where() + ": the content has no parent RectTransform (no viewport); the list does nothing");
    return false;
  }
  viewport_ = std::static_pointer_cast<RectTransform>(parent->shared_from_this());
  mMaskSize = parent->size();
  mMaskPos = parent->anchoredPosition();
  return true;
}

void LoopScrollView::Awake() {
  itemDataList.clear();
  itemList.clear();
  mDict_dRect.clear();
  if (TakeReferences(false)) {
    if (auto c = content_.lock()) initHeight = c->size().y;
    mRendererCount = ItemBudget();
  }
  Subscribe();
}

void LoopScrollView::Start() {
  if (content_.expired() || viewport_.expired()) TakeReferences(true);
  if (!(CellSize.x > 0 && CellSize.y > 0))
    eng::Log::Error(Where() + ": CellSize (" + std::to_string(CellSize.x) + ", " + std::to_string(CellSize.y) +
                    ") must be positive; the list does nothing");
  if (!scrollRect_) eng::Log::Error(Where() + ": no scrollRect; the list does not follow scrolling");
}

void LoopScrollView::SetScrollRect(std::shared_ptr<eng::ui::ScrollRect> s) {
  scrollRect_ = std::move(s);
  if (awoken()) Subscribe();
}

void LoopScrollView::Subscribe() {
  auto old = subscribed_.lock();
  if (old == scrollRect_) return;
  if (old) old->onValueChanged.RemoveListener(this);
  subscribed_ = scrollRect_;
  if (!scrollRect_) return;
  std::weak_ptr<LoopScrollView> weak = std::static_pointer_cast<LoopScrollView>(shared_from_this());
  scrollRect_->onValueChanged.AddListener(
      [weak](Vector2 p) {
        if (auto self = weak.lock(); self && self->IsAlive()) self->ScrollCallback(p);
      },
      this);
}

void LoopScrollView::OnDestroy() {
  if (auto s = subscribed_.lock()) s->onValueChanged.RemoveListener(this);
  subscribed_.reset();
  itemForRowAtIndexPath = nullptr;
}

int32_t LoopScrollView::ItemBudget() const {
  const bool vertical = axis != 0;
  const float length = vertical ? mMaskSize.y : mMaskSize.x;
  const float step = vertical ? CellSize.y + SpacingSize.y : CellSize.x + SpacingSize.x;
  if (!(step > 0) || !(length >= 0)) return 0;
  const double lines = std::ceil(static_cast<double>(length) / step) + 1;
  const double n = static_cast<double>(rowcolCount_) * lines;
  return n >= kMaxCount ? kMaxCount : static_cast<int32_t>(n);
}

void LoopScrollView::RebuildRects(int32_t count) {
  const int32_t L = rowcolCount_;
  const float W = CellSize.x, H = CellSize.y, BX = W + SpacingSize.x, BY = H + SpacingSize.y;
  mDict_dRect.resize(static_cast<size_t>(count));
  itemDataList.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const float q = static_cast<float>(i / L), r = static_cast<float>(i % L);
    mDict_dRect[static_cast<size_t>(i)] =
        axis != 0 ? DynamicRect(BX * r, -BY * q, W, H, i) : DynamicRect(BX * q, BY * r, W, H, i);
    itemDataList[static_cast<size_t>(i)] = i;
  }
}

void LoopScrollView::Place(ListItemBase& item, int32_t index) const {
  eng::GameObject* go = item.gameObject();
  RectTransform* rt = go ? eng::ui::RectOf(*go) : nullptr;
  if (!rt) return;
  const int32_t L = rowcolCount_;
  const float q = static_cast<float>(index / L), r = static_cast<float>(index % L);
  rt->SetAnchoredPosition3D({0, 0, 0});
  if (axis != 0) rt->SetAnchoredPosition({initPos.x + GetBlockSizeX() * r, initPos.y - GetBlockSizeY() * q});
  else rt->SetAnchoredPosition({initPos.x + GetBlockSizeX() * q, initPos.y + GetBlockSizeY() * r});
}

// _SetListRenderSize.
void LoopScrollView::SizeContent(int32_t count) {
  auto c = content_.lock();
  if (!c) return;
  const float lines = std::ceil(static_cast<float>(count) / static_cast<float>(rowcolCount_));
  auto vp = viewport_.lock();
  const Vector2 view = vp ? vp->size() : mMaskSize;
  if (axis != 0) {
    c->SetSizeWithCurrentAnchors(eng::ui::RectAxis::Vertical, lines * CellSize.y + (lines - 1) * SpacingSize.y);
    mRectMask = {mMaskPos.x, mMaskPos.y, view.x, view.y};
  } else {
    c->SetSizeWithCurrentAnchors(eng::ui::RectAxis::Horizontal, lines * CellSize.x + (lines - 1) * SpacingSize.x);
    mRectMask = {0, 0, view.x, view.y};
  }
}

void LoopScrollView::CreateItems(int32_t from) {
  if (!itemForRowAtIndexPath) return;
  auto parent = gameObjectPtr();
  for (int32_t i = from; i < mRendererCount; ++i) {
    auto item = itemForRowAtIndexPath(parent, i);
    if (!item || !item->IsAlive()) continue;
    itemList.push_back(item);
    item->SetDRect(mDict_dRect[static_cast<size_t>(i)]);
    Place(*item, i);
  }
}

static void CheckCount(const char* op, int32_t count) {
  if (count < 0) throw std::invalid_argument(std::string(op) + ": count must be 0 or more, got " + std::to_string(count));
  if (count > LoopScrollView::kMaxCount)
    throw std::invalid_argument(std::string(op) + ": count " + std::to_string(count) + " is more than the " +
                                std::to_string(LoopScrollView::kMaxCount) + " items a list takes");
}

void LoopScrollView::InitScrollView(int32_t count, const std::function<void()>& actionComplete) {
  CheckCount("LoopScrollView.InitScrollView", count);
  if (content_.expired() || viewport_.expired() || !(CellSize.x > 0 && CellSize.y > 0)) {
    eng::Log::Error(Where() + ": InitScrollView on a list without content, viewport or cell size; nothing done");
    return;
  }
  RebuildRects(count);
  mRendererCount = std::min(count, ItemBudget());
  CreateItems(0);
  SizeContent(count);
  if (actionComplete) actionComplete();
}

void LoopScrollView::FreshData(int32_t count) {
  CheckCount("LoopScrollView.FreshData", count);
  if (content_.expired() && !TakeReferences(true)) return;
  if (!(CellSize.x > 0 && CellSize.y > 0)) {
    eng::Log::Error(Where() + ": FreshData on a list without a cell size; nothing done");
    return;
  }
  RebuildRects(count);
  mRendererCount = std::min(count, ItemBudget());
  CreateItems(static_cast<int32_t>(itemList.size()));
  SizeContent(count);
  for (auto& item : itemList)
    if (item && item->IsAlive()) item->SetDRect(std::nullopt);
  ScrollCallback({0, 0});
}

template <class F>
void LoopScrollView::ForOverlapping(const Rect& mask, F&& fn) const {
  const int32_t count = static_cast<int32_t>(mDict_dRect.size());
  if (count == 0) return;
  const int32_t L = rowcolCount_;
  const int32_t lines = (count + L - 1) / L;
  const bool vertical = axis != 0;
  const float step = vertical ? GetBlockSizeY() : GetBlockSizeX();
  int32_t first = 0, last = lines - 1;
  if (step > 0) {
    // The lines whose span along the scroll direction can meet the mask; the exact test follows.
    double lo, hi;
    if (vertical) {  // line q spans [-step q, -step q + H]
      lo = (static_cast<double>(-mask.y) - mask.height) / step - 1;
      hi = (static_cast<double>(CellSize.y) - mask.y) / step + 1;
    } else {  // line q spans [step q, step q + W]
      lo = (static_cast<double>(mask.x) - CellSize.x) / step - 1;
      hi = (static_cast<double>(mask.x) + mask.width) / step + 1;
    }
    if (!(hi >= 0) || !(lo <= lines - 1)) return;  // also NaN
    first = static_cast<int32_t>(std::max(0.0, std::floor(lo)));
    last = static_cast<int32_t>(std::min<double>(lines - 1, std::ceil(hi)));
  }
  for (int32_t q = first; q <= last; ++q) {
    const int32_t end = std::min(count, (q + 1) * L);
    for (int32_t i = q * L; i < end; ++i) {
      const DynamicRect& r = mDict_dRect[static_cast<size_t>(i)];
      if (r.Overlaps(mask)) fn(r);
    }
  }
}

std::vector<DynamicRect> LoopScrollView::GetOverlapDraw() const {
  std::vector<DynamicRect> out;
  ForOverlapping(mRectMask, [&](const DynamicRect& r) { out.push_back(r); });
  return out;
}

void LoopScrollView::ScrollCallback(Vector2) {
  auto c = content_.lock();
  if (!c) return;
  const Vector2 P = c->anchoredPosition();
  if (axis == 0) mRectMask.x = -P.x;
  else mRectMask.y = -P.y - initHeight;

  // The visible cells form a run of indexes: remember which item shows each of them.
  int32_t lo = -1, hi = -1;
  ForOverlapping(mRectMask, [&](const DynamicRect& r) {
    if (lo < 0) lo = r.Index;
    hi = r.Index;
  });
  const size_t span = lo < 0 ? 0 : static_cast<size_t>(hi - lo + 1);
  shownScratch_.assign(span, nullptr);
  auto visible = [&](const DynamicRect& cell) {
    if (lo < 0 || cell.Index < lo || cell.Index > hi) return false;
    const auto i = static_cast<size_t>(cell.Index);
    return i < mDict_dRect.size() && mDict_dRect[i] == cell && cell.Overlaps(mRectMask);
  };
  for (auto& item : itemList) {
    if (!item || !item->IsAlive() || !item->DRect()) continue;
    const DynamicRect& cell = *item->DRect();
    if (!visible(cell)) {
      item->SetDRect(std::nullopt);
      continue;
    }
    ListItemBase*& slot = shownScratch_[static_cast<size_t>(cell.Index - lo)];
    if (!slot) slot = item.get();
  }

  size_t nextFree = 0;
  const int32_t dataCount = static_cast<int32_t>(itemDataList.size());
  ForOverlapping(mRectMask, [&](const DynamicRect& r) {
    if (shownScratch_[static_cast<size_t>(r.Index - lo)]) return;
    ListItemBase* free = nullptr;
    for (; nextFree < itemList.size(); ++nextFree) {
      ListItemBase* candidate = itemList[nextFree].get();
      if (candidate && candidate->IsAlive() && !candidate->DRect()) {
        free = candidate;
        ++nextFree;
        break;
      }
    }
    if (!free) throw std::runtime_error("Error");
    free->SetDRect(r);
    Place(*free, r.Index);
    shownScratch_[static_cast<size_t>(r.Index - lo)] = free;
    if (r.Index < dataCount) free->SetData(eng::Value(itemDataList[static_cast<size_t>(r.Index)]));
  });
}

void LoopScrollView::LocateRenderItemAtIndex(int32_t index, float delay) {
  const int32_t count = static_cast<int32_t>(itemDataList.size());
  if (index < 0 || index >= count) throw std::out_of_range("Locate Index Error " + std::to_string(index));
  auto c = content_.lock();
  if (!c) return;
  const int32_t a = std::max(0, std::min(index, count - mRendererCount + 2));
  const float line = static_cast<float>(a / rowcolCount_);
  // The located line is brought to the start of the viewport, as far as the content reaches.
  const Vector2 start = c->anchoredPosition();
  Vector2 target = start;
  auto vp = viewport_.lock();
  const Vector2 view = vp ? vp->size() : mMaskSize;
  const Vector2 size = c->size();
  if (axis != 0) target.y = std::clamp(GetBlockSizeY() * line, 0.0f, std::max(0.0f, size.y - view.y));
  else target.x = -std::clamp(GetBlockSizeX() * line, 0.0f, std::max(0.0f, size.x - view.x));
  if (scrollRect_) scrollRect_->StopMovement();
  if (locate_) StopCoroutine(locate_);  // a newer locate replaces a running one
  locating_ = true;
  locate_ = StartCoroutine(Locate(start, target, std::isfinite(delay) ? delay : 0));
}

eng::Routine LoopScrollView::Locate(Vector2 start, Vector2 target, float delay) {
  float elapsed = 0;
  for (;;) {
    co_await eng::WaitForEndOfFrame{};
    auto c = content_.lock();
    if (!c) break;
    elapsed += static_cast<float>(eng::Time::deltaTime());
    if (elapsed < delay) {
      const float t = elapsed / delay;
      c->SetAnchoredPosition({start.x + (target.x - start.x) * t, start.y + (target.y - start.y) * t});
      ScrollCallback();
    } else {
      c->SetAnchoredPosition(target);
      ScrollCallback();
      break;
    }
  }
  locating_ = false;
  locate_ = {};
}

}  // namespace uikit
