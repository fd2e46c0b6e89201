// A status notification of the TCP client, queued for the main thread.
#pragma once

#include "net/ConnectionStatus.h"

namespace net {

struct NetNotify {
  explicit NetNotify(ConnectionStatus s = ConnectionStatus::NONE) : status(s) {}
  ConnectionStatus status;
};

}  // namespace net
