// The object pools for scripts: LoopScrollResourceManager.Instance:GetObjectFromPool(template, true, 0),
// Pool (the entries of poolDict), PoolObject (addable by name) and PoolInflationType.INCREMENT/DOUBLE.
#include <stdexcept>
#include <string>

#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "resources/lua/ResourcesBindings.h"
#include "resources/LoopScrollResourceManager.h"
#include "resources/Pool.h"
#include "resources/PoolObject.h"

namespace shell_lua {

namespace {
using script::LoopScrollResourceManager;
using script::Pool;
using script::PoolInflationType;
using script::PoolObject;
using GameObjectPtr = std::shared_ptr<eng::GameObject>;

void CheckSize(const char* what, int32_t size) {
  if (size > LoopScrollResourceManager::kMaxScriptPoolSize)
    throw std::invalid_argument(std::string(what) + " " + std::to_string(size) + " is more than the " +
                                std::to_string(LoopScrollResourceManager::kMaxScriptPoolSize) +
                                " objects a pool may be made with");
}

PoolInflationType ToType(std::optional<int32_t> v) {
  return v.value_or(0) == static_cast<int32_t>(PoolInflationType::DOUBLE) ? PoolInflationType::DOUBLE
                                                                             : PoolInflationType::INCREMENT;
}
}  // namespace

void OpenLoopScrollResourceManager(lua::Binder& binder) {
  binder.Module("PoolInflationType")
      .Constant("INCREMENT", static_cast<int32_t>(PoolInflationType::INCREMENT))
      .Constant("DOUBLE", static_cast<int32_t>(PoolInflationType::DOUBLE));

  binder.Class<PoolObject>("PoolObject")
      .Base<eng::Behaviour>()
      .Property<&PoolObject::poolName>("poolName")
      .Property<&PoolObject::isPooled>("isPooled");
  lua::RegisterComponentType("PoolObject", [] { return std::make_shared<PoolObject>(); });

  binder.Class<Pool>("Pool")
      .Method<[](Pool& p, std::optional<bool> autoActive) { return p.NextAvailableObject(autoActive.value_or(true)); }>(
          "NextAvailableObject")
      .Method<[](Pool& p, std::shared_ptr<PoolObject> po) {
        if (po) p.ReturnObjectToPool(po);
      }>("ReturnObjectToPool")
      .ReadOnly<[](const Pool& p) { return p.poolName(); }>("poolName")
      .ReadOnly<[](const Pool& p) { return static_cast<int32_t>(p.inflationType()); }>("inflationType")
      .ReadOnly<[](const Pool& p) { return p.rootObj(); }>("rootObj")
      .ReadOnly<[](const Pool& p) { return p.objectsInUse(); }>("objectsInUse")
      .ReadOnly<[](const Pool& p) { return p.availableCount(); }>("availableCount");

  binder.Class<LoopScrollResourceManager>("LoopScrollResourceManager")
      .Base<eng::Behaviour>()
      .StaticProperty<[] { return LoopScrollResourceManager::Instance(); }>("Instance")
      .Method<[](LoopScrollResourceManager& m, GameObjectPtr prefab, int32_t size, std::optional<int32_t> type) {
        CheckSize("the pool size", size);
        m.InitPool(prefab, size, ToType(type));
      }>("InitPool")
      .Method<[](LoopScrollResourceManager& m, GameObjectPtr prefab, std::optional<bool> autoActive,
                 std::optional<int32_t> autoCreate) {
        CheckSize("autoCreate", autoCreate.value_or(0));
        return m.GetObjectFromPool(prefab, autoActive.value_or(true), autoCreate.value_or(0));
      }>("GetObjectFromPool")
      .Method<[](LoopScrollResourceManager& m, GameObjectPtr go) { m.ReturnObjectToPool(go); }>("ReturnObjectToPool")
      .Method<[](LoopScrollResourceManager& m, eng::Transform* t) { m.ReturnTransformToPool(t); }>(
          "ReturnTransformToPool")
      // The pools by template name (borrowed: the registry keeps them for the whole process).
      .ReadOnly<[](LoopScrollResourceManager& m) {
        std::map<std::string, Pool*> pools;
        for (auto& [name, pool] : m.poolDict()) pools[name] = pool.get();
        return pools;
      }>("poolDict");
}

}  // namespace shell_lua
