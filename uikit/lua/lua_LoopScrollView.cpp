// The recycling list for scripts:
//   local list = content:GetComponent("LoopScrollView")
//   list.itemForRowAtIndexPath = function(parent, index) ... return item end   -- a ListItemBase
//   list:InitScrollView(10000, function() end)
//   item.OnUpdateDataHandler = function(index, item) ... end
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/ui/scroll_rect.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "uikit/LoopScrollView.h"
#include "uikit/RegisterUIKit.h"
#include "uikit/lua/UIKitBindings.h"

namespace shell_lua {

using uikit::DynamicRect;
using uikit::ListItemBase;
using uikit::LoopScrollView;

void OpenLoopScrollView(lua::Binder& binder) {
  uikit::RegisterUIKitComponents();

  binder.Class<DynamicRect>("DynamicRect")
      .Constructors<[] { return DynamicRect(); },
                    [](float x, float y, float w, float h, int32_t index) { return DynamicRect(x, y, w, h, index); }>()
      .Property<&DynamicRect::mRect>("mRect")
      .Property<&DynamicRect::Index>("Index")
      .Overloads<[](DynamicRect& r, const DynamicRect& o) { return r.Overlaps(o); },
                 [](DynamicRect& r, eng::Rect o) { return r.Overlaps(o); }>("Overlaps");

  binder.Class<ListItemBase>("ListItemBase")
      .Base<eng::Behaviour>()
      .Property<[](ListItemBase& i) { return i.DRect(); },
                [](ListItemBase& i, std::optional<DynamicRect> r) { i.SetDRect(r); }>("DRect")
      .Property<&ListItemBase::mData>("mData")
      .Property<&ListItemBase::OnUpdateDataHandler>("OnUpdateDataHandler")
      .Property<&ListItemBase::OnSelectHandler>("OnSelectHandler")
      .Method<[](ListItemBase& i, eng::Value data) { i.SetData(std::move(data)); }>("SetData")
      .Method<[](ListItemBase& i) { return i.GetData(); }>("GetData")
      .Method<[](ListItemBase& i) { i.OnRenderer(); }>("OnRenderer");
  lua::RegisterComponentType("ListItemBase", [] { return std::make_shared<ListItemBase>(); });

  binder.Class<LoopScrollView>("LoopScrollView")
      .Base<eng::Behaviour>()
      .Property<&LoopScrollView::CellSize>("CellSize")
      .Property<&LoopScrollView::SpacingSize>("SpacingSize")
      .Property<[](LoopScrollView& l) { return l.axis; },
                [](LoopScrollView& l, int32_t a) {
                  if (a != 0 && a != 1) throw std::invalid_argument("axis must be 0 (horizontal) or 1 (vertical), got " + std::to_string(a));
                  l.axis = a;
                }>("axis")
      .Property<&LoopScrollView::rowcolCount, &LoopScrollView::SetRowcolCount>("rowcolCount")
      .Property<&LoopScrollView::initPos>("initPos")
      .Property<[](LoopScrollView& l) { return l.scrollRect(); },
                [](LoopScrollView& l, std::shared_ptr<eng::ui::ScrollRect> s) { l.SetScrollRect(std::move(s)); }>("scrollRect")
      .Property<&LoopScrollView::itemForRowAtIndexPath>("itemForRowAtIndexPath")
      .ReadOnly<[](const LoopScrollView& l) { return l.itemDataList; }>("itemDataList")
      .ReadOnly<[](const LoopScrollView& l) { return l.itemList; }>("itemList")
      .ReadOnly<[](const LoopScrollView& l) { return l.mDict_dRect; }>("mDict_dRect")
      .ReadOnly<[](const LoopScrollView& l) { return l.mRectMask; }>("mRectMask")
      .ReadOnly<[](const LoopScrollView& l) { return l.mRendererCount; }>("mRendererCount")
      .ReadOnly<[](const LoopScrollView& l) { return l.mMaskSize; }>("mMaskSize")
      .ReadOnly<[](const LoopScrollView& l) { return l.mMaskPos; }>("mMaskPos")
      .ReadOnly<[](const LoopScrollView& l) { return l.initHeight; }>("initHeight")
      .Method<[](LoopScrollView& l, int32_t count, std::optional<std::function<void()>> done) {
        l.InitScrollView(count, done.value_or(nullptr));
      }>("InitScrollView")
      .Method<&LoopScrollView::FreshData>("FreshData")
      .Method<[](LoopScrollView& l, int32_t index, std::optional<float> delay) {
        l.LocateRenderItemAtIndex(index, delay.value_or(0));
      }>("LocateRenderItemAtIndex")
      .Method<&LoopScrollView::GetOverlapDraw>("GetOverlapDraw")
      .Method<[](LoopScrollView& l) { return l.GetItemList(); }>("GetItemList")
      .Method<&LoopScrollView::GetBlockSizeX>("GetBlockSizeX")
      .Method<&LoopScrollView::GetBlockSizeY>("GetBlockSizeY")
      .Method<[](LoopScrollView& l, std::optional<eng::Vector2> p) { l.ScrollCallback(p.value_or(eng::Vector2{})); }>("ScrollCallback");
  lua::RegisterComponentType("LoopScrollView", [] { return std::make_shared<LoopScrollView>(); });
}

}  // namespace shell_lua
