#include "tools/devserver/http_server.h"

#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "engine/log.h"
#include "engine/text.h"
#include "tools/devserver/flow_switches.h"
#include "tools/devserver/sdk_endpoints.h"
#include "tools/devserver/standin_endpoints.h"

namespace devserver {

namespace fs = std::filesystem;

namespace {

constexpr size_t kKeptRecords = 1000;
constexpr size_t kChunk = 64 * 1024;
constexpr uint64_t kMaxGeneratedBytes = uint64_t{1} << 32;

bool ParseInt(std::string_view s, int64_t& out) {
  if (s.empty() || s.size() > 18) return false;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    s.remove_prefix(1);
    if (s.empty()) return false;
  }
  int64_t v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  out = neg ? -v : v;
  return true;
}

// httplib files the peer's addresses among the request headers.
bool IsPseudoHeader(const std::string& k) {
  return k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT";
}

const char* ContentTypeFor(const fs::path& p) {
  const std::string ext = eng::AsciiLower(p.extension().string());
  if (ext == ".json") return "application/json";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".wav") return "audio/wav";
  if (ext == ".ogg") return "audio/ogg";
  if (ext == ".mp3") return "audio/mpeg";
  if (ext == ".lua") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// What a handler answers with: the bytes come from `read` on demand, so large files and generated
// bodies are never held whole.
struct Source {
  uint64_t size = 0;
  std::function<bool(uint64_t offset, size_t len, char* out)> read;

  static Source Text(std::string text) {
    auto s = std::make_shared<std::string>(std::move(text));
    return {s->size(), [s](uint64_t off, size_t len, char* out) {
              std::memcpy(out, s->data() + off, len);
              return true;
            }};
  }
};

template <class Writer>
void WriteFault(Writer& w, const std::string& path, const Fault& f) {
  w.StartObject();
  w.Key("path");
  w.String(path.c_str());
  w.Key("delay_ms");
  w.Int(f.delayMs);
  w.Key("stall");
  w.Bool(f.stall);
  w.Key("cut_after");
  w.Int64(f.cutAfter);
  w.Key("status");
  w.Int(f.status);
  w.Key("ignore_range");
  w.Bool(f.ignoreRange);
  w.Key("length_delta");
  w.Int64(f.lengthDelta);
  w.EndObject();
}

// Calls fn(fd) for every socket of this process bound to 127.0.0.1:port.
template <class F>
void ForEachLoopbackSocketOn(uint16_t port, F&& fn) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (...) {
      continue;
    }
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET) continue;
    if (ntohs(local.sin_port) == port && local.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) fn(fd);
  }
}

// httplib keeps an idle keep-alive connection's thread waiting for its next request until the
// keep-alive time-out, even after stop(). Shutting down the connections we accepted (their local
// port is ours) wakes those threads at once. Client sockets of the same process that talk to us
// have other local ports and are left alone.
void ShutDownAcceptedSockets(uint16_t port) {
  ForEachLoopbackSocketOn(port, [](int fd) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) shutdown(fd, SHUT_RDWR);  // connected
  });
}

// The httplib library listens with a backlog of 5, so a burst of connects (a client opening 100
// connections at once) loses SYNs and waits for their 1 s, 3 s, ... retransmits. Listening again on
// the bound socket raises the backlog (Linux updates it in place).
void WidenListenBacklog(uint16_t port) {
  ForEachLoopbackSocketOn(port, [](int fd) {
    int listening = 0;
    socklen_t len = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) == 0 && listening) ::listen(fd, SOMAXCONN);
  });
}

}  // namespace

