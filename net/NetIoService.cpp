#include "net/NetIoService.h"

#include <exception>
#include <string>

#include "engine/log.h"

namespace net {

NetIoService& NetIoService::Instance() {
  static NetIoService* service = new NetIoService();  // intentionally never destroyed
  return *service;
}

NetIoService::NetIoService() : io_(kThreads), work_(asio::make_work_guard(io_)) {
  for (auto& t : threads_) {
    t = std::thread([this] {
      for (;;) {
        try {
          io_.run();
          return;
        } catch (const std::exception& e) {
          // A completion handler must not end the pool: log and keep serving.
          eng::Log::Error(std::string("socket completion thread: ") + e.what());
        }
      }
    });
    t.detach();
  }
}

bool NetIoService::InCompletionThread() { return io_.get_executor().running_in_this_thread(); }

}  // namespace net
