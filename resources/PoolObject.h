// Marks a pooled copy with the pool it belongs to.
#pragma once

#include <string>
#include <string_view>

#include "engine/object.h"

namespace script {

class PoolObject : public eng::Behaviour {
 public:
  PoolObject() { SetFrameCallbacks(0); }
  std::string_view TypeName() const override { return "PoolObject"; }

  std::string poolName;
  bool isPooled = false;  // resting in its pool
};

// Registers PoolObject with the component registry (copies of pooled objects need it). Called by
// the pools themselves; harmless to call again.
void RegisterPoolComponents();

}  // namespace script
