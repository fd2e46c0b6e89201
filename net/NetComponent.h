// The scene component whose per-frame call drives the network pump; the manager hub attaches it
// at start-up. At destruction (app exit) the manager's script client is disconnected.
#pragma once

#include <string_view>

#include "engine/object.h"

namespace net {

class NetComponent : public eng::Behaviour {
 public:
  NetComponent();
  std::string_view TypeName() const override { return "NetComponent"; }
  void Update() override;
  void OnDestroy() override;
};

// Registers NetComponent with the engine's component registry (so documents and scripts can
// create it by name). Idempotent.
void RegisterNetComponents();

}  // namespace net
