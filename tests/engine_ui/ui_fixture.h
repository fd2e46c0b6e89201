// A frame loop with the UI registered, a 1080x1920 screen, and helpers to build screens from
// template text and to tap, drag and step time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/scene_document.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/screen.h"
#include "engine/ui/tween.h"
#include "tests/support/log_capture.h"

namespace uitest {

class UITest : public ::testing::Test {
 protected:
  UITest() {
    eng::ui::RegisterUIComponents();
    eng::ui::Screen::ResetForTests();
    eng::ui::EventSystem::Input::Clear();
    eng::ui::DOTween::ResetForTests();
  }
  ~UITest() override {
    engine.DestroyAll();
    eng::ui::DOTween::ResetForTests();
    eng::ui::EventSystem::Input::Clear();
  }

  // A screen-space canvas scaled to 1080x1920 (Expand), with a raycaster, and an event system.
  std::shared_ptr<eng::GameObject> MakeCanvas(int sortingOrder = 0, const std::string& name = "Canvas") {
    auto c = Build(R"({"objects": [{"name": ")" + name + R"(", "transform": {"type": "RectTransform"},
      "components": [{"type": "Canvas", "fields": {"sortingOrder": )" + std::to_string(sortingOrder) + R"(}},
                     {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize",
                       "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"}},
                     {"type": "GraphicRaycaster"}]}]})");
    c->SetName(name);
    if (!eventSystem) {
      eventSystem = eng::GameObject::Create("EventSystem");
      eventSystem->AddComponent<eng::ui::EventSystem>();
    }
    return c;
  }

  // A copy of a template given as text, under `parent` (or at the root).
  std::shared_ptr<eng::GameObject> Build(const std::string& json, eng::GameObject* parent = nullptr) {
    std::string error;
    auto go = eng::InstantiateJson(json, "test template", parent ? &parent->transform() : nullptr, &error);
    EXPECT_NE(go, nullptr) << error;
    return go;
  }

  void Step(int frames = 1, double dt = 1.0 / 60) {
    for (int i = 0; i < frames; ++i) engine.Step(dt);
  }

  // Screen pixels from the top-left corner.
  void Tap(float x, float y) {
    eng::ui::EventSystem::Input::Press({x, y});
    eng::ui::EventSystem::Input::Release({x, y});
    Step();
  }

  eng::Engine engine;
  testsupport::LogCapture log;
  std::shared_ptr<eng::GameObject> eventSystem;
};

}  // namespace uitest
