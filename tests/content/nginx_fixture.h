// nginx on loopback, as the test's own child: serves a folder on a free port of 127.0.0.1, in the
// foreground (no daemon, no master process), stopped and reaped when the object goes away.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace testing_content {

inline int PickFreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

inline bool CanConnect(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

class NginxServer {
 public:
  // Serves `root` (an existing folder). Throws when nginx does not come up within a few seconds.
  // `limitRate` (nginx's limit_rate, e.g. "4m") slows every answer down; empty: full speed.
  explicit NginxServer(const std::filesystem::path& root, std::string limitRate = {}) : limitRate_(std::move(limitRate)) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/content_nginx_XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    prefix_ = tmpl;
    ::chmod(prefix_.c_str(), 0755);
    fs::create_directories(prefix_ / "logs");
    fs::create_directories(prefix_ / "tmp");
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
      port_ = PickFreePort();
      WriteConfig(root);
      Start();
      if (!WaitReady()) Stop();
    }
    if (pid_ <= 0) throw std::runtime_error("nginx did not start; see " + (prefix_ / "logs/error.log").string());
  }
  ~NginxServer() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(prefix_, ec);
  }
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  void WriteConfig(const std::filesystem::path& root) {
    std::ofstream c(prefix_ / "nginx.conf");
    const std::string p = prefix_.string();
    c << "worker_processes 1;\n"
      << "master_process off;\n"
      << "pid " << p << "/nginx.pid;\n"
      << "error_log " << p << "/logs/error.log warn;\n"
      << "events { worker_connections 256; }\n"
      << "http {\n"
      << "  access_log off;\n"
      << "  client_body_temp_path " << p << "/tmp/body;\n"
      << "  proxy_temp_path " << p << "/tmp/proxy;\n"
      << "  fastcgi_temp_path " << p << "/tmp/fastcgi;\n"
      << "  uwsgi_temp_path " << p << "/tmp/uwsgi;\n"
      << "  scgi_temp_path " << p << "/tmp/scgi;\n"
      << "  default_type application/octet-stream;\n"
      << "  sendfile on;\n"
      << "  keepalive_requests 1000000;\n"
      << "  keepalive_timeout 120s;\n"
      << (limitRate_.empty() ? std::string() : "  limit_rate " + limitRate_ + ";\n")
      << "  server {\n"
      << "    listen 127.0.0.1:" << port_ << ";\n"
      << "    root " << std::filesystem::absolute(root).string() << ";\n"
      << "    location / { }\n"
      << "  }\n"
      << "}\n";
  }
  void Start() {
    std::error_code ec;
    std::filesystem::remove(prefix_ / "nginx.pid", ec);
    const std::string conf = (prefix_ / "nginx.conf").string();
    const std::string prefix = prefix_.string() + "/";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("nginx", "nginx", "-g", "daemon off;", "-c", conf.c_str(), "-p", prefix.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
  }
  bool WaitReady() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;  // exited (port taken, bad config)
        return false;
      }
      // nginx writes its pid file only after it has bound its port: a listener found on the port
      // before that may be somebody else's.
      std::error_code ec;
      if (std::filesystem::exists(prefix_ / "nginx.pid", ec) && CanConnect(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
  }

  std::string limitRate_;
  std::filesystem::path prefix_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace testing_content
