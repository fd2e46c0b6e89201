// LoopScrollView: a long list or grid of equally sized cells inside a scroll view that creates only
// as many item objects as fit in the viewport plus one line, and re-binds them to the indexes that
// come into view as the user scrolls. ListItemBase is the component of one item; the scripts create
// the items through `itemForRowAtIndexPath` and fill them when they are created and re-bound.
//
// Geometry (W x H the cell, SX, SY the spacing, L = rowcolCount, index i in line q = i / L at
// place r = i % L):
//   cell rectangles, in list coordinates (y up):  vertical    x = (W+SX) r, y = -(H+SY) q
//                                                 horizontal  x = (W+SX) q, y = (H+SY) r
//   item placement (anchored position):           vertical    (initPos.x + (W+SX) r, initPos.y - (H+SY) q)
//                                                 horizontal  (initPos.x + (W+SX) q, initPos.y + (H+SY) r)
//   the viewport in the same coordinates, from the content's anchored position P:
//                                                 vertical    (viewport x, -P.y - initHeight, viewport size)
//                                                 horizontal  (-P.x, 0, viewport size)
// In a horizontal grid, the lines go upwards both as rectangles and as items, so every line
// scrolls into view (with the rectangles' lines going down while the items go up, only line 0
// ever showed).
//
// Scene setup that makes these line up (samples/ and tests/uikit use it):
//   vertical:   the content anchored and pivoted at the viewport's top (P.y = 0 at the top, growing
//               as the list scrolls up), its height at creation = viewport height - H (initHeight);
//               items anchored at the content's top-left with their pivot at their bottom-left and
//               initPos = (0, -H).
//   horizontal: the content anchored and pivoted at the viewport's left, as high as the viewport;
//               items anchored at the content's bottom-left, pivot bottom-left, initPos = (0, 0).
//
// The visible cells are found from the geometry (the lines that meet the viewport), so a frame of
// scrolling costs the same for 100 items as for 100,000.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/value.h"

namespace eng::ui {
class RectTransform;
class ScrollRect;
}  // namespace eng::ui

namespace uikit {

// One cell: its rectangle in list coordinates and its data index.
struct DynamicRect {
  eng::Rect mRect{};
  int32_t Index = 0;

  DynamicRect() = default;
  DynamicRect(float x, float y, float width, float height, int32_t index) : mRect{x, y, width, height}, Index(index) {}

  // Overlap with positive area: rectangles that only touch along an edge do not overlap.
  bool Overlaps(const eng::Rect& other) const;
  bool Overlaps(const DynamicRect& other) const { return Overlaps(other.mRect); }
  friend bool operator==(const DynamicRect&, const DynamicRect&) = default;
};

class ListItemBase : public eng::Behaviour {
 public:
  using UpdateDataHandler = std::function<void(int32_t index, std::shared_ptr<ListItemBase> item)>;
  using SelectHandler = std::function<void(std::shared_ptr<ListItemBase> item)>;

  ListItemBase();
  std::string_view TypeName() const override { return "ListItemBase"; }
  void OnDestroy() override;

  // The cell the item shows, or none (a free item). Setting a cell shows the item's object, none
  // hides it.
  const std::optional<DynamicRect>& DRect() const { return drect_; }
  void SetDRect(std::optional<DynamicRect> rect);

  // The bound data (none at first).
  eng::Value mData;
  // Called with (DRect's index, this item) whenever data is bound.
  UpdateDataHandler OnUpdateDataHandler;
  // Kept for the scripts; the list never calls it.
  SelectHandler OnSelectHandler;

  // Ignores none; stores the data, calls OnUpdateDataHandler, then OnRenderer().
  void SetData(eng::Value data);
  const eng::Value& GetData() const { return mData; }
  // The data as T: an engine object type (null when there is no data) or a number or text type
  // (none when there is no data). Throws std::invalid_argument when the data is not a T.
  template <class T>
  auto GetData() const;

  // Called after each binding; does nothing here.
  virtual void OnRenderer() {}

 private:
  std::optional<DynamicRect> drect_;
};

class LoopScrollView : public eng::Behaviour {
 public:
  using ItemFactory = std::function<std::shared_ptr<ListItemBase>(std::shared_ptr<eng::GameObject> parent, int32_t index)>;
  // The most data indexes a list takes.
  static constexpr int32_t kMaxCount = 1'000'000;

  LoopScrollView();
  std::string_view TypeName() const override { return "LoopScrollView"; }
  void Awake() override;
  // Before the first frame: what is still missing (content, viewport, scroll view) is logged.
  void Start() override;
  void OnDestroy() override;

