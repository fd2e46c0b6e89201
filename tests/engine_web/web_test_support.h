// Shared by the HTTP tests (engine_web, web, devserver): the frame loop driver, an in-process dev
// server fixture and a scripted raw TCP peer for replies that no real server would send.
#pragma once

#include <cstdint>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/web/web_request.h"
#include "tests/support/temp_dir.h"
#include "tools/devserver/http_server.h"

namespace webtest {

// Steps frames until `done` holds; false when it did not within `limit` of wall time.
inline bool StepUntil(eng::Engine& e, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    e.Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Steps frames for `span` of wall time.
inline void StepFor(eng::Engine& e, std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    e.Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

inline bool Finish(eng::Engine& e, const std::shared_ptr<eng::WebRequestAsyncOperation>& op,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return StepUntil(e, [&] { return op->isDone(); }, limit);
}

// An engine and an in-process dev server on a free port, serving a temp content folder.
class DevServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devserver::HttpServer::Options o;
    o.contentDir = content.str();
    o.loginUrlFile = (content.path() / "login.json").string();
    ASSERT_TRUE(server.Start(o));
    base = server.baseUrl();
  }
  void TearDown() override {
    eng::WebRequest::AbortAll();
    server.Stop();
  }
  std::string Url(const std::string& path) const { return base + path; }

  testsupport::TempDir content;
  devserver::HttpServer server;
  eng::Engine engine;
  std::string base;
};

// A TCP peer on 127.0.0.1 that answers every connection with a script: write these bytes, wait
// for a release, write more, then close (or keep the connection open until stopped).
class RawServer {
 public:
  struct Step {
    std::string bytes;
    bool waitForRelease = false;  // wait for Release() before writing
  };

  explicit RawServer(std::vector<Step> script, bool closeAfter = true)
      : script_(std::move(script)), closeAfter_(closeAfter) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 16);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~RawServer() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
      released_ = true;
    }
    cv_.notify_all();
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int port() const { return port_; }
  std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  void Release() {
    {
      std::lock_guard lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
  }

 private:
  void Run() {
    for (;;) {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      // Read the request head before answering.
      std::string head;
      char buf[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
      for (const auto& s : script_) {
        if (s.waitForRelease) {
          std::unique_lock lock(mu_);
          cv_.wait(lock, [&] { return released_; });
        }
        if (!s.bytes.empty()) send(c, s.bytes.data(), s.bytes.size(), MSG_NOSIGNAL);
      }
      if (!closeAfter_) {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return stop_; });
      }
      close(c);
      std::lock_guard lock(mu_);
      if (stop_) return;
    }
  }

  std::vector<Step> script_;
  bool closeAfter_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  bool stop_ = false;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening, held while the object lives.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A host name that cannot resolve without any query leaving the machine: its first label is
// longer than DNS allows, so the resolver refuses it before sending anything.
// A mono 16-bit 8 kHz WAV of n samples, sample i = i.
inline std::string Wav(int n) {
  std::string data;
  for (int i = 0; i < n; ++i) {
    data.push_back(static_cast<char>(i & 0xFF));
    data.push_back(static_cast<char>((i >> 8) & 0xFF));
  }
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string fmt = u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16);
  std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "data" + u32(uint32_t(data.size())) + data;
  return "RIFF" + u32(uint32_t(body.size())) + body;
}

inline std::string UnresolvableHost() { return std::string(70, 'a') + ".invalid"; }

}  // namespace webtest
