// What the app hands the SDK when the facade is created: the game id, the hosting scene component
// (the hub's PemvoSDKComponent) and the game delegate (the SDK listener). Every other setting keeps
// the SDK's default.
#pragma once

#include <memory>
#include <string>

#include "sdk/publisher/PemvoConfigurationProvider.h"

namespace app {

class QorConfigurationProvider final : public pemvo::PemvoConfigurationProvider {
 public:
  QorConfigurationProvider(std::string gameId, std::shared_ptr<pemvo::PemvoComponentBase> sceneComponent,
                           pemvo::PemvoGameDelegate* gameDelegate)
      : PemvoConfigurationProvider(std::move(gameId)),
        sceneComponent(std::move(sceneComponent)),
        gameDelegate(gameDelegate) {}
  std::shared_ptr<pemvo::PemvoComponentBase> SceneComponent() override { return sceneComponent; }
  pemvo::PemvoGameDelegate* GameDelegate() override { return gameDelegate; }

  std::shared_ptr<pemvo::PemvoComponentBase> sceneComponent;
  pemvo::PemvoGameDelegate* gameDelegate;
};

}  // namespace app
