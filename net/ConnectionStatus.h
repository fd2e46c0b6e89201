// The connection status of the TCP client; the values reach the scripts through the event bus.
#pragma once

#include <cstdint>

namespace net {

enum class ConnectionStatus : int32_t {
  NONE = 0,
  TRY_CONNECTING = 1,
  CONNECTED = 2,
  CONNECT_FAILED = 3,
  RECONNECTION = 4,  // never entered by the client
  CLOSED = 5,
  NONET = 6,
  CHANGENET = 7,
  RECPACKERROR = 8,
  HEARTBEATLOST = 9,  // never entered by the client
  TIMEOUT = 10,
};

inline const char* ConnectionStatusName(ConnectionStatus s) {
  switch (s) {
    case ConnectionStatus::NONE: return "NONE";
    case ConnectionStatus::TRY_CONNECTING: return "TRY_CONNECTING";
    case ConnectionStatus::CONNECTED: return "CONNECTED";
    case ConnectionStatus::CONNECT_FAILED: return "CONNECT_FAILED";
    case ConnectionStatus::RECONNECTION: return "RECONNECTION";
    case ConnectionStatus::CLOSED: return "CLOSED";
    case ConnectionStatus::NONET: return "NONET";
    case ConnectionStatus::CHANGENET: return "CHANGENET";
    case ConnectionStatus::RECPACKERROR: return "RECPACKERROR";
    case ConnectionStatus::HEARTBEATLOST: return "HEARTBEATLOST";
    case ConnectionStatus::TIMEOUT: return "TIMEOUT";
  }
  return "?";
}

}  // namespace net
