// The toolkit's test world: the UI fixture (a frame loop, a 1080x1920 screen, a canvas, taps and
// drags) with the toolkit's components registered, and builders for the scroll views the toolkit's
// components sit in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "tests/engine_ui/ui_fixture.h"
#include "uikit/LoopScrollView.h"
#include "uikit/RegisterUIKit.h"

namespace uikittest {

using eng::Vector2;
using eng::ui::RectOf;

class UIKitTest : public uitest::UITest {
 protected:
  UIKitTest() { uikit::RegisterUIKitComponents(); }

  // A scroll view of `view` canvas units at the canvas centre (masked), with a content child.
  struct Scroller {
    std::shared_ptr<eng::GameObject> view, content;
    std::shared_ptr<eng::ui::ScrollRect> scroll;
  };
  Scroller MakeScroller(Vector2 view, bool vertical) {
    if (!canvas) canvas = MakeCanvas();
    Scroller s;
    s.view = eng::ui::CreateUIObject("ScrollView", &canvas->transform());
    RectOf(*s.view)->SetSizeDelta(view);
    s.view->AddComponent<eng::ui::Image>()->SetColor({0.1f, 0.1f, 0.12f, 1});
    s.view->AddComponent<eng::ui::RectMask2D>();
    s.scroll = s.view->AddComponent<eng::ui::ScrollRect>();
    s.scroll->horizontal = !vertical;
    s.scroll->vertical = vertical;
    s.content = eng::ui::CreateUIObject("Content", &s.view->transform());
    s.scroll->SetContent(std::static_pointer_cast<eng::ui::RectTransform>(RectOf(*s.content)->shared_from_this()));
    return s;
  }

  // A list set up the way the toolkit's geometry expects (uikit/LoopScrollView.h): vertical lists
  // keep the content at the viewport's top, (viewport height - cell height) high at creation;
  // horizontal ones at its left, as high as the viewport. The factory makes a coloured cell with a
  // ListItemBase and counts the items it made.
  std::shared_ptr<uikit::LoopScrollView> MakeList(Vector2 view, Vector2 cell, Vector2 spacing, int lines, bool vertical,
                                                  Scroller* out = nullptr) {
    Scroller s = MakeScroller(view, vertical);
    auto* rt = RectOf(*s.content);
    if (vertical) {
      rt->SetAnchorMin({0, 1});
      rt->SetAnchorMax({1, 1});
      rt->SetPivot({0, 1});
      rt->SetSizeDelta({0, view.y - cell.y});
    } else {
      rt->SetAnchorMin({0, 0});
      rt->SetAnchorMax({0, 1});
      rt->SetPivot({0, 0});
      rt->SetSizeDelta({view.x, 0});
    }
    rt->SetAnchoredPosition({0, 0});
    auto list = std::make_shared<uikit::LoopScrollView>();
    list->CellSize = cell;
    list->SpacingSize = spacing;
    list->axis = vertical ? 1 : 0;
    list->SetRowcolCount(lines);
    list->initPos = vertical ? Vector2{0, -cell.y} : Vector2{0, 0};
    list->SetScrollRect(s.scroll);
    list->itemForRowAtIndexPath = [this, cell, vertical](std::shared_ptr<eng::GameObject> parent, int32_t index) {
      auto go = eng::ui::CreateUIObject("Item" + std::to_string(index), &parent->transform());
      auto* r = RectOf(*go);
      r->SetAnchorMin({0, vertical ? 1.0f : 0.0f});
      r->SetAnchorMax({0, vertical ? 1.0f : 0.0f});
      r->SetPivot({0, 0});
      r->SetSizeDelta(cell);
      go->AddComponent<eng::ui::Image>()->SetColor({0.3f + 0.07f * static_cast<float>(index % 10), 0.5f, 0.8f, 1});
      ++made;
      return go->AddComponent<uikit::ListItemBase>();
    };
    s.content->Attach(list);
    if (out) *out = s;
    return list;
  }

  // The indexes the items show, in item order (-1 for a free item).
  static std::vector<int> Shown(const uikit::LoopScrollView& list) {
    std::vector<int> out;
    for (auto& item : list.itemList) out.push_back(item->DRect() ? item->DRect()->Index : -1);
    return out;
  }
  static std::vector<int> Overlapping(const uikit::LoopScrollView& list) {
    std::vector<int> out;
    for (auto& r : list.GetOverlapDraw()) out.push_back(r.Index);
    return out;
  }

  std::shared_ptr<eng::GameObject> canvas;
  int made = 0;
};

}  // namespace uikittest