  // Settings (set on the scene object; read and written by the scripts).
  eng::Vector2 CellSize{100, 100};
  eng::Vector2 SpacingSize{0, 0};
  int32_t axis = 1;  // 0 horizontal, 1 vertical
  int32_t rowcolCount() const { return rowcolCount_; }
  // Throws std::invalid_argument below 1.
  void SetRowcolCount(int32_t n);
  eng::Vector2 initPos{0.5f, 0.5f};
  const std::shared_ptr<eng::ui::ScrollRect>& scrollRect() const { return scrollRect_; }
  // The scroll view whose position changes run the scroll step (subscribed at once once awake).
  void SetScrollRect(std::shared_ptr<eng::ui::ScrollRect> s);
  ItemFactory itemForRowAtIndexPath;

  // State.
  std::vector<int32_t> itemDataList;
  std::vector<std::shared_ptr<ListItemBase>> itemList;
  std::vector<DynamicRect> mDict_dRect;  // index -> its cell, for every index below the count
  eng::Rect mRectMask{};
  int32_t mRendererCount = 0;
  eng::Vector2 mMaskSize{};
  eng::Vector2 mMaskPos{};
  float initHeight = 0;

  // The first fill. Throws std::invalid_argument for a count below 0 or above kMaxCount.
  void InitScrollView(int32_t count, const std::function<void()>& actionComplete = {});
  // Every later change of the count: creates missing items up to the budget, re-binds the visible ones.
  void FreshData(int32_t count);
  // Scrolls the content towards the cell of `index` in `delay` seconds (ended at the end of the
  // frame when delay is 0). Throws std::out_of_range "Locate Index Error <index>" outside the data.
  void LocateRenderItemAtIndex(int32_t index, float delay);
  // The cells that overlap the viewport now, by index.
  std::vector<DynamicRect> GetOverlapDraw() const;
  const std::vector<std::shared_ptr<ListItemBase>>& GetItemList() const { return itemList; }
  float GetBlockSizeX() const { return CellSize.x + SpacingSize.x; }
  float GetBlockSizeY() const { return CellSize.y + SpacingSize.y; }

  // The scroll step (the scroll view's position-changed event runs it): hides the items whose cells
  // left the viewport and binds free items to the cells that came in. Throws std::runtime_error
  // "Error" when no item is free for a cell.
  void ScrollCallback(eng::Vector2 position = {});

  // The item budget for the viewport: L x (ceil(viewport length / (cell + spacing)) + 1).
  int32_t ItemBudget() const;
  bool locating() const { return locating_; }
  std::shared_ptr<eng::ui::RectTransform> content() const { return content_.lock(); }

 private:
  bool TakeReferences(bool log);
  void Subscribe();
  void RebuildRects(int32_t count);
  void Place(ListItemBase& item, int32_t index) const;
  void SizeContent(int32_t count);
  void CreateItems(int32_t from);
  // Calls fn(rect) for every cell overlapping `mask`, by index.
  template <class F>
  void ForOverlapping(const eng::Rect& mask, F&& fn) const;
  std::string Where() const;
  eng::Routine Locate(eng::Vector2 start, eng::Vector2 target, float delay);

  int32_t rowcolCount_ = 1;
  std::shared_ptr<eng::ui::ScrollRect> scrollRect_;
  std::weak_ptr<eng::ui::RectTransform> content_, viewport_;
  std::weak_ptr<eng::ui::ScrollRect> subscribed_;
  eng::RoutineHandle locate_{};
  bool locating_ = false;
  std::vector<ListItemBase*> shownScratch_;  // per scroll step: the item showing each visible cell
};

template <class T>
auto ListItemBase::GetData() const {
  if constexpr (std::is_base_of_v<eng::Object, T>) {
    if (mData.IsNone()) return std::shared_ptr<T>();
    auto o = std::dynamic_pointer_cast<T>(mData.AsObject());
    if (!o) throw std::invalid_argument("ListItemBase.GetData: the data is " + mData.ToString() + ", not the type asked for");
    return o;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (mData.IsNone()) return std::optional<std::string>();
    if (mData.type() != eng::Value::Type::Text) throw std::invalid_argument("ListItemBase.GetData: the data is " + mData.ToString() + ", not a text");
    return std::optional<std::string>(mData.AsText());
  } else {
    static_assert(std::is_arithmetic_v<T>, "GetData<T>: an engine object type, a number type or std::string");
    if (mData.IsNone()) return std::optional<T>();
    if (!mData.IsNumber()) throw std::invalid_argument("ListItemBase.GetData: the data is " + mData.ToString() + ", not a number");
    if constexpr (std::is_floating_point_v<T>) return std::optional<T>(static_cast<T>(mData.AsDouble()));
    else return std::optional<T>(static_cast<T>(mData.AsInt()));
  }
}

}  // namespace uikit