std::optional<std::pair<std::string, Fault>> ParseFaultSpec(std::string_view spec, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<std::pair<std::string, Fault>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::string path = "*";
  if (!spec.empty() && (spec[0] == '/' || spec[0] == '*')) {
    const size_t colon = spec.find(':');
    if (colon == std::string_view::npos) return fail("a fault spec with a path needs ':' before its keys");
    path = std::string(spec.substr(0, colon));
    spec.remove_prefix(colon + 1);
  }
  Fault f;
  while (!spec.empty()) {
    const size_t comma = spec.find(',');
    std::string_view item = spec.substr(0, comma);
    spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    const std::string_view key = item.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1);
    int64_t n = 0;
    const bool isNum = ParseInt(value, n);
    if (key == "stall") {
      f.stall = true;
    } else if (key == "ignore-range") {
      f.ignoreRange = true;
    } else if (key == "delay" && isNum && n >= 0 && n <= 3600000) {
      f.delayMs = static_cast<int>(n);
    } else if (key == "cut" && isNum && n >= 0) {
      f.cutAfter = n;
    } else if (key == "status" && isNum && n >= 100 && n <= 999) {
      f.status = static_cast<int>(n);
    } else if (key == "length" && isNum) {
      f.lengthDelta = n;
    } else {
      return fail("bad fault item '" + std::string(item) + "'");
    }
  }
  if (f.empty()) return fail("the fault spec names no fault");
  return std::make_pair(path, f);
}

struct HttpServer::Impl {
  std::unique_ptr<httplib::Server> svr;
  std::thread thread;
  Options opts;
  std::atomic<uint16_t> port{0};
  std::atomic<bool> running{false};

  mutable std::mutex mu;
  std::condition_variable wake;  // delays and stalls wait here
  bool stopping = false;
  std::map<std::string, Fault> faults;
  std::string loginFile;
  std::unique_ptr<SdkEndpoints> sdk;
  std::unique_ptr<StandInEndpoints> standin;
  std::unique_ptr<FlowSwitches> flow;

  std::deque<RequestRecord> recent;
  size_t total = 0;
  std::map<std::string, size_t> perPath;
  mutable std::condition_variable requestSeen;

  // ---- faults and records ----

  Fault FaultFor(const std::string& path) const {
    std::lock_guard lock(mu);
    if (auto it = faults.find(path); it != faults.end()) return it->second;
    if (auto it = faults.find("*"); it != faults.end()) return it->second;
    return {};
  }

