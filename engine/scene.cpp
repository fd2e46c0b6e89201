#include "engine/scene.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"

namespace eng {

std::vector<std::shared_ptr<GameObject>> Scene::GetRootGameObjects() const {
  std::vector<std::shared_ptr<GameObject>> out;
  for (auto& r : roots_)
    if (r->IsAlive()) out.push_back(r);
  return out;
}

void Scene::AddRoot(const std::shared_ptr<GameObject>& go) { roots_.push_back(go); }

void Scene::RemoveRoot(const GameObject* go) {
  std::erase_if(roots_, [&](auto& p) { return p.get() == go; });
}

SceneManager::SceneManager() {
  scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad", nextHandle_++));
  scenes_.push_back(std::make_unique<Scene>("Untitled", nextHandle_++));
  scenes_[0]->loaded_ = true;
  scenes_[1]->loaded_ = true;
}

Scene& SceneManager::activeScene() { return *scenes_[1]; }
Scene& SceneManager::dontDestroyScene() { return *scenes_[0]; }

void SceneManager::LoadScene(const std::string& name) {
  auto* e = Engine::Current();
  if (e && e->inFrame()) {
    pending_.push_back({name, nullptr, 0});
  } else {
    DoLoad(name);
  }
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  pending_.push_back({name, op, 0});
  return op;
}

int SceneManager::AddSceneLoaded(std::function<void(Scene&, LoadSceneMode)> callback) {
  const int id = nextCallbackId_++;
  loadedCallbacks_.emplace_back(id, std::move(callback));
  return id;
}

void SceneManager::RemoveSceneLoaded(int id) {
  std::erase_if(loadedCallbacks_, [id](auto& e) { return e.first == id; });
}

void SceneManager::ProcessPending(bool /*inFrame*/) {
  if (pending_.empty()) return;
  std::vector<Pending> still;
  auto work = std::move(pending_);
  pending_.clear();
  for (auto& p : work) {
    if (!p.op) {
      DoLoad(p.name);
      continue;
    }
    // An asynchronous load reads its document in its first frame, then waits for activation.
    if (p.framesWaited++ == 0) p.op->SetProgress(0.9f);
    if (p.framesWaited >= 2 && p.op->allowSceneActivation()) {
      DoLoad(p.name);
      p.op->Finish();
    } else {
      still.push_back(std::move(p));
    }
  }
  for (auto& p : pending_) still.push_back(std::move(p));
  pending_ = std::move(still);
}

bool SceneManager::DoLoad(const std::string& name) {
  if (!loader_) {
    Log::Error("Scene '" + name + "' couldn't be loaded: no scene loader is installed");
    return false;
  }
  auto scene = std::make_unique<Scene>(name, nextHandle_++);
  creationTarget_ = scene.get();
  std::string error;
  bool ok = false;
  try {
    ok = loader_(name, *scene, error);
  } catch (const std::exception& ex) {
    error = ex.what();
  }
  creationTarget_ = nullptr;
  if (!ok) {
    Log::Error("Scene '" + name + "' couldn't be loaded: " + error);
    for (auto& root : scene->GetRootGameObjects()) root->Kill();
    return false;
  }
  // Replace the active scene: its objects die now (lists hold them, nothing dangles).
  for (int round = 0; round < 16 && scenes_[1]->rootCount() > 0; ++round)
    for (auto& root : scenes_[1]->GetRootGameObjects()) root->Kill();
  auto old = std::move(scenes_[1]);
  scenes_[1] = std::move(scene);
  Scene& loaded = *scenes_[1];
  loaded.loaded_ = true;
  for (auto& root : loaded.GetRootGameObjects())
    if (root->activeSelf()) root->PropagateActive(true);
  auto callbacks = loadedCallbacks_;
  for (auto& [id, cb] : callbacks) {
    try {
      cb(loaded, LoadSceneMode::Single);
    } catch (const std::exception& ex) {
      Log::Error(std::string("sceneLoaded handler failed: ") + ex.what());
    }
  }
  return true;
}

}  // namespace eng
