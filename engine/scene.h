// Scenes: named sets of root objects. One scene is active (new objects go there); a hidden scene
// keeps the objects marked DontDestroyOnLoad. Loading a scene replaces the active one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/async_operation.h"

namespace eng {

class GameObject;

class Scene {
 public:
  explicit Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
  const std::string& name() const { return name_; }
  int handle() const { return handle_; }
  bool isLoaded() const { return loaded_; }
  std::vector<std::shared_ptr<GameObject>> GetRootGameObjects() const;
  int rootCount() const { return static_cast<int>(roots_.size()); }

 private:
  friend class GameObject;
  friend class Transform;
  friend class SceneManager;
  friend class Engine;
  void AddRoot(const std::shared_ptr<GameObject>& go);
  void RemoveRoot(const GameObject* go);
  std::string name_;
  int handle_;
  bool loaded_ = false;
  std::vector<std::shared_ptr<GameObject>> roots_;
};

enum class LoadSceneMode { Single, Additive };

// Fills `scene` with the objects of the scene document `name`. Returns false with `error` set when
// the document is missing or bad; nothing is created then.
using SceneLoader = std::function<bool(const std::string& name, Scene& scene, std::string& error)>;

class SceneManager {
 public:
  Scene& activeScene();
  Scene& dontDestroyScene();
  // Where GameObject::Create puts new objects: the active scene, or the scene being loaded.
  Scene& creationScene() { return creationTarget_ ? *creationTarget_ : activeScene(); }

  // Loads at the start of the next frame (at once when no frame is running). Unknown or bad
  // scene: logged, the current scene stays.
  void LoadScene(const std::string& name);
  // Loads over the next frames; holds at progress 0.9 while allowSceneActivation is false.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);

  // Called after a scene was loaded and its objects awoken and enabled (before their Start).
  int AddSceneLoaded(std::function<void(Scene&, LoadSceneMode)> callback);
  void RemoveSceneLoaded(int id);

  void SetLoader(SceneLoader loader) { loader_ = std::move(loader); }

 private:
  friend class Engine;
  SceneManager();
  void ProcessPending(bool inFrame);
  bool DoLoad(const std::string& name);

  struct Pending {
    std::string name;
    std::shared_ptr<AsyncOperation> op;
    int framesWaited = 0;
  };
  std::vector<std::unique_ptr<Scene>> scenes_;  // [0] DontDestroyOnLoad, [1] active
  std::vector<Pending> pending_;
  std::vector<std::pair<int, std::function<void(Scene&, LoadSceneMode)>>> loadedCallbacks_;
  int nextCallbackId_ = 1;
  int nextHandle_ = 1;
  SceneLoader loader_;
  Scene* creationTarget_ = nullptr;
};

}  // namespace eng
