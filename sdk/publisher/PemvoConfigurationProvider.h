// What the app tells the SDK when the facade is created: the game id, the hosting scene component
// and the game delegate. The app derives from it and overrides what it supplies; every other
// setting keeps the SDK's default.
#pragma once

#include <memory>
#include <string>

#include "sdk/publisher/PemvoComponentBase.h"
#include "sdk/publisher/PemvoListeners.h"

namespace pemvo {

class PemvoConfigurationProvider {
 public:
  explicit PemvoConfigurationProvider(std::string gameId) : gameId_(std::move(gameId)) {}
  virtual ~PemvoConfigurationProvider() = default;

  const std::string& GameId() const { return gameId_; }
  virtual std::shared_ptr<PemvoComponentBase> SceneComponent() { return nullptr; }
  virtual PemvoGameDelegate* GameDelegate() { return nullptr; }
  // The publisher's service ("http://host:port"); the default is PemvoSDKRunningTimeConfig's.
  virtual std::string ServerUrl();

 private:
  std::string gameId_;
};

}  // namespace pemvo
