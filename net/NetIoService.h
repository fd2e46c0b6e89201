// The socket layer's completion threads: one process-wide asio::io_context run by a small pool of
// threads. Created on first use and kept for the whole process (sockets of long-lived clients may
// outlive every static destructor that could stop it), so it is never torn down.
#pragma once

#include <asio/io_context.hpp>

#include <thread>

namespace net {

class NetIoService {
 public:
  static constexpr int kThreads = 2;

  static NetIoService& Instance();
  asio::io_context& context() { return io_; }
  // True on one of the completion threads.
  bool InCompletionThread();

 private:
  NetIoService();
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread threads_[kThreads];
};

}  // namespace net
