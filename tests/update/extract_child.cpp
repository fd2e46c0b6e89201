// Runs the update flow's first-run extraction state over ROOT (the app package in ROOT/app, the
// writable folder in ROOT/data, the store ROOT/prefs.sqlite) one file per physics step, with real
// time passing between frames, and exits 0 once the flow has moved on to the diff. The kill test
// stops it with SIGKILL at random points.
//
//   update_extract_child ROOT
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/AppConfig.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "update/ResUpdateManager.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: update_extract_child ROOT\n");
    return 2;
  }
  const std::string root = argv[1];
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  eng::Application::SetDataPath(root + "/app");
  eng::Application::SetPersistentDataPath(root + "/data");
  eng::PlayerPrefs::SetStorePath(root + "/prefs.sqlite");
  update::ResUpdateManager::extractionBudgetSeconds = 0;  // one file per physics step
  int status = 1;
  {
    eng::Engine engine;
    auto hub = eng::GameObject::Create("GameManager");
    auto* flow = hub->AddComponent<update::ResUpdateManager>().get();
    flow->loadStage = update::ResUpdateManager::UpdateType::extractFiles;
    flow->NexStep();
    for (int frame = 0; frame < 100000; ++frame) {
      if (flow->loadStage != update::ResUpdateManager::UpdateType::extractFiles) {
        status = 0;
        break;
      }
      engine.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  eng::PlayerPrefs::Close();
  return status;
}
