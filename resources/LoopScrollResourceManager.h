// The process-wide registry of object pools, one per template name, for the recycling scroll
// lists. It lives on its own scene object "ResourceManager", far outside any view, that survives
// scene changes.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/object.h"
#include "resources/Pool.h"

namespace script {

class LoopScrollResourceManager : public eng::Behaviour {
 public:
  LoopScrollResourceManager() { SetFrameCallbacks(0); }
  std::string_view TypeName() const override { return "LoopScrollResourceManager"; }

  // The largest pool size a script may ask for (InitPool, GetObjectFromPool's autoCreate): a pool
  // is built at once on the main thread, so a size from a script is bounded (a Lua error beyond).
  static constexpr int kMaxScriptPoolSize = 10000;

  // Created on first use (again after its object was destroyed). Needs a running engine.
  static std::shared_ptr<LoopScrollResourceManager> Instance();

  // Creates the pool for the template's name unless there is one.
  void InitPool(const std::shared_ptr<eng::GameObject>& prefab, int size, PoolInflationType type = PoolInflationType::INCREMENT);
  // With autoCreate > 0 a missing pool is made first (INCREMENT). None when there is no pool.
  std::shared_ptr<eng::GameObject> GetObjectFromPool(const std::shared_ptr<eng::GameObject>& prefab, bool autoActive = true,
                                                     int autoCreate = 0);
  // Objects without a PoolObject naming a known pool are ignored (neither pooled nor destroyed).
  void ReturnObjectToPool(const std::shared_ptr<eng::GameObject>& go);
  void ReturnTransformToPool(eng::Transform* t);

  std::map<std::string, std::unique_ptr<Pool>>& poolDict() { return poolDict_; }

 private:
  std::map<std::string, std::unique_ptr<Pool>> poolDict_;
};

}  // namespace script
