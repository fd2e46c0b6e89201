#include "resources/PoolObject.h"

#include <mutex>

#include "engine/component_registry.h"

namespace script {

void RegisterPoolComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    eng::RegisterComponent<PoolObject>("PoolObject", [](eng::ComponentType<PoolObject>& type) {
      type.Field("poolName", &PoolObject::poolName);
      type.Field("isPooled", &PoolObject::isPooled);
    });
  });
}

}  // namespace script