  void Record(const httplib::Request& req) {
    RequestRecord r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [k, v] : req.headers)
      if (!IsPseudoHeader(k)) r.headers.emplace_back(k, v);
    r.bodySize = req.body.size();
    r.body = req.body.substr(0, 64 * 1024);
    r.remotePort = req.remote_port;
    {
      std::lock_guard lock(mu);
      ++total;
      ++perPath[req.path];
      recent.push_back(std::move(r));
      if (recent.size() > kKeptRecords) recent.pop_front();
    }
    requestSeen.notify_all();
  }

  // Applies delay, stall and status faults; true when the answer was given here.
  bool ApplyEarlyFaults(const httplib::Request& req, httplib::Response& res, const Fault& f) {
    std::unique_lock lock(mu);
    if (f.delayMs > 0) wake.wait_for(lock, std::chrono::milliseconds(f.delayMs), [&] { return stopping; });
    if (f.stall) {
      wake.wait(lock, [&] {
        if (stopping) return true;
        auto it = faults.find(req.path);
        if (it == faults.end()) it = faults.find("*");
        return it == faults.end() || !it->second.stall;
      });
    }
    if (stopping) {
      res.status = 503;
      res.set_header("Connection", "close");
      return true;
    }
    if (f.status > 0) {
      lock.unlock();
      res.status = f.status;
      res.set_content("fault status " + std::to_string(f.status), "text/plain");
      return true;
    }
    return false;
  }

  // Wraps every served endpoint: records it, applies the faults, and keeps httplib's own range
  // handling out of the way (ours checks bounds and knows the faults).
  httplib::Server::Handler Wrap(std::function<void(const httplib::Request&, httplib::Response&, const Fault&)> fn) {
    return [this, fn](const httplib::Request& req, httplib::Response& res) {
      // The request object is not const inside httplib; clearing its parsed ranges stops it from
      // slicing our bodies a second time.
      const_cast<httplib::Request&>(req).ranges.clear();
      Record(req);
      const Fault f = FaultFor(req.path);
      if (ApplyEarlyFaults(req, res, f)) return;
      fn(req, res, f);
    };
  }

  // ---- answering with a body ----

  static void Send(const httplib::Request& req, httplib::Response& res, int status, const std::string& contentType,
                   Source src, const Fault& f, bool rangesAllowed) {
    uint64_t start = 0, len = src.size;
    res.set_header("Accept-Ranges", "bytes");
    if (rangesAllowed && status == 200 && !f.ignoreRange && req.has_header("Range")) {
      const std::string range = req.get_header_value("Range");
      if (range.rfind("bytes=", 0) == 0 && range.find(',') == std::string::npos) {
        std::string_view spec = std::string_view(range).substr(6);
        const size_t dash = spec.find('-');
        int64_t a = -1, b = -1;
        bool ok = dash != std::string_view::npos;
        if (ok && dash > 0) ok = ParseInt(spec.substr(0, dash), a) && a >= 0;
        if (ok && dash + 1 < spec.size()) ok = ParseInt(spec.substr(dash + 1), b) && b >= 0;
        if (ok && a < 0 && b < 0) ok = false;
        if (ok) {
          const auto size = static_cast<int64_t>(src.size);
          if (a < 0) {  // the last b bytes
            a = std::max<int64_t>(0, size - b);
            b = size - 1;
          } else if (b < 0 || b >= size) {
            b = size - 1;
          }
          if (a >= size || b < a) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            res.set_content("", "text/plain");
            return;
          }
          status = 206;
          start = static_cast<uint64_t>(a);
          len = static_cast<uint64_t>(b - a + 1);
          res.set_header("Content-Range",
                         "bytes " + std::to_string(a) + "-" + std::to_string(b) + "/" + std::to_string(size));
        }
      }
    }
    res.status = status;
    const int64_t announcedSigned = static_cast<int64_t>(len) + f.lengthDelta;
    const uint64_t announced = announcedSigned > 0 ? static_cast<uint64_t>(announcedSigned) : 0;
    const int64_t cut = f.cutAfter;
    if (announced == 0 && len == 0) {
      res.set_content("", contentType.c_str());
      return;
    }
    auto read = src.read;
    res.set_content_provider(
        announced, contentType.c_str(),
        [read, start, len, announced, cut](size_t offset, size_t, httplib::DataSink& sink) {
          uint64_t written = offset;
          uint64_t limit = len;
          if (cut >= 0) limit = std::min<uint64_t>(limit, static_cast<uint64_t>(cut));
          std::vector<char> buf;
          // A shorter announcement ends httplib's loop early, so everything goes out in this call.
          do {
            if (written >= limit) break;
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, limit - written));
            buf.resize(n);
            if (!read(start + written, n, buf.data())) return false;
            if (!sink.write(buf.data(), n)) return false;
            written += n;
          } while (announced < len);
          if (cut >= 0 && written >= static_cast<uint64_t>(cut) && written < announced) return false;  // cut
          if (written >= len && announced > len) return false;  // announced more than there is
          return true;
        });
  }

  // ---- endpoints ----

  void ServeFile(const httplib::Request& req, httplib::Response& res, const Fault& f) {
    if (opts.contentDir.empty()) {
      res.status = 404;
      res.set_content("no content folder", "text/plain");
      return;
    }
    // Refuse anything that could leave the content folder.
    const std::string& p = req.path;
    bool bad = p.empty() || p[0] != '/' || p.find('\\') != std::string::npos || p.find('\0') != std::string::npos;
    for (const auto& part : fs::path(p)) bad = bad || part == "..";
    const fs::path file = fs::path(opts.contentDir) / fs::path(p).relative_path();
    std::error_code ec;
    if (bad || !fs::is_regular_file(file, ec)) {
      res.status = 404;
      res.set_content("not found: " + p, "text/plain");
      return;
    }
    const uint64_t size = fs::file_size(file, ec);
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (ec || !*in) {
      res.status = 500;
      res.set_content("cannot read " + p, "text/plain");
      return;
    }
    auto fileMu = std::make_shared<std::mutex>();
    Source src{size, [in, fileMu](uint64_t off, size_t len, char* out) {
                 std::lock_guard lock(*fileMu);
                 in->clear();
                 in->seekg(static_cast<std::streamoff>(off));
                 in->read(out, static_cast<std::streamsize>(len));
                 return static_cast<size_t>(in->gcount()) == len;
               }};
    Send(req, res, 200, ContentTypeFor(file), std::move(src), f, true);
  }

  void ServeLogin(const httplib::Request& req, httplib::Response& res, const Fault& f) {
    std::string file;
    {
      std::lock_guard lock(mu);
      file = loginFile;
    }
    if (file.empty() || flow->ChangesTheAnswer()) {
      // No answer file, or a switch that breaks the answer: the start-up switches answer
      // (flow_switches.h).
      flow->AnswerLoginAddress(req, res);
      return;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      res.status = 500;
      res.set_content("cannot read the login-address answer " + file, "text/plain");
      return;
    }
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Send(req, res, 200, "application/json", Source::Text(std::move(body)), f, false);
  }

  static void ServeEcho(const httplib::Request& req, httplib::Response& res, const Fault& f) {
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    w.StartObject();
    w.Key("method");
    w.String(req.method.c_str());
    w.Key("path");
    w.String(req.path.c_str());
    w.Key("query");
    const size_t q = req.target.find('?');
    w.String(q == std::string::npos ? "" : req.target.substr(q + 1).c_str());
    w.Key("headers");
    w.StartObject();
    std::map<std::string, std::string> headers;
    for (const auto& [k, v] : req.headers) {
      if (IsPseudoHeader(k)) continue;
      auto [it, inserted] = headers.emplace(eng::AsciiLower(k), v);
      if (!inserted) it->second += ", " + v;
    }
    for (const auto& [k, v] : headers) {
      w.Key(k.c_str());
      w.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
    }
    w.EndObject();
    w.Key("body");
    w.String(req.body.data(), static_cast<rapidjson::SizeType>(req.body.size()));
    w.Key("body_size");
    w.Uint64(req.body.size());
    w.Key("params");
    w.StartObject();
    for (const auto& [k, v] : req.params) {
      w.Key(k.c_str());
      w.String(v.c_str());
    }
    w.EndObject();
    w.Key("files");
    w.StartArray();
    for (const auto& [key, file] : req.files) {
      w.StartObject();
      w.Key("name");
      w.String(file.name.c_str());
      w.Key("filename");
      w.String(file.filename.c_str());
      w.Key("content_type");
      w.String(file.content_type.c_str());
      w.Key("content");
      w.String(file.content.data(), static_cast<rapidjson::SizeType>(file.content.size()));
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    Send(req, res, 200, "application/json", Source::Text(sb.GetString()), f, false);
  }

  static void ServeStatus(const httplib::Request& req, httplib::Response& res, const Fault& f) {
    int64_t code = 0;
    if (!ParseInt(req.matches[1].str(), code) || code < 100 || code > 999) {
      res.status = 400;
      res.set_content("bad status", "text/plain");
      return;
    }
    Send(req, res, static_cast<int>(code), "text/plain", Source::Text("status " + std::to_string(code)), f, false);
  }

  static void ServeBytes(const httplib::Request& req, httplib::Response& res, const Fault& f) {
    int64_t n = 0;
    if (!ParseInt(req.matches[1].str(), n) || n < 0 || static_cast<uint64_t>(n) > kMaxGeneratedBytes) {
      res.status = 400;
      res.set_content("bad size", "text/plain");
      return;
    }
    Source src{static_cast<uint64_t>(n), [](uint64_t off, size_t len, char* out) {
                 for (size_t i = 0; i < len; ++i) out[i] = static_cast<char>(((off + i) * 7 + 3) & 255);
                 return true;
               }};
    Send(req, res, 200, "application/octet-stream", std::move(src), f, true);
  }

  void FaultControl(const httplib::Request& req, httplib::Response& res) {
    if (req.method == "DELETE") {
      std::lock_guard lock(mu);
      if (req.has_param("path"))
        faults.erase(req.get_param_value("path"));
      else
        faults.clear();
      wake.notify_all();
      res.set_content("{\"ok\":true}", "application/json");
      return;
    }
    if (req.method == "GET") {
      rapidjson::StringBuffer sb;
      rapidjson::Writer<rapidjson::StringBuffer> w(sb);
      w.StartArray();
      {
        std::lock_guard lock(mu);
        for (const auto& [p, f] : faults) WriteFault(w, p, f);
      }
      w.EndArray();
      res.set_content(sb.GetString(), "application/json");
      return;
    }
    std::string path = "*";
    Fault f;
    rapidjson::Document d;
    d.Parse(req.body.c_str());
    if (!d.HasParseError() && d.IsObject()) {
      auto num = [&](const char* k, int64_t def) { return d.HasMember(k) && d[k].IsInt64() ? d[k].GetInt64() : def; };
      auto flag = [&](const char* k) { return d.HasMember(k) && d[k].IsBool() && d[k].GetBool(); };
      if (d.HasMember("path") && d["path"].IsString()) path = d["path"].GetString();
      f.delayMs = static_cast<int>(std::clamp<int64_t>(num("delay_ms", 0), 0, 3600000));
      f.stall = flag("stall");
      f.cutAfter = num("cut_after", -1);
      f.status = static_cast<int>(std::clamp<int64_t>(num("status", 0), 0, 999));
      f.ignoreRange = flag("ignore_range");
      f.lengthDelta = num("length_delta", 0);
    } else {
      std::string error;
      auto parsed = ParseFaultSpec(req.body, &error);
      if (!parsed) {
        res.status = 400;
        res.set_content(error, "text/plain");
        return;
      }
      path = parsed->first;
      f = parsed->second;
    }
    {
      std::lock_guard lock(mu);
      if (f.empty())
        faults.erase(path);
      else
        faults[path] = f;
      wake.notify_all();
    }
    res.set_content("{\"ok\":true}", "application/json");
  }
};

