#include "engine/ui/ui_tree.h"

#include "engine/ui/canvas.h"

namespace eng::ui {
namespace {

struct WalkState {
  Affine2D matrix;
  float alpha = 1;
  bool interactable = true;
  bool blocks = true;
  bool clipped = false;
  Rect clip;
};

class Walker {
 public:
  Walker(std::vector<UIElement>& out, Canvas* layer, int layerIndex, bool raycaster)
      : out_(out), layer_(layer), layerIndex_(layerIndex), raycaster_(raycaster) {}

  void Walk(GameObject& go, WalkState s) {
    if (!go.IsAlive() || !go.activeSelf()) return;
    Graphic* graphic = nullptr;
    bool maskHere = false, showMask = true, rectMaskHere = false;
    Vector4 rectMaskPadding{};
    for (auto& c : go.components()) {
      Component* comp = c.get();
      if (!comp->IsAlive()) continue;
      auto* node = dynamic_cast<UINode*>(comp);
      if (!node) continue;
      switch (node->uiRole()) {
        case UINode::kCanvas: {
          auto* canvas = static_cast<Canvas*>(node);
          if (canvas != layer_ && canvas->isActiveAndEnabled() && canvas->DrawsOwnLayer()) return;  // its own layer
          break;
        }
        case UINode::kCanvasGroup: {
          auto* g = static_cast<CanvasGroup*>(node);
          if (!g->isActiveAndEnabled()) break;
          if (g->ignoreParentGroups) {
            s.alpha = g->alpha();
            s.interactable = g->interactable;
            s.blocks = g->blocksRaycasts;
          } else {
            s.alpha *= g->alpha();
            s.interactable = s.interactable && g->interactable;
            s.blocks = s.blocks && g->blocksRaycasts;
          }
          break;
        }
        case UINode::kGraphic:
          if (!graphic && comp->isActiveAndEnabled()) graphic = static_cast<Graphic*>(node);
          break;
        case UINode::kMask: {
          auto* m = static_cast<Mask*>(node);
          if (m->isActiveAndEnabled()) {
            maskHere = true;
            showMask = m->showMaskGraphic;
          }
          break;
        }
        case UINode::kRectMask: {
          auto* m = static_cast<RectMask2D*>(node);
          if (m->isActiveAndEnabled()) {
            rectMaskHere = true;
            rectMaskPadding = m->padding;
          }
          break;
        }
      }
    }
    s.matrix = s.matrix * LocalMatrixOf(go.transform());
    auto* rt = AsRect(&go.transform());
    if (graphic && rt) {
      UIElement e;
      e.graphic = graphic;
      e.world = s.matrix;
      e.rect = rt->rect();
      e.clipped = s.clipped;
      e.clip = s.clip;
      e.alpha = s.alpha;
      e.interactable = s.interactable;
      e.raycastable = raycaster_ && s.blocks && graphic->raycastTarget();
      e.drawn = !(maskHere && !showMask);
      e.layer = layerIndex_;
      out_.push_back(e);
    }
    if (rt && (maskHere || rectMaskHere)) {
      Rect r = rt->rect();
      if (rectMaskHere) {
        r = {r.x + rectMaskPadding.x, r.y + rectMaskPadding.y, r.width - rectMaskPadding.x - rectMaskPadding.z,
             r.height - rectMaskPadding.y - rectMaskPadding.w};
      }
      const Rect screen = TransformBounds(s.matrix, r);
      s.clip = s.clipped ? Intersect(s.clip, screen) : screen;
      s.clipped = true;
    }
    for (auto& child : go.transform().children()) Walk(*child, s);
  }

 private:
  std::vector<UIElement>& out_;
  Canvas* layer_;
  int layerIndex_;
  bool raycaster_;
};

bool HasRaycaster(GameObject* go) {
  if (!go) return false;
  auto r = go->GetComponent<GraphicRaycaster>();
  return r && r->isActiveAndEnabled();
}

}  // namespace

void CollectElements(std::vector<UIElement>& out, bool updateCanvases) {
  out.clear();
  if (updateCanvases) UpdateCanvases();
  const auto layers = Canvas::Layers();
  int index = 0;
  for (Canvas* c : layers) {
    GameObject* go = c->gameObject();
    if (!go || !go->activeInHierarchy()) continue;
    WalkState s;
    Transform* parent = go->transform().parent();
    if (parent) {
      s.matrix = WorldMatrixOf(*parent);
      const GroupState g = GroupStateOf(parent);
      s.alpha = g.alpha;
      s.interactable = g.interactable;
      s.blocks = g.blocksRaycasts;
    }
    Canvas* root = c->rootCanvas();
    const bool raycaster = HasRaycaster(go) || (root && HasRaycaster(root->gameObject()));
    Walker(out, c, index, raycaster).Walk(*go, s);
    ++index;
  }
}

}  // namespace eng::ui
