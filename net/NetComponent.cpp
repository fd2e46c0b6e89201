#include "net/NetComponent.h"

#include "engine/component_registry.h"
#include "net/NetWorkManager.h"
#include "net/SimpleClient.h"

namespace net {

NetComponent::NetComponent() { SetFrameCallbacks(eng::kCallUpdate); }

void NetComponent::Update() { NetWorkManager::Instance()->OnUpdate(); }

void NetComponent::OnDestroy() {
  if (auto* manager = NetWorkManager::InstanceIfCreated())
    if (auto client = manager->currentClient()) client->DisConnect();
}

void RegisterNetComponents() {
  static const bool registered = eng::RegisterComponent<NetComponent>("NetComponent");
  (void)registered;
}

}  // namespace net