HttpServer::HttpServer() : impl_(std::make_unique<Impl>()) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(const Options& options) {
  Impl& m = *impl_;
  if (m.running) {
    eng::Log::Error("devserver: the HTTP server runs already");
    return false;
  }
  m.opts = options;
  {
    std::lock_guard lock(m.mu);
    m.stopping = false;
    if (!options.loginUrlFile.empty()) m.loginFile = options.loginUrlFile;
  }
  m.svr = std::make_unique<httplib::Server>();
  httplib::Server& s = *m.svr;
  const int threads = std::max(4, options.threads);
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.set_keep_alive_max_count(1000000);
  s.set_keep_alive_timeout(5);
  s.set_read_timeout(5);
  s.set_write_timeout(30);
  s.set_tcp_nodelay(true);
  // httplib's default also sets SO_REUSEPORT, which would let a second server share the port.
  s.set_socket_options([](int sock) {
    int one = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  });
  s.set_payload_max_length(size_t{64} << 20);

  auto control = [&m](const httplib::Request& req, httplib::Response& res) { m.FaultControl(req, res); };
  s.Get("/__fault", control);
  s.Post("/__fault", control);
  s.Delete("/__fault", control);
  s.Get("/__requests", [&m](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(m.mu);
    res.set_content("{\"count\":" + std::to_string(m.total) + "}", "application/json");
  });

  auto login = m.Wrap([&m](const httplib::Request& q, httplib::Response& r, const Fault& f) { m.ServeLogin(q, r, f); });
  auto echo = m.Wrap(&Impl::ServeEcho);
  auto status = m.Wrap(&Impl::ServeStatus);
  for (const char* pattern : {"/qor/open/loginUrl", "/echo(/.*)?", "/status/(\\d+)"}) {
    const auto& h = pattern[1] == 'q' ? login : pattern[1] == 'e' ? echo : status;
    s.Get(pattern, h);
    s.Post(pattern, h);
    s.Put(pattern, h);
    s.Delete(pattern, h);
    s.Patch(pattern, h);
  }
  s.Options("/echo(/.*)?", echo);
  if (!options.sdkDir.empty()) {
    m.sdk = std::make_unique<SdkEndpoints>(options.sdkDir);
    m.sdk->Install(s, [&m](auto fn) { return m.Wrap(std::move(fn)); });
  }
  m.standin = std::make_unique<StandInEndpoints>();
  m.standin->Install(s, [&m](auto fn) { return m.Wrap(std::move(fn)); });
  m.flow = std::make_unique<FlowSwitches>(m.sdk.get(), options.sdkDir);
  m.flow->Install(s);
  s.Get("/bytes/(\\d+)", m.Wrap(&Impl::ServeBytes));
  s.Get("/.*", m.Wrap([&m](const httplib::Request& q, httplib::Response& r, const Fault& f) { m.ServeFile(q, r, f); }));
  // Other methods on any other path: faults still apply (a stalled POST must stall), then 405.
  auto notAllowed = m.Wrap([](const httplib::Request&, httplib::Response& r, const Fault&) {
    r.status = 405;
    r.set_header("Allow", "GET, HEAD");
    r.set_content("method not allowed", "text/plain");
  });
  s.Post("/.*", notAllowed);
  s.Put("/.*", notAllowed);
  s.Delete("/.*", notAllowed);
  s.Patch("/.*", notAllowed);

  int port = options.port;
  if (port == 0) {
    port = s.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
      eng::Log::Error("devserver: cannot bind a free port on 127.0.0.1");
      m.svr.reset();
      return false;
    }
  } else if (!s.bind_to_port("127.0.0.1", port)) {
    eng::Log::Error("devserver: cannot bind 127.0.0.1:" + std::to_string(port));
    m.svr.reset();
    return false;
  }
  m.port = static_cast<uint16_t>(port);
  WidenListenBacklog(m.port);
  m.thread = std::thread([&s] { s.listen_after_bind(); });
  // stop() only works once the listen loop runs.
  for (int i = 0; i < 5000 && !s.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m.running = true;
  return true;
}

