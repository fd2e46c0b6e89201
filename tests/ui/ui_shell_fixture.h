// The UI shell on a frame loop: the UI roots of the start scene ("Canvas", "CanvasSys",
// "CanvasPemvoUI", "UICamera", "EventSystem"), a CSUIManager on the hub object, the built-in texts,
// and the sample app's resource folder (its real dialog templates and pictures).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/GameEvent.h"
#include "core/PemvoSDKConfig.h"
#include "engine/assets/resources.h"
#include "engine/engine.h"
#include "engine/scene_document.h"
#include "engine/ui/event_system.h"
#include "engine/ui/screen.h"
#include "engine/ui/tween.h"
#include "resources/ResouseManager.h"
#include "tests/support/log_capture.h"
#include "tests/support/source_dir.h"
#include "tests/support/ui_probe.h"
#include "ui/CSUIManager.h"
#include "ui/Multiple.h"
#include "ui/RegisterShellUI.h"

namespace uishelltest {

using testsupport::SourceDir;

class UIShellTest : public ::testing::Test {
 protected:
  UIShellTest() {
    ui::RegisterShellUIComponents();
    eng::ui::Screen::ResetForTests();
    eng::ui::EventSystem::Input::Clear();
    eng::ui::DOTween::ResetForTests();
    ui::Multiple::ResetForTests();
    ui::Multiple::InitValueDic();
    ui::CSUIManager::ResetForTests();
    ui::SysPrompt::sysObj.reset();
    app::GameEvent::RemoveEvent(std::nullopt);
    app::PemvoSDKConfig::ResetForTests();
    script::ResouseManager::ResetForTests();
    eng::Resources::ResetForTests();
    eng::Resources::SetRoot(SourceDir() + "/samples/app/Resources");
    std::string error;
    scenes = eng::SceneDocumentLoader::Install(engine);
    scenes->AddDocument("Roots", std::string("{\"objects\": [") + uiprobe::kRootObjects + "]}");
    engine.scenes().LoadScene("Roots");
    hub = eng::GameObject::Create("GameManager");
    manager = hub->AddComponent<ui::CSUIManager>();
    Step();
  }
  ~UIShellTest() override {
    engine.DestroyAll();
    eng::ui::DOTween::ResetForTests();
    eng::ui::EventSystem::Input::Clear();
    ui::CSUIManager::ResetForTests();
    ui::SysPrompt::sysObj.reset();
    app::GameEvent::RemoveEvent(std::nullopt);
    script::ResouseManager::ResetForTests();
    eng::Resources::ResetForTests();
  }

  void Step(int frames = 1, double dt = 1.0 / 60) {
    for (int i = 0; i < frames; ++i) engine.Step(dt);
  }
  // Pixels from the top-left corner of the 1080x1920 screen.
  void Tap(float x, float y) {
    eng::ui::EventSystem::Input::Press({x, y});
    eng::ui::EventSystem::Input::Release({x, y});
    Step();
  }
  // The screen position of an object's centre (pixels from the top-left corner).
  eng::Vector2 CentreOf(const eng::GameObject& go) {
    const eng::Vector3 w = go.transform().position();
    return {w.x, 1920 - w.y};
  }

  eng::Engine engine;
  testsupport::LogCapture log;
  std::shared_ptr<eng::SceneDocumentLoader> scenes;
  std::shared_ptr<eng::GameObject> hub;
  std::shared_ptr<ui::CSUIManager> manager;
};

}  // namespace uishelltest
