// The script client's interface, in the namespace the scripts know it by.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "net/ConnectionStatus.h"

namespace Tarnwise::Net {

class ISimpleNet {
 public:
  using ConnectNotifyFn = std::function<void(net::ConnectionStatus)>;
  virtual ~ISimpleNet() = default;
  virtual void Connect(const std::string& host, int32_t port, ConnectNotifyFn onConnected) = 0;
  virtual void DisConnect(int32_t timeout = 0) = 0;
  virtual void UpdateNetwork(float deltaTime) = 0;
};

}  // namespace Tarnwise::Net

namespace net {
using Tarnwise::Net::ISimpleNet;
}