bool HttpServer::running() const { return impl_->running; }
SdkEndpoints* HttpServer::sdk() const { return impl_->sdk.get(); }
StandInEndpoints* HttpServer::standin() const { return impl_->standin.get(); }
FlowSwitches* HttpServer::flow() const { return impl_->flow.get(); }
uint16_t HttpServer::port() const { return impl_->port; }
std::string HttpServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port.load()); }

void HttpServer::Stop() {
  Impl& m = *impl_;
  if (!m.svr) return;
  {
    std::lock_guard lock(m.mu);
    m.stopping = true;
  }
  m.wake.notify_all();
  m.svr->stop();
  ShutDownAcceptedSockets(m.port);
  if (m.thread.joinable()) m.thread.join();
  m.svr.reset();
  m.running = false;
}

void HttpServer::SetFault(const std::string& path, const Fault& fault) {
  std::lock_guard lock(impl_->mu);
  if (fault.empty())
    impl_->faults.erase(path);
  else
    impl_->faults[path] = fault;
  impl_->wake.notify_all();
}

void HttpServer::ClearFault(const std::string& path) {
  std::lock_guard lock(impl_->mu);
  impl_->faults.erase(path);
  impl_->wake.notify_all();
}

void HttpServer::ClearFaults() {
  std::lock_guard lock(impl_->mu);
  impl_->faults.clear();
  impl_->wake.notify_all();
}

