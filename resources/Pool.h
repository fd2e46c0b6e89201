// A pool of inactive copies of one template object. Copies rest under the pool's root object;
// handing one out never takes the last resting copy (the pool grows first), so there is always a
// copy to clone from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "resources/PoolObject.h"

namespace script {

enum class PoolInflationType { INCREMENT = 0, DOUBLE = 1 };

class Pool {
 public:
  // A pool named `poolName` for `poolObjectPrefab` under `rootPoolObj`, holding initialCount + 1
  // resting copies (2 when initialCount is 0 or 1). A missing template gives an empty pool that
  // hands out nothing.
  Pool(std::string poolName, const std::shared_ptr<eng::GameObject>& poolObjectPrefab,
       const std::shared_ptr<eng::GameObject>& rootPoolObj, int initialCount, PoolInflationType type);

  std::shared_ptr<eng::GameObject> NextAvailableObject(bool autoActive);
  void ReturnObjectToPool(const std::shared_ptr<PoolObject>& po);

  const std::string& poolName() const { return poolName_; }
  PoolInflationType inflationType() const { return inflationType_; }
  const std::shared_ptr<eng::GameObject>& rootObj() const { return rootObj_; }
  int objectsInUse() const { return objectsInUse_; }
  int availableCount() const { return static_cast<int>(availableObjStack_.size()); }

 private:
  void AddObjectToPool(const std::shared_ptr<PoolObject>& po);
  void PopulatePool(int initialCount);

  std::string poolName_;
  PoolInflationType inflationType_;
  std::shared_ptr<eng::GameObject> rootObj_;
  std::vector<std::shared_ptr<PoolObject>> availableObjStack_;  // last in, first out
  int objectsInUse_ = 0;
};

}  // namespace script
