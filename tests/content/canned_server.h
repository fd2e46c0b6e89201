// A tiny HTTP peer on 127.0.0.1 for answers no real server gives on demand: each connection's
// request (its header block) goes to a handler that writes the raw answer; the connection is then
// closed. Port 0, bounded waits, stopped and joined by the destructor.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_content {

class CannedServer {
 public:
  // handler(request head, send): send(bytes) writes to the peer; send returns false once the peer
  // is gone. `stopping()` tells a handler that waits to give up.
  using Send = std::function<bool(const std::string&)>;
  using Handler = std::function<void(const std::string& request, const Send& send)>;

  explicit CannedServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~CannedServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  bool stopping() const { return stop_.load(); }
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string head;
      char buf[4096];
      while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(head);
      }
      Send send = [c](const std::string& bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
          const ssize_t n = ::send(c, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
          if (n <= 0) return false;
          off += static_cast<size_t>(n);
        }
        return true;
      };
      handler_(head, send);
      ::close(c);
    }
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// The start of a "Range: bytes=N-" header, or -1.
inline long long RangeStartOf(const std::string& request) {
  const auto at = request.find("Range: bytes=");
  if (at == std::string::npos) return -1;
  return std::stoll(request.substr(at + 13));
}

// A handler serving the files of `folder` (GET path = file path, "bytes=N-" ranges honoured)
// slowly: pieces of 8 KiB at about `bytesPerSecond`.
inline CannedServer::Handler SlowFolder(std::string folder, double bytesPerSecond, const std::atomic<bool>* stop) {
  return [folder, bytesPerSecond, stop](const std::string& req, const CannedServer::Send& send) {
    const size_t sp = req.find(' '), sp2 = req.find(' ', sp + 1);
    std::ifstream in(folder + req.substr(sp + 1, sp2 - sp - 1), std::ios::binary);
    if (!in) return (void)send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const long long start = RangeStartOf(req);
    std::string head;
    size_t from = 0;
    if (start >= 0 && static_cast<size_t>(start) < body.size()) {
      from = static_cast<size_t>(start);
      head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-" +
             std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) + "\r\n";
    } else {
      head = "HTTP/1.1 200 OK\r\n";
    }
    if (!send(head + "Content-Length: " + std::to_string(body.size() - from) + "\r\nConnection: close\r\n\r\n")) return;
    constexpr size_t kPiece = 8192;
    const auto pause = std::chrono::duration<double>(kPiece / bytesPerSecond);
    for (size_t at = from; at < body.size() && !stop->load(); at += kPiece) {
      if (!send(body.substr(at, kPiece))) return;
      std::this_thread::sleep_for(pause);
    }
  };
}

}  // namespace testing_content
