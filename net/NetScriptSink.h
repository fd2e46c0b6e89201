// How received packets reach the scripts: the script host implements this over its global
// "CSToLuaSendNetMsg" and installs it with NetWorkManager::SetScriptSink. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace net {

class NetScriptSink {
 public:
  virtual ~NetScriptSink() = default;
  // Calls "CSToLuaSendNetMsg"(msgId, msgData, res), looking the global up (and caching it) when no
  // handler is cached. False when the global is absent: the packet is dropped and the next call
  // looks again. A script error may be thrown as an exception; the script client logs it and goes
  // on with the frame's remaining packets.
  virtual bool CallNetMsg(uint32_t msgId, const std::vector<uint8_t>& msgData, uint32_t res) = 0;
  // Drops the cached handler (a disconnect happened): the next CallNetMsg reads the global again.
  virtual void ResetHandler() {}
};

}  // namespace net
