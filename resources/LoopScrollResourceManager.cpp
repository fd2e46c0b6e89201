#include "resources/LoopScrollResourceManager.h"

namespace script {

std::shared_ptr<LoopScrollResourceManager> LoopScrollResourceManager::Instance() {
  static std::weak_ptr<LoopScrollResourceManager> instance;
  auto live = instance.lock();
  if (!eng::IsNull(live) && !eng::IsNull(live->gameObjectPtr())) return live;
  auto go = eng::GameObject::Create("ResourceManager");
  auto mgr = go->AddComponent<LoopScrollResourceManager>();
  go->transform().SetLocalPosition(eng::Vector3{9999999, 9999999, 9999999});
  eng::GameObject::DontDestroyOnLoad(go);
  instance = mgr;
  return mgr;
}

void LoopScrollResourceManager::InitPool(const std::shared_ptr<eng::GameObject>& prefab, int size, PoolInflationType type) {
  if (eng::IsNull(prefab)) return;
  const std::string& name = prefab->name();
  if (poolDict_.count(name)) return;
  poolDict_[name] = std::make_unique<Pool>(name, prefab, gameObjectPtr(), size, type);
}

std::shared_ptr<eng::GameObject> LoopScrollResourceManager::GetObjectFromPool(const std::shared_ptr<eng::GameObject>& prefab,
                                                                             bool autoActive, int autoCreate) {
  if (eng::IsNull(prefab)) return nullptr;
  const std::string& name = prefab->name();
  if (autoCreate > 0 && !poolDict_.count(name)) InitPool(prefab, autoCreate, PoolInflationType::INCREMENT);
  auto it = poolDict_.find(name);
  if (it == poolDict_.end()) return nullptr;
  return it->second->NextAvailableObject(autoActive);
}

void LoopScrollResourceManager::ReturnObjectToPool(const std::shared_ptr<eng::GameObject>& go) {
  if (eng::IsNull(go)) return;
  auto po = go->GetComponent<PoolObject>();
  if (!po) return;
  auto it = poolDict_.find(po->poolName);
  if (it == poolDict_.end()) return;
  it->second->ReturnObjectToPool(po);
}

void LoopScrollResourceManager::ReturnTransformToPool(eng::Transform* t) {
  if (!t || !t->IsAlive()) return;
  ReturnObjectToPool(t->gameObjectPtr());
}

}  // namespace script
