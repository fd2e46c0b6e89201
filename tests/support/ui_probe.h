// What the UI shell shows, as a test reads it: the dialogs and the maintenance notice on the
// system canvas, the transient prompt; and the start scene's UI roots for a test's own scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "ui/CSUIManager.h"
#include "ui/MessageDialog.h"

namespace uiprobe {

// The UI roots of the start scene ("Canvas", "CanvasSys", "CanvasPemvoUI", "UICamera",
// "EventSystem"), as scene objects of a document.
inline const char* kRootObjects = R"(
  {"name": "UICamera", "components": [{"type": "Camera", "fields": {"backgroundColor": "#141a3f"}}]},
  {"name": "Canvas", "transform": {"type": "RectTransform"}, "components": [{"type": "Canvas"},
    {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"}},
    {"type": "GraphicRaycaster"}]},
  {"name": "CanvasSys", "transform": {"type": "RectTransform"}, "components": [{"type": "Canvas", "fields": {"sortingOrder": 100}},
    {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"}},
    {"type": "GraphicRaycaster"}]},
  {"name": "CanvasPemvoUI", "transform": {"type": "RectTransform"}, "components": [{"type": "Canvas", "fields": {"sortingOrder": 200}},
    {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"}},
    {"type": "GraphicRaycaster"}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]})";

// The message dialogs on the system canvas (the maintenance notice too), oldest first.
inline std::vector<std::shared_ptr<ui::MessageDialog>> Dialogs() {
  std::vector<std::shared_ptr<ui::MessageDialog>> out;
  auto m = ui::CSUIManager::Instance();
  if (eng::IsNull(m) || !m->UI_RootUp) return out;
  for (const auto& child : m->UI_RootUp->children())
    if (!eng::IsNull(child))
      if (auto d = child->GetComponent<ui::MessageDialog>(); d && d->IsAlive() && !std::dynamic_pointer_cast<ui::WeiHuDialog>(d))
        out.push_back(d);
  return out;
}

// The maintenance notice on screen, or none.
inline std::shared_ptr<ui::WeiHuDialog> Notice() {
  auto m = ui::CSUIManager::Instance();
  if (eng::IsNull(m) || eng::IsNull(m->weihuObj)) return nullptr;
  return m->weihuObj->GetComponent<ui::WeiHuDialog>();
}

// The prompt's text while one is on screen, else empty.
inline std::string Prompt() {
  auto obj = ui::SysPrompt::sysObj.lock();
  if (eng::IsNull(obj)) return {};
  auto p = obj->GetComponent<ui::SysPrompt>();
  return p && p->text ? p->text->text() : std::string();
}

}  // namespace uiprobe
