// The toolkit's per-frame costs against peers in the same run.
//
//   LoopScrollView: one frame of scrolling (the content moved, the frame loop run: the scroll
//   view's step, the list's scroll step, the re-binding of the items that came into view) over a
//   list of 100,000 books against the same frame over 100 books, scrolled through the same
//   positions: the cost follows the visible items, so at most 1.2x.
//   TweenPlaying: one frame of the 1,000 alpha tweens a TweenPlaying started over a subtree,
//   against a plain loop doing the same eased updates (the same linear ease, the same SetColor on
//   the same 1,000 images): within 1.5x.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/report.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/screen.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/tween.h"
#include "uikit/LoopScrollView.h"
#include "uikit/RegisterUIKit.h"
#include "uikit/Tweeners.h"

namespace {

using eng::Vector2;
using eng::ui::RectOf;

// A canvas with a 1000 x 1500 shelf of three columns of 320 x 300 books, `count` of them.
struct Shelf {
  explicit Shelf(int count) {
    eng::ui::RegisterUIComponents();
    uikit::RegisterUIKitComponents();
    eng::ui::Screen::SetResolution(1080, 1920);
    canvas = eng::ui::CreateUIObject("Canvas");
    canvas->AddComponent<eng::ui::Canvas>();
    view = eng::ui::CreateUIObject("Shelf", &canvas->transform());
    RectOf(*view)->SetSizeDelta({1000, 1500});
    view->AddComponent<eng::ui::RectMask2D>();
    auto scroll = view->AddComponent<eng::ui::ScrollRect>();
    scroll->horizontal = false;
    scroll->inertia = false;
    auto content = eng::ui::CreateUIObject("Content", &view->transform());
    auto* rt = RectOf(*content);
    rt->SetAnchorMin({0, 1});
    rt->SetAnchorMax({1, 1});
    rt->SetPivot({0, 1});
    rt->SetSizeDelta({0, 1500 - 300});
    scroll->SetContent(std::static_pointer_cast<eng::ui::RectTransform>(rt->shared_from_this()));
    list = std::make_shared<uikit::LoopScrollView>();
    list->CellSize = {320, 300};
    list->SpacingSize = {20, 20};
    list->SetRowcolCount(3);
    list->initPos = {0, -300};
    list->SetScrollRect(scroll);
    list->itemForRowAtIndexPath = [](std::shared_ptr<eng::GameObject> parent, int32_t index) {
      auto book = eng::ui::CreateUIObject("Book", &parent->transform());
      auto* b = RectOf(*book);
      b->SetAnchorMin({0, 1});
      b->SetAnchorMax({0, 1});
      b->SetPivot({0, 0});
      b->SetSizeDelta({320, 300});
      book->AddComponent<eng::ui::Image>();
      auto title = eng::ui::CreateUIObject("Title", &book->transform());
      auto text = title->AddComponent<eng::ui::Text>();
      text->SetText("Book " + std::to_string(index));
      auto item = book->AddComponent<uikit::ListItemBase>();
      item->OnUpdateDataHandler = [t = text.get()](int32_t i, std::shared_ptr<uikit::ListItemBase>) {
        t->SetText("Book " + std::to_string(i));
      };
      return item;
    };
    content->Attach(list);
    list->InitScrollView(count);
    engine.Step(1.0 / 60);
  }
  ~Shelf() { engine.DestroyAll(); }

  eng::Engine engine;
  std::shared_ptr<eng::GameObject> canvas, view;
  std::shared_ptr<uikit::LoopScrollView> list;
};

// The same positions for both lists: down and up again through the first 30 rows (100 books
// have 34), 37 canvas units a frame.
void BM_ScrollFrame(benchmark::State& state) {
  Shelf shelf(static_cast<int>(state.range(0)));
  auto content = shelf.list->content();
  float y = 0, step = 37;
  for (auto _ : state) {
    y += step;
    if (y > 320 * 30 || y < 0) {
      step = -step;
      y += 2 * step;
    }
    content->SetAnchoredPosition({0, y});
    shelf.engine.Step(1.0 / 60);
  }
  if (shelf.list->itemList.size() != 18) state.SkipWithError("the list made more items than its budget");
}
BENCHMARK(BM_ScrollFrame)->Arg(100)->Arg(100000);

// 1,000 images with a TweenAlpha each under one root.
struct Tweens {
  Tweens() {
    eng::ui::RegisterUIComponents();
    uikit::RegisterUIKitComponents();
    eng::ui::DOTween::ResetForTests();
    root = eng::ui::CreateUIObject("Root");
    for (int i = 0; i < 1000; ++i) {
      auto go = eng::ui::CreateUIObject("Element", &root->transform());
      images.push_back(go->AddComponent<eng::ui::Image>());
      auto t = go->AddComponent<uikit::TweenAlpha>();
      t->from = 0;
      t->to = 1;
      t->duration = 1e6f;  // never ends while measured
    }
    player = root->AddComponent<uikit::TweenPlaying>();
    player->transforms = root;
    player->incluldeChild = true;
  }
  ~Tweens() {
    eng::ui::DOTween::ResetForTests();
    engine.DestroyAll();
  }
  eng::Engine engine;
  std::shared_ptr<eng::GameObject> root;
  std::vector<std::shared_ptr<eng::ui::Image>> images;
  std::shared_ptr<uikit::TweenPlaying> player;
};

constexpr float kDt = 1.0f / 60;

void BM_TweenPlayingFrame(benchmark::State& state) {
  Tweens t;
  t.player->PlayForward();
  eng::ui::DOTween::Update(kDt, kDt);  // started: the next frames take the common step
  if (eng::ui::DOTween::TotalPlayingTweens() != 1000) state.SkipWithError("not 1000 tweens playing");
  for (auto _ : state) eng::ui::DOTween::Update(kDt, kDt);
  if (!(t.images[500]->color().a > 0)) state.SkipWithError("the tweens did not move");
}
BENCHMARK(BM_TweenPlayingFrame);

void BM_PlainEasedLoop(benchmark::State& state) {
  Tweens t;
  std::vector<float> elapsed(t.images.size(), 0);
  const float from = 0, to = 1, duration = 1e6f;
  for (auto _ : state) {
    for (size_t i = 0; i < t.images.size(); ++i) {
      elapsed[i] += kDt;
      const float eased = eng::ui::EvaluateEase(eng::ui::Ease::Linear, elapsed[i] / duration);
      eng::ui::Image& img = *t.images[i];
      eng::Color c = img.color();
      c.a = from + (to - from) * eased;
      img.SetColor(c);
    }
  }
  benchmark::DoNotOptimize(elapsed.data());
}
BENCHMARK(BM_PlainEasedLoop);

// Starting them: TweenPlaying over the subtree (for scale).
void BM_TweenPlayingStart(benchmark::State& state) {
  Tweens t;
  for (auto _ : state) {
    t.player->PlayForward();
    state.PauseTiming();
    eng::ui::DOTween::KillAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TweenPlayingStart);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv, {.repetitions = 9, .randomInterleaving = true});
  report.Run();
  report.Time("LoopScrollView frame of scrolling, 100,000 books vs 100", "BM_ScrollFrame/100000", "BM_ScrollFrame/100", 1.2);
  report.Time("TweenPlaying frame of 1,000 tweeners vs a plain eased loop", "BM_TweenPlayingFrame", "BM_PlainEasedLoop", 1.5);
  report.Time("TweenPlaying start of 1,000 tweeners vs one frame of them", "BM_TweenPlayingStart", "BM_TweenPlayingFrame",
              report.kNoTarget);
  return report.Finish();
}
