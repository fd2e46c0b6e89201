#include "sdk/publisher/PemvoRuntime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/application.h"
#include "engine/json_reader.h"
#include "engine/log.h"
#include "engine/time.h"
#include "sdk/publisher/PemvoComponentBase.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"

namespace pemvo {

// ---- settings ----

std::string PemvoSDKRunningTimeConfig::ServerUrl() {
  std::string url = SERVER_URL;
  if (url.empty()) {
    const char* env = std::getenv("PEMVO_SDK_SERVER");
    url = env && *env ? env : "http://127.0.0.1:8091";
  }
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

int64_t PemvoSDKRunningTimeConfig::ClientNow() {
  if (CLIENT_CLOCK) return CLIENT_CLOCK();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void PemvoSDKRunningTimeConfig::ResetForTests() {
  ENABLE_LOG = false;
  SERVER_URL.clear();
  REQUEST_TIMEOUT_MS = 5000;
  EVENT_BATCH = 200;
  EVENT_FLUSH_SECONDS = 2.0;
  EVENT_RETRY_SECONDS = 5.0;
  EVENT_MAX_PENDING = 20000;
  EVENT_UPLOADS_IN_FLIGHT = 4;
  SUPPORT_POLL_SECONDS = 30.0;
  EXPERIMENTAL_UNLOCK_CODE = 7355608;
  CLIENT_CLOCK = nullptr;
}

// ---- value objects ----

std::string PemvoEasternStandardTime::ToString() const {
  const std::time_t t = static_cast<std::time_t>(Timestamp - 5 * 3600);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

namespace {
SessionPtr gCurrentSession;
}

SessionPtr PemvoSession::Current() { return gCurrentSession; }
void PemvoSession::SetCurrent(SessionPtr s) { gCurrentSession = std::move(s); }

std::string PemvoSession::Mask(const std::string& userId) {
  if (userId.size() <= 2) return "***";
  return "***" + userId.substr(userId.size() - 2);
}

std::string PemvoSession::ToString() const {
  return "PemvoSession(user " + Mask(userId_) + ", login type " + std::to_string(static_cast<int>(type_)) + ")";
}

// ---- answers ----

std::string HttpAnswer::ServiceError() const {
  if (json.IsObject()) {
    auto it = json.FindMember("error");
    if (it != json.MemberEnd() && it->value.IsString()) return it->value.GetString();
  }
  return {};
}

PemvoErrorPtr HttpAnswer::ToError() const {
  if (ok) return nullptr;
  std::string code = ServiceError();
  if (code.empty()) {
    if (status == 0) code = error.find("imed out") != std::string::npos ? "timeout" : "network";
    else if (status < 200 || status >= 300) code = "http_" + std::to_string(status);
    else code = "bad_answer";
  }
  return PemvoError::Make(code, error.empty() ? "status " + std::to_string(status) : error);
}

// ---- runtime ----

Runtime& Runtime::Get() {
  static Runtime r;
  return r;
}

void Runtime::Attach(PemvoComponentBase* host) {
  if (!host_) host_ = host;
}

void Runtime::Detach(PemvoComponentBase* host) {
  if (host_ == host) host_ = nullptr;
}

void Runtime::Post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

void Runtime::After(double seconds, std::function<void()> fn) {
  timers_.push_back({eng::Time::unscaledTime() + seconds, std::move(fn)});
}

void Runtime::Tick(PemvoComponentBase* from) {
  if (from != host_) return;
  // Finished calls, in the order they were sent.
  std::vector<Call> finished;
  for (auto it = calls_.begin(); it != calls_.end();) {
    if (it->request->isDone()) {
      finished.push_back(std::move(*it));
      it = calls_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& c : finished) {
    HttpAnswer a;
    const auto& req = *c.request;
    a.status = req.responseCode();
    if (req.downloadHandler()) a.body = req.downloadHandler()->text();
    if (req.isNetworkError()) {
      a.status = 0;
      a.error = req.error();
    } else {
      std::string why;
      const bool isObject = !a.body.empty() && eng::ReadJson(a.body, a.json, why) && a.json.IsObject();
      if (!isObject) a.json.SetObject();
      if (req.isHttpError()) a.error = "status " + std::to_string(a.status);
      else if (!isObject) a.error = "the answer is not a JSON object";
      else a.ok = true;
    }
    c.done(a);
  }
  // Due timers, then posted work (each list taken first: callbacks may add more).
  const double now = eng::Time::unscaledTime();
  std::vector<Timer> due;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->at <= now) {
      due.push_back(std::move(*it));
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& t : due) t.fn();
  std::vector<std::function<void()>> work;
  work.swap(posted_);
  for (auto& w : work) w();
  const auto tickers = tickers_;  // a ticker may remove itself
  for (const auto& [id, fn] : tickers) fn();
}

int Runtime::AddTicker(std::function<void()> fn) {
  tickers_.emplace_back(nextTicker_, std::move(fn));
  return nextTicker_++;
}

void Runtime::RemoveTicker(int id) {
  std::erase_if(tickers_, [id](const auto& t) { return t.first == id; });
}

void Runtime::Send(std::shared_ptr<eng::WebRequest> req, Done done, const std::string& token) {
  req->SetTimeoutMs(PemvoSDKRunningTimeConfig::REQUEST_TIMEOUT_MS);
  req->SetRequestHeader("Accept", "application/json");
  if (!token.empty()) req->SetRequestHeader("Authorization", "Bearer " + token);
  req->SendWebRequest();
  calls_.push_back({std::move(req), std::move(done)});
}

void Runtime::Get(std::string path, Done done, const std::string& token) {
  Send(eng::WebRequest::Get(PemvoSDKRunningTimeConfig::ServerUrl() + path), std::move(done), token);
}

void Runtime::Post(std::string path, std::string jsonBody, Done done, const std::string& token) {
  auto req = eng::WebRequest::Post(PemvoSDKRunningTimeConfig::ServerUrl() + path, jsonBody, "application/json");
  req->SetUseHttpContinue(false);
  Send(std::move(req), std::move(done), token);
}

void Runtime::Info(std::string_view text) {
  if (PemvoSDKRunningTimeConfig::ENABLE_LOG) eng::Log::Info("[Pemvo] " + std::string(text));
}
void Runtime::Warning(std::string_view text) { eng::Log::Warning("[Pemvo] " + std::string(text)); }
void Runtime::Error(std::string_view text) { eng::Log::Error("[Pemvo] " + std::string(text)); }

std::string Runtime::DataFolder() { return eng::Application::persistentDataPath() + "/pemvo"; }

void Runtime::ResetForTests() {
  for (auto& c : calls_) c.request->Abort();
  calls_.clear();
  timers_.clear();
  posted_.clear();
  tickers_.clear();
  host_ = nullptr;
}

// ---- component ----

PemvoComponentBase::~PemvoComponentBase() { Runtime::Get().Detach(this); }
void PemvoComponentBase::Awake() { Runtime::Get().Attach(this); }
void PemvoComponentBase::Start() {
  Runtime::Get().Attach(this);
  Runtime::Get().Tick(this);
}
void PemvoComponentBase::Update() { Runtime::Get().Tick(this); }
void PemvoComponentBase::OnDestroy() { Runtime::Get().Detach(this); }

// ---- helpers ----

std::string UrlEncode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool WriteFileAtomic(const std::string& path, std::string_view data, bool privateFile) {
  const std::string tmp = path + ".tmp";
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, privateFile ? 0600 : 0644);
  if (fd < 0) {
    Runtime::Error("cannot write " + path);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  if (ok && privateFile) ::chmod(tmp.c_str(), 0600);
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    Runtime::Error("cannot write " + path);
    return false;
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace pemvo
