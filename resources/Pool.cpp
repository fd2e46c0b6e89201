#include "resources/Pool.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/scene_document.h"

namespace script {

Pool::Pool(std::string poolName, const std::shared_ptr<eng::GameObject>& poolObjectPrefab,
           const std::shared_ptr<eng::GameObject>& rootPoolObj, int initialCount, PoolInflationType type)
    : poolName_(std::move(poolName)), inflationType_(type) {
  if (eng::IsNull(poolObjectPrefab)) return;
  RegisterPoolComponents();
  rootObj_ = eng::GameObject::Create(poolName_ + "Pool");
  if (!eng::IsNull(rootPoolObj)) rootObj_->transform().SetParent(&rootPoolObj->transform(), false);

  auto first = eng::Instantiate(poolObjectPrefab);
  if (!first) return;
  auto po = first->GetComponent<PoolObject>();
  if (!po) po = first->AddComponent<PoolObject>();
  po->poolName = poolName_;
  AddObjectToPool(po);
  PopulatePool(std::max(initialCount, 1));
}

void Pool::AddObjectToPool(const std::shared_ptr<PoolObject>& po) {
  auto go = po->gameObjectPtr();
  go->SetActive(false);
  go->SetName(poolName_);
  availableObjStack_.push_back(po);
  po->isPooled = true;
  go->transform().SetParent(&rootObj_->transform(), false);
}

void Pool::PopulatePool(int initialCount) {
  for (int i = 0; i < initialCount && !availableObjStack_.empty(); ++i) {
    auto copy = eng::Instantiate(availableObjStack_.back()->gameObjectPtr());
    if (!copy) return;
    auto po = copy->GetComponent<PoolObject>();
    if (!po) return;
    AddObjectToPool(po);
  }
}

std::shared_ptr<eng::GameObject> Pool::NextAvailableObject(bool autoActive) {
  if (availableObjStack_.size() < 2) {
    switch (inflationType_) {
      case PoolInflationType::INCREMENT:
        PopulatePool(1);
        break;
      case PoolInflationType::DOUBLE: {
        const int n = static_cast<int>(availableObjStack_.size()) + std::max(objectsInUse_, 0);
        if (n <= 0) return nullptr;
        PopulatePool(n);
        break;
      }
      default:
        return nullptr;
    }
  }
  if (availableObjStack_.empty()) return nullptr;
  auto po = availableObjStack_.back();
  availableObjStack_.pop_back();
  ++objectsInUse_;
  po->isPooled = false;
  auto go = po->gameObjectPtr();
  if (autoActive) go->SetActive(true);
  return go;
}

void Pool::ReturnObjectToPool(const std::shared_ptr<PoolObject>& po) {
  if (po->poolName != poolName_) {
    eng::Log::Error("Trying to add object to incorrect pool " + po->poolName + " " + poolName_);
    return;
  }
  --objectsInUse_;
  if (!po->isPooled) AddObjectToPool(po);
}

}  // namespace script