std::vector<std::pair<std::string, Fault>> HttpServer::faults() const {
  std::lock_guard lock(impl_->mu);
  return {impl_->faults.begin(), impl_->faults.end()};
}

void HttpServer::SetLoginUrlFile(std::string path) {
  std::lock_guard lock(impl_->mu);
  impl_->loginFile = std::move(path);
}

size_t HttpServer::requestCount() const {
  std::lock_guard lock(impl_->mu);
  return impl_->total;
}

size_t HttpServer::requestCount(const std::string& path) const {
  std::lock_guard lock(impl_->mu);
  auto it = impl_->perPath.find(path);
  return it == impl_->perPath.end() ? 0 : it->second;
}

std::vector<RequestRecord> HttpServer::requests() const {
  std::lock_guard lock(impl_->mu);
  return {impl_->recent.begin(), impl_->recent.end()};
}

void HttpServer::ClearRequests() {
  std::lock_guard lock(impl_->mu);
  impl_->recent.clear();
  impl_->perPath.clear();
  impl_->total = 0;
}

bool HttpServer::WaitForRequests(const std::string& path, size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mu);
  return impl_->requestSeen.wait_for(lock, timeout, [&] {
    auto it = impl_->perPath.find(path);
    return it != impl_->perPath.end() && it->second >= n;
  });
}

}  // namespace devserver
