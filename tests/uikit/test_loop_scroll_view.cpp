// LoopScrollView and ListItemBase: the item budget, the visible window as the list scrolls (frame
// by frame, through the scroll view's own change event), re-binding, grids, growing and shrinking
// data, locating an index, and the bad input a template or a script can give.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/ui/rect_transform.h"
#include "tests/uikit/uikit_fixture.h"
#include "uikit/LoopScrollView.h"

namespace {

using eng::Vector2;
using uikit::DynamicRect;
using uikit::ListItemBase;
using uikit::LoopScrollView;
using uikittest::UIKitTest;

class LoopList : public UIKitTest {
 protected:
  // 100 rows of 200 x 100 with 10 between them in a viewport three rows high (330).
  std::shared_ptr<LoopScrollView> Rows(int count, Scroller* s = nullptr) {
    auto list = MakeList({400, 330}, {200, 100}, {0, 10}, 1, true, s);
    list->InitScrollView(count);
    return list;
  }
  void ScrollTo(LoopScrollView& list, float y) {
    list.content()->SetAnchoredPosition({0, y});
    Step();  // the scroll view sees the move and raises its change event
  }
};

TEST(DynamicRectTest, OnlyAPositiveAreaOverlaps) {
  const DynamicRect r(0, 0, 10, 10, 3);
  struct Case {
    eng::Rect other;
    bool overlaps;
  };
  const Case cases[] = {
      {{5, 5, 10, 10}, true},  {{10, 0, 5, 5}, false},  // touching the right edge
      {{0, 10, 5, 5}, false},  {{-5, -5, 5, 5}, false},  // a corner
      {{2, 2, 1, 1}, true},    {{2, 2, 0, 5}, false},    // no width
      {{-1, 9.5f, 20, 1}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(r.Overlaps(c.other), c.overlaps) << c.other.x << "," << c.other.y << " " << c.other.width << "x" << c.other.height;
  EXPECT_TRUE(r.Overlaps(DynamicRect(9, 9, 2, 2, 0)));
}

TEST_F(LoopList, ThreeRowsOfViewportUseFourItemsWhateverTheCount) {
  auto list = Rows(100);
  EXPECT_EQ(list->mRendererCount, 4);
  EXPECT_EQ(list->itemList.size(), 4u);
  EXPECT_EQ(made, 4);
  EXPECT_FLOAT_EQ(list->GetBlockSizeY(), 110);
  EXPECT_FLOAT_EQ(list->initHeight, 230);
  // The content is as long as the rows: 100 x 100 + 99 x 10.
  EXPECT_FLOAT_EQ(list->content()->size().y, 10990);
  EXPECT_EQ(list->mDict_dRect.size(), 100u);
  EXPECT_EQ(list->mDict_dRect[7], DynamicRect(0, -770, 200, 100, 7));
  // Never more items than data.
  auto shortList = MakeList({400, 330}, {200, 100}, {0, 10}, 1, true);
  shortList->InitScrollView(2);
  EXPECT_EQ(shortList->itemList.size(), 2u);
}

TEST_F(LoopList, ScrollingFrameByFrameRebindsTheItemThatLeft) {
  auto list = Rows(100);
  std::vector<std::pair<int, int>> bound;  // (index, item number)
  for (size_t i = 0; i < list->itemList.size(); ++i)
    list->itemList[i]->OnUpdateDataHandler = [&bound, i](int32_t index, std::shared_ptr<ListItemBase> item) {
      bound.emplace_back(index, static_cast<int>(i));
      EXPECT_EQ(item->GetData().AsInt(), index);
    };
  Step();
  // Rows 0..2 show; row 3 only touches the viewport's bottom edge, so its item is free.
  EXPECT_EQ(Overlapping(*list), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Shown(*list), (std::vector<int>{0, 1, 2, -1}));
  EXPECT_TRUE(bound.empty()) << "the factory filled the first items; nothing is bound again";
  EXPECT_FALSE(list->itemList[3]->gameObject()->activeSelf());

  // One row down: row 0 leaves and its item comes back as row 3, through SetData.
  ScrollTo(*list, 110);
  EXPECT_EQ(Overlapping(*list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Shown(*list), (std::vector<int>{3, 1, 2, -1}));
  EXPECT_EQ(bound, (std::vector<std::pair<int, int>>{{3, 0}}));
  EXPECT_FLOAT_EQ(eng::ui::RectOf(*list->itemList[0]->gameObject())->anchoredPosition().y, -100 - 330);

  // Half a row further: four rows meet the viewport, the free item takes row 4.
  bound.clear();
  ScrollTo(*list, 165);
  EXPECT_EQ(Overlapping(*list), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(bound, (std::vector<std::pair<int, int>>{{4, 3}}));
  // Far down and back to the top.
  ScrollTo(*list, 110 * 90);
  EXPECT_EQ(Overlapping(*list), (std::vector<int>{90, 91, 92}));
  ScrollTo(*list, 0);
  EXPECT_EQ(Overlapping(*list), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list->itemList.size(), 4u);  // items only ever get re-bound
}

TEST_F(LoopList, AGridOfThreeLinesAndTenCellsHasFourLines) {
  auto list = MakeList({660, 330}, {200, 100}, {20, 10}, 3, true);
  list->InitScrollView(10);
  EXPECT_FLOAT_EQ(list->content()->size().y, 4 * 100 + 3 * 10);
  EXPECT_EQ(list->mRendererCount, 10);  // 3 x (3 + 1) = 12 but only 10 cells
  EXPECT_EQ(list->mDict_dRect[5], DynamicRect(440, -110, 200, 100, 5));
  Step();
  EXPECT_EQ(Overlapping(*list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  auto* item4 = eng::ui::RectOf(*list->itemList[4]->gameObject());
  EXPECT_EQ(item4->anchoredPosition(), (Vector2{220, -100 - 110}));
}

// The lines of a horizontal grid go up as the items do, so every line scrolls into view.
TEST_F(LoopList, HorizontalGridsShowEveryLine) {
  auto list = MakeList({660, 230}, {200, 100}, {10, 30}, 2, false);
  list->InitScrollView(20);
  EXPECT_EQ(list->mRendererCount, 2 * (4 + 1));
  EXPECT_FLOAT_EQ(list->content()->size().x, 10 * 200 + 9 * 10);
  Step();
  EXPECT_EQ(Overlapping(*list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  auto* item = eng::ui::RectOf(*list->itemList[1]->gameObject());  // index 1: column 0, line 1
  EXPECT_EQ(item->anchoredPosition(), (Vector2{0, 130}));
  list->content()->SetAnchoredPosition({-420, 0});  // two columns to the left
  Step();
  EXPECT_EQ(Overlapping(*list), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(item->anchoredPosition(), (Vector2{840, 130})) << "index 1 left; its item shows index 9";
}

TEST_F(LoopList, FreshDataShrinksAndGrows) {
  auto list = Rows(100);
  Step();
  ScrollTo(*list, 110 * 3);
  // Fewer: the items stay, only visible indexes below the count are bound.
  std::vector<int> bound;
  for (auto& item : list->itemList)
    item->OnUpdateDataHandler = [&bound](int32_t index, std::shared_ptr<ListItemBase>) { bound.push_back(index); };
  list->content()->SetAnchoredPosition({0, 0});
  list->FreshData(2);
  EXPECT_EQ(list->itemList.size(), 4u);
  EXPECT_EQ(bound, (std::vector<int>{0, 1}));
  EXPECT_EQ(Shown(*list), (std::vector<int>{0, 1, -1, -1}));
  EXPECT_FLOAT_EQ(list->content()->size().y, 210);
  EXPECT_EQ(list->itemDataList, (std::vector<int32_t>{0, 1}));
  // More, in a taller viewport: the missing items are made up to the new budget.
  eng::ui::RectOf(*list->content()->parent()->gameObject())->SetSizeDelta({400, 550});
  list->mMaskSize = {400, 550};
  list->FreshData(50);
  EXPECT_EQ(list->mRendererCount, 6);
  EXPECT_EQ(list->itemList.size(), 6u);
}

TEST_F(LoopList, FreshDataWithoutInitMakesItemsFromZero) {
  auto list = MakeList({400, 330}, {200, 100}, {0, 10}, 1, true);
  list->FreshData(30);
  EXPECT_EQ(made, 4);
  EXPECT_EQ(Shown(*list), (std::vector<int>{0, 1, 2, -1}));
  EXPECT_EQ(list->itemList[0]->GetData().AsInt(), 0);
  EXPECT_EQ(list->itemList[2]->GetData().AsInt(), 2);
}

TEST_F(LoopList, LocateJumpsAtTheEndOfTheFrameOrGlides) {
  auto list = Rows(100);
  Step();
  list->LocateRenderItemAtIndex(20, 0);
  EXPECT_FLOAT_EQ(list->content()->anchoredPosition().y, 0);  // not before the end of the frame
  Step();
  EXPECT_FLOAT_EQ(list->content()->anchoredPosition().y, 2200);
  EXPECT_EQ(Overlapping(*list).front(), 20);
  EXPECT_FALSE(list->locating());

  // A glide of 0.095 s at 1/60 s a frame: linear, exact once the time is up (the sixth frame).
  list->LocateRenderItemAtIndex(10, 0.095f);
  std::vector<float> ys;
  for (int i = 0; i < 7; ++i) {
    Step();
    ys.push_back(list->content()->anchoredPosition().y);
  }
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(ys[static_cast<size_t>(i)], 2200 - 1100 * ((i + 1) / 60.0f / 0.095f), 0.5f) << i;
  EXPECT_FLOAT_EQ(ys[5], 1100);
  EXPECT_FLOAT_EQ(ys[6], 1100);
  EXPECT_EQ(Overlapping(*list).front(), 10);
  // Near the end the list stops where its last row is at the bottom.
  list->LocateRenderItemAtIndex(99, 0);
  Step();
  EXPECT_FLOAT_EQ(list->content()->anchoredPosition().y, 10990 - 330);
  // A newer locate replaces a running one.
  list->LocateRenderItemAtIndex(50, 1);
  Step(3);
  list->LocateRenderItemAtIndex(0, 0);
  Step(90);
  EXPECT_FLOAT_EQ(list->content()->anchoredPosition().y, 0);
}

TEST_F(LoopList, LocateOutsideTheDataIsAnError) {
  auto list = Rows(10);
  for (int bad : {-1, 10, 1000}) {
    try {
      list->LocateRenderItemAtIndex(bad, 0);
      ADD_FAILURE() << bad;
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(std::string(e.what()), "Locate Index Error " + std::to_string(bad));
    }
  }
}

TEST_F(LoopList, AFactoryThatGivesNothingLeavesTheIndexWithoutAnItem) {
  auto list = MakeList({400, 330}, {200, 100}, {0, 10}, 1, true);
  auto make = list->itemForRowAtIndexPath;
  list->itemForRowAtIndexPath = [make](std::shared_ptr<eng::GameObject> parent, int32_t index) {
    return index == 1 ? nullptr : make(parent, index);
  };
  list->InitScrollView(100);
  EXPECT_EQ(list->itemList.size(), 3u);
  Step();  // rows 0..2 visible with three items: row 1 takes the one row 3 had
  EXPECT_EQ(Shown(*list), (std::vector<int>{0, 2, 1}));
}

TEST_F(LoopList, NoFreeItemIsTheErrorError) {
  auto list = Rows(100);
  Step();
  list->itemList.resize(2);  // fewer items than visible rows
  list->content()->SetAnchoredPosition({0, 220});
  try {
    list->ScrollCallback();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Error");
  }
}

TEST_F(LoopList, CountsAndLinesFromScriptsAreChecked) {
  auto list = MakeList({400, 330}, {200, 100}, {0, 10}, 1, true);
  EXPECT_THROW(list->InitScrollView(-1), std::invalid_argument);
  EXPECT_THROW(list->FreshData(LoopScrollView::kMaxCount + 1), std::invalid_argument);
  EXPECT_THROW(list->SetRowcolCount(0), std::invalid_argument);
  EXPECT_TRUE(list->itemList.empty());
  list->InitScrollView(0);
  EXPECT_TRUE(list->itemList.empty());
  EXPECT_TRUE(list->GetOverlapDraw().empty());
}

// The cost of a frame follows the visible items: a list of 100,000 makes its budget and finds its
// window from the geometry.
TEST_F(LoopList, AHundredThousandItemsMakeOnlyTheBudget) {
  auto list = Rows(100000);
  EXPECT_EQ(made, 4);
  ScrollTo(*list, 110.0f * 77777);
  EXPECT_EQ(Overlapping(*list), (std::vector<int>{77777, 77778, 77779}));
  EXPECT_EQ(made, 4);
}

TEST_F(LoopList, TemplatesWithMissingPartsAreNamedInTheLog) {
  canvas = MakeCanvas();
  // No scroll view and no parent rectangle: the list does nothing, the log says where.
  auto go = Build(R"({"objects": [{"name": "Lonely", "transform": {"type": "RectTransform"},
      "components": [{"type": "LoopScrollView", "fields": {"CellSize": [100, 50], "rowcolCount": 0}}]}]})");
  Step();
  EXPECT_TRUE(log.Contains("LoopScrollView on 'Lonely(Clone)'")) << testing::PrintToString(log.texts());
  EXPECT_TRUE(log.Contains("no scrollRect"));
  EXPECT_TRUE(log.Contains("rowcolCount 0 is below 1"));
  auto list = go->GetComponent<LoopScrollView>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->rowcolCount(), 1);
  list->InitScrollView(10);
  EXPECT_TRUE(list->itemList.empty());
}

TEST_F(LoopList, ItemsShowTheirCellAndBindTypedData) {
  auto go = eng::ui::CreateUIObject("Item");
  auto item = go->AddComponent<ListItemBase>();
  item->SetDRect(DynamicRect(0, 0, 1, 1, 4));
  EXPECT_TRUE(go->activeSelf());
  item->SetDRect(std::nullopt);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(item->GetData<int>(), std::nullopt);
  int calls = 0;
  item->OnUpdateDataHandler = [&](int32_t, std::shared_ptr<ListItemBase>) { ++calls; };
  item->SetData(eng::Value());  // none is ignored
  EXPECT_EQ(calls, 0);
  item->SetData(eng::Value(int32_t{7}));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(item->GetData<int>(), 7);
  EXPECT_THROW(item->GetData<std::string>(), std::invalid_argument);
  EXPECT_THROW(item->GetData<eng::GameObject>(), std::invalid_argument);
  item->SetData(eng::Value(go));
  EXPECT_EQ(item->GetData<eng::GameObject>(), go);
}

}  // namespace
