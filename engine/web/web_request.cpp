#include "engine/web/web_request.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/text.h"

namespace eng {

namespace {

bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (c <= 32 || c >= 127) return false;
    if (std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  }
  return true;
}

std::string LastPathSegment(const std::string& url) {
  std::string_view u(url);
  if (auto q = u.find_first_of("?#"); q != std::string_view::npos) u = u.substr(0, q);
  if (auto s = u.rfind('/'); s != std::string_view::npos) u = u.substr(s + 1);
  return std::string(u);
}

// The platform's wording for connection failures, with libcurl's detail after it.
std::string DescribeCurlError(CURLcode code, const char* detail) {
  const char* what;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: what = "Cannot resolve destination host"; break;
    case CURLE_COULDNT_CONNECT: what = "Cannot connect to destination host"; break;
    case CURLE_OPERATION_TIMEDOUT: what = "Request timeout"; break;
    case CURLE_URL_MALFORMAT: what = "Malformed URL"; break;
    case CURLE_UNSUPPORTED_PROTOCOL: what = "Unsupported protocol"; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: what = "Unable to complete SSL connection"; break;
    case CURLE_GOT_NOTHING: what = "Received no data in response"; break;
    case CURLE_SEND_ERROR: what = "Failed to transmit data"; break;
    case CURLE_TOO_MANY_REDIRECTS: what = "Redirect limit exceeded"; break;
    case CURLE_FILE_COULDNT_READ_FILE: what = "Cannot read the file"; break;
    case CURLE_OUT_OF_MEMORY: what = "Out of memory"; break;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING: what = "Failed to receive data"; break;
    default: what = "Unknown Error"; break;
  }
  std::string d = detail && *detail ? detail : curl_easy_strerror(code);
  while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
  return std::string(what) + " (" + d + ")";
}

// A body longer than its Content-Length: libcurl reads exactly the announced length and leaves
// the rest on the kept connection (or, when it came in the same read as the headers, reports it
// only as an informational "Excess found" line, see OnDebug). Bytes already waiting on the
// connection right after the response, other than the start of another response, are that excess.
bool BytesWaitingOn(curl_socket_t sock) {
  pollfd p{sock, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;
  char peek[5];
  const ssize_t n = recv(sock, peek, sizeof peek, MSG_PEEK | MSG_DONTWAIT);
  return n > 0 && !(n == 5 && std::memcmp(peek, "HTTP/", 5) == 0);
}

int LocalPort(curl_socket_t sock) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
  return -1;
}

}  // namespace

// ---- download handlers ----

DownloadHandler::~DownloadHandler() = default;

std::string DownloadHandler::text() const {
  size_t start = 0;
  if (data_.size() >= 3 && data_[0] == 0xEF && data_[1] == 0xBB && data_[2] == 0xBF) start = 3;
  return std::string(data_.begin() + static_cast<std::ptrdiff_t>(start), data_.end());
}

void DownloadHandler::ReceiveData(std::span<const uint8_t> bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }

bool DownloadHandler::Complete() {
  done_ = true;
  return true;
}

bool DownloadHandlerTexture::Complete() {
  done_ = true;
  auto tex = Texture2D::Create(2, 2);
  if (!tex->LoadImage(data_, !readable_)) {
    error_ = "The body is not an image (" + tex->lastError() + ")";
    return false;
  }
  texture_ = std::move(tex);
  return true;
}

DownloadHandlerAudioClip::DownloadHandlerAudioClip(std::string url, AudioType type)
    : name_(LastPathSegment(url)), type_(type) {}

DownloadHandlerAudioClip::~DownloadHandlerAudioClip() = default;

bool DownloadHandlerAudioClip::Refuse(const std::string& why) {
  error_ = "The body is not audio of type " + std::string(AudioTypeName(type_)) + " (" + why + ")";
  if (clip_) clip_->SetLoadState(AudioDataLoadState::Failed);
  clip_.reset();
  return false;
}

void DownloadHandlerAudioClip::ReceiveData(std::span<const uint8_t> bytes) {
  DownloadHandler::ReceiveData(bytes);
  if (!streamAudio || streamFailed_ || (type_ != AudioType::WAV && type_ != AudioType::UNKNOWN)) return;
  if (!stream_) stream_ = std::make_unique<WavDecoder>();
  if (!stream_->Feed(bytes)) {
    streamFailed_ = true;
    return;
  }
  if (!clip_ && stream_->headerReady()) {
    clip_ = AudioClip::Create(name_, 0, stream_->channels(), stream_->frequency(), true);
    if (clip_) clip_->SetLoadState(AudioDataLoadState::Loading);
  }
  if (clip_) {
    std::vector<float> samples;
    stream_->TakeSamples(samples);
    clip_->AppendData(samples);
  }
}

bool DownloadHandlerAudioClip::Complete() {
  done_ = true;
  const bool wavLike = type_ == AudioType::WAV || type_ == AudioType::UNKNOWN;
  if (!wavLike) {
    const char* kind = data_.size() >= 4 && std::memcmp(data_.data(), "OggS", 4) == 0 ? "Ogg Vorbis" : "this encoding";
    return Refuse(std::string("decoding ") + kind + " is not supported, only WAV");
  }
  if (streamAudio) {
    if (streamFailed_ || !stream_ || !stream_->Finish()) return Refuse(stream_ ? stream_->error() : "no data");
    if (!clip_) return Refuse("no audio header");
    std::vector<float> samples;
    stream_->TakeSamples(samples);
    clip_->AppendData(samples);
  } else {
    std::string why;
    clip_ = AudioClip::FromWav(name_, data_, &why);
    if (!clip_) return Refuse(why);
  }
  if (compressed) {
    clip_->SetEncoded(data_);
    if (!streamAudio) clip_->SetLoadType(AudioClipLoadType::CompressedInMemory);
  }
  clip_->SetLoadState(AudioDataLoadState::Loaded);
  return true;
}

MultipartFormSection MultipartFormDataSection(std::string name, std::string_view text, std::string contentType) {
  return {std::move(name), Bytes(text.begin(), text.end()), {}, std::move(contentType)};
}

MultipartFormSection MultipartFormFileSection(std::string name, Bytes data, std::string fileName,
                                              std::string contentType) {
  if (fileName.empty()) fileName = "file.dat";
  return {std::move(name), std::move(data), std::move(fileName), std::move(contentType)};
}

const char* WebRequestResultName(WebRequestResult r) {
  switch (r) {
    case WebRequestResult::InProgress: return "InProgress";
    case WebRequestResult::Success: return "Success";
    case WebRequestResult::ConnectionError: return "ConnectionError";
    case WebRequestResult::ProtocolError: return "ProtocolError";
    case WebRequestResult::DataProcessingError: return "DataProcessingError";
  }
  return "?";
}

// ---- the libcurl side ----

namespace {
// Receive work per frame is bounded: once a pump has run for its budget, each transfer that gets
// more data is paused (libcurl keeps the chunk and the socket's backlog) and resumed at the next
// pump, so that a burst of large downloads never makes one long frame.
struct FrameBudget {
  using Clock = std::chrono::steady_clock;
  Clock::duration budget = std::chrono::milliseconds(4);
  Clock::time_point deadline{};
  bool active = false;
  std::vector<CURL*> paused;
};
FrameBudget gBudget;
}  // namespace

struct WebRequest::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  WebRequest* request = nullptr;
  std::string statusLine;
  bool excess = false;  // the server sent more body than it announced
  bool pausable = true;  // libcurl cannot pause a file:// read (it fails the transfer instead)
  char errbuf[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (mime) curl_mime_free(mime);
    if (headers) curl_slist_free_all(headers);
  }

  static size_t OnWrite(char* ptr, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    if (t->pausable && gBudget.active && gBudget.budget.count() > 0 && FrameBudget::Clock::now() > gBudget.deadline) {
      gBudget.paused.push_back(t->easy);
      return CURL_WRITEFUNC_PAUSE;  // delivered again once resumed
    }
    WebRequest* r = t->request;
    r->downloadedBytes_ += len;
    if (r->download_) r->download_->ReceiveData({reinterpret_cast<const uint8_t*>(ptr), len});
    return len;
  }

  static size_t OnHeader(char* buf, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    std::string_view line = eng::TrimAsciiSpace(std::string_view(buf, len));
    WebRequest* r = t->request;
    if (line.starts_with("HTTP/")) {  // a new response (after a redirect or a 100 Continue)
      t->statusLine = std::string(line);
      r->responseHeaders_.clear();
      r->contentLength_ = -1;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string name = eng::AsciiLower(eng::TrimAsciiSpace(line.substr(0, colon)));
      std::string value(eng::TrimAsciiSpace(line.substr(colon + 1)));
      if (name == "content-length") {
        int64_t v = 0;
        bool ok = !value.empty() && value.size() < 19;
        for (char c : value) ok = ok && std::isdigit(static_cast<unsigned char>(c));
        if (ok) v = std::stoll(value);
        r->contentLength_ = ok ? v : -1;
      }
      auto [it, inserted] = r->responseHeaders_.emplace(name, value);
      if (!inserted) it->second += ", " + value;
    }
    return len;
  }

  static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    // libcurl reports a body longer than its Content-Length only as an informational line.
    if (type == CURLINFO_TEXT && size >= 12 && std::memcmp(data, "Excess found", 12) == 0)
      static_cast<Transfer*>(user)->excess = true;
    return 0;
  }
};

class WebPump {
 public:
  static WebPump& Get() {
    static WebPump* pump = new WebPump();  // lives for the process; never torn down under libcurl
    return *pump;
  }

  CURLM* multi() const { return multi_; }

  void Add(std::shared_ptr<WebRequest> r) {
    CURL* e = r->transfer_->easy;
    active_[e] = std::move(r);
    curl_multi_add_handle(multi_, e);
    EnsureHook();
  }

  void Remove(WebRequest* r) {
    if (!r->transfer_) return;
    CURL* e = r->transfer_->easy;
    auto it = active_.find(e);
    if (it == active_.end()) return;
    curl_multi_remove_handle(multi_, e);
    active_.erase(it);  // the caller keeps the request alive
  }

  void EnsureHook() {
    Engine* e = Engine::Current();
    if (hooked_ || !e) return;
    // The sentinel dies with the hook (when the engine goes away), so the next engine gets a new one.
    struct Sentinel {
      bool* flag;
      ~Sentinel() { *flag = false; }
    };
    auto sentinel = std::make_shared<Sentinel>(Sentinel{&hooked_});
    hooked_ = true;
    e->AddHook(FramePhase::FrameStart, [sentinel] { WebRequest::Pump(); });
  }

  void Pump() {
    EnsureHook();
    if (active_.empty() || pumping_) return;
    pumping_ = true;
    gBudget.deadline = FrameBudget::Clock::now() + gBudget.budget;
    gBudget.active = true;
    std::vector<CURL*> resume;
    resume.swap(gBudget.paused);
    for (CURL* e : resume)
      if (active_.count(e)) curl_easy_pause(e, CURLPAUSE_CONT);
    int running = 0;
    curl_multi_perform(multi_, &running);
    gBudget.active = false;
    std::vector<std::pair<std::shared_ptr<WebRequest>, CURLcode>> done;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      auto it = active_.find(m->easy_handle);
      if (it == active_.end()) continue;
      done.emplace_back(it->second, m->data.result);
    }
    for (auto& [r, code] : done) {
      Remove(r.get());
      r->OnTransferDone(code);
    }
    for (auto& [e, r] : active_)
      if (r->op_) r->op_->SetProgress(r->downloadProgress());
    pumping_ = false;
  }

  void AbortAll() {
    std::vector<std::shared_ptr<WebRequest>> all;
    for (auto& [e, r] : active_) all.push_back(r);
    for (auto& r : all) r->Abort();
  }

  size_t count() const { return active_.size(); }

  // The connections' sockets, opened and closed through us so that a finished transfer's connection
  // can be found again (libcurl hands out a transfer's socket only while it runs).
  static curl_socket_t OpenSocket(void* pump, curlsocktype, curl_sockaddr* a) {
    const curl_socket_t s = socket(a->family, a->socktype, a->protocol);
    if (s != CURL_SOCKET_BAD) static_cast<WebPump*>(pump)->sockets_.insert(s);
    return s;
  }
  static int CloseSocket(void* pump, curl_socket_t s) {
    static_cast<WebPump*>(pump)->sockets_.erase(s);
    return close(s);
  }
  bool ExcessOnConnection(CURL* easy) const {
    long port = -1;
    if (curl_easy_getinfo(easy, CURLINFO_LOCAL_PORT, &port) != CURLE_OK || port <= 0) return false;
    for (curl_socket_t s : sockets_) {
      if (LocalPort(s) != port) continue;
      if (!BytesWaitingOn(s)) return false;
      // The connection is out of step with the server: drop what is waiting and shut it, so that
      // libcurl sees it closed and never reuses it for another request.
      char sink[4096];
      for (int i = 0; i < 16 && recv(s, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
      }
      shutdown(s, SHUT_RDWR);
      return true;
    }
    return false;
  }

  bool CloseIdle() {
    if (!active_.empty() || pumping_) return false;
    curl_multi_cleanup(multi_);  // closes every cached connection
    multi_ = curl_multi_init();
    SetMaxPerHost(maxPerHost_);
    return true;
  }

  void SetMaxPerHost(int n) {
    maxPerHost_ = n;
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(n));
  }
  int maxPerHost() const { return maxPerHost_; }
  std::string caBundle;

 private:
  WebPump() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    SetMaxPerHost(maxPerHost_);
  }

  CURLM* multi_ = nullptr;
  std::unordered_map<CURL*, std::shared_ptr<WebRequest>> active_;
  std::unordered_set<curl_socket_t> sockets_;
  bool hooked_ = false;
  bool pumping_ = false;
  int maxPerHost_ = 2;
};

// ---- WebRequest ----

WebRequest::WebRequest(std::string url, std::string method) : url_(std::move(url)), method_(std::move(method)) {}

WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Create(std::string url, std::string method) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), std::move(method)));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  auto r = Create(std::move(url), "GET");
  r->download_ = std::make_shared<DownloadHandlerBuffer>();
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  auto r = Create(std::move(url), "HEAD");
  r->download_ = std::make_shared<DownloadHandlerBuffer>();
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Delete(std::string url) { return Create(std::move(url), "DELETE"); }

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::vector<MultipartFormSection> sections) {
  auto r = Create(std::move(url), "POST");
  r->download_ = std::make_shared<DownloadHandlerBuffer>();
  r->SetFormSections(std::move(sections));
  return r;
}

std::shared_ptr<WebRequest> WebRequest::PostForm(std::string url, const HeaderList& fields) {
  std::string body;
  CURL* esc = curl_easy_init();
  for (const auto& [k, v] : fields) {
    if (!body.empty()) body += '&';
    char* ek = curl_easy_escape(esc, k.data(), static_cast<int>(k.size()));
    char* ev = curl_easy_escape(esc, v.data(), static_cast<int>(v.size()));
    body += ek ? ek : "";
    body += '=';
    body += ev ? ev : "";
    curl_free(ek);
    curl_free(ev);
  }
  curl_easy_cleanup(esc);
  return Post(std::move(url), body, "application/x-www-form-urlencoded");
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string_view body, std::string contentType) {
  auto r = Create(std::move(url), "POST");
  r->download_ = std::make_shared<DownloadHandlerBuffer>();
  auto up = std::make_shared<UploadHandlerRaw>(Bytes(body.begin(), body.end()));
  up->contentType = std::move(contentType);
  r->upload_ = std::move(up);
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Put(std::string url, Bytes body) {
  auto r = Create(std::move(url), "PUT");
  r->download_ = std::make_shared<DownloadHandlerBuffer>();
  r->upload_ = std::make_shared<UploadHandlerRaw>(std::move(body));
  return r;
}

std::shared_ptr<WebRequest> WebRequest::GetTexture(std::string url, bool nonReadable) {
  auto r = Create(std::move(url), "GET");
  r->download_ = std::make_shared<DownloadHandlerTexture>(!nonReadable);
  return r;
}

std::shared_ptr<WebRequest> WebRequest::GetAudioClip(std::string url, AudioType type) {
  auto r = Create(url, "GET");
  r->download_ = std::make_shared<DownloadHandlerAudioClip>(std::move(url), type);
  return r;
}

namespace {
bool RefuseChange(const WebRequest& r, const char* what) {
  if (!r.isSent()) return false;
  Log::Error(std::string("WebRequest: cannot change ") + what + " of a request that was sent (" + r.url() + ")");
  return true;
}
}  // namespace

void WebRequest::SetUrl(std::string url) {
  if (!RefuseChange(*this, "the URL")) url_ = std::move(url);
}
void WebRequest::SetMethod(std::string method) {
  if (RefuseChange(*this, "the method")) return;
  if (!IsToken(method)) {
    Log::Error("WebRequest: invalid method '" + method + "'");
    return;
  }
  method_ = std::move(method);
}
void WebRequest::SetDownloadHandler(std::shared_ptr<DownloadHandler> h) {
  if (!RefuseChange(*this, "the download handler")) download_ = std::move(h);
}
void WebRequest::SetUploadHandler(std::shared_ptr<UploadHandler> h) {
  if (RefuseChange(*this, "the upload handler")) return;
  upload_ = std::move(h);
  multipart_ = false;
}
void WebRequest::SetFormSections(std::vector<MultipartFormSection> sections) {
  if (RefuseChange(*this, "the form")) return;
  sections_ = std::move(sections);
  multipart_ = true;
  upload_.reset();
}
void WebRequest::SetTimeoutMs(int64_t ms) {
  if (!RefuseChange(*this, "the time-out")) timeoutMs_ = std::max<int64_t>(0, ms);
}
void WebRequest::SetUseHttpContinue(bool on) {
  if (!RefuseChange(*this, "useHttpContinue")) useHttpContinue_ = on;
}
void WebRequest::SetRedirectLimit(int n) {
  if (!RefuseChange(*this, "the redirect limit")) redirectLimit_ = n;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  if (RefuseChange(*this, "the headers")) return;
  const bool badValue = value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
  if (!IsToken(name) || badValue) {
    Log::Error("WebRequest: refused the invalid header '" + name + "' for " + url_);
    return;
  }
  for (auto& [k, v] : requestHeaders_)
    if (eng::EqualsIgnoreAsciiCase(k, name)) {
      v = value;
      return;
    }
  requestHeaders_.emplace_back(name, value);
}

std::string WebRequest::GetRequestHeader(const std::string& name) const {
  for (const auto& [k, v] : requestHeaders_)
    if (eng::EqualsIgnoreAsciiCase(k, name)) return v;
  return {};
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
  auto it = responseHeaders_.find(eng::AsciiLower(name));
  return it == responseHeaders_.end() ? std::string() : it->second;
}

float WebRequest::downloadProgress() const {
  if (isDone()) return 1.0f;
  if (contentLength_ > 0) return std::min(1.0f, static_cast<float>(downloadedBytes_) / static_cast<float>(contentLength_));
  return 0.0f;
}

std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
  if (sent_) {
    Log::Error("WebRequest: the request to " + url_ + " was already sent");
    if (op_) return op_;
    auto op = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
    op->Finish();
    return op;
  }
  sent_ = true;
  auto op = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
  op_ = op;
  if (disposed_) {
    Finish(WebRequestResult::ConnectionError, "The request was disposed");
    return op;
  }

  // The URL: parsed first, so that a malformed one fails at once with a clear text.
  std::string scheme;
  {
    CURLU* u = curl_url();
    CURLUcode rc = curl_url_set(u, CURLUPART_URL, url_.c_str(), CURLU_ALLOW_SPACE);
    char* s = nullptr;
    if (rc == CURLUE_OK && curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK) scheme = eng::AsciiLower(s);
    curl_free(s);
    curl_url_cleanup(u);
    if (rc != CURLUE_OK) {
      Finish(WebRequestResult::ConnectionError, std::string("Malformed URL (") + curl_url_strerror(rc) + ")");
      return op;
    }
    scheme_ = scheme;
    if (scheme != "http" && scheme != "https" && scheme != "file") {
      Finish(WebRequestResult::ConnectionError, "Unsupported protocol (" + scheme + ")");
      return op;
    }
  }

  WebPump& pump = WebPump::Get();
  transfer_ = std::make_unique<Transfer>();
  Transfer& t = *transfer_;
  t.request = this;
  t.pausable = scheme != "file";
  t.easy = curl_easy_init();
  if (!t.easy) {
    Finish(WebRequestResult::ConnectionError, "Out of memory (curl_easy_init)");
    return op;
  }
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, redirectLimit_ > 0 ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(redirectLimit_));
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_USERAGENT, "StoryShell/0.1 libcurl");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!pump.caBundle.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, pump.caBundle.c_str());
  if (timeoutMs_ > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs_));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &Transfer::OnDebug);
  curl_easy_setopt(e, CURLOPT_DEBUGDATA, &t);
  curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &WebPump::OpenSocket);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, &pump);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &WebPump::CloseSocket);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, &pump);

  bool hasBody = false;
  std::string bodyType;
  if (multipart_) {
    t.mime = curl_mime_init(e);
    for (const auto& s : sections_) {
      curl_mimepart* part = curl_mime_addpart(t.mime);
      curl_mime_name(part, s.name.c_str());
      curl_mime_data(part, reinterpret_cast<const char*>(s.data.data()), s.data.size());
      if (!s.fileName.empty()) {
        curl_mime_filename(part, s.fileName.c_str());
        curl_mime_type(part, s.contentType.empty() ? "application/octet-stream" : s.contentType.c_str());
      } else if (!s.contentType.empty()) {
        curl_mime_type(part, s.contentType.c_str());
      }
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
    if (method_ != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
    hasBody = true;
  } else if (method_ == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (upload_ || method_ == "POST" || method_ == "PUT") {
    static const char kEmpty[] = "";
    const Bytes* body = upload_ ? &upload_->data() : nullptr;
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body && !body->empty() ? reinterpret_cast<const char*>(body->data()) : kEmpty);
    if (method_ != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
    hasBody = body && !body->empty();
    bodyType = upload_ && !upload_->contentType.empty() ? upload_->contentType : "application/octet-stream";
  } else if (method_ == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }

  bool haveType = false;
  for (const auto& [k, v] : requestHeaders_) {
    std::string line = v.empty() ? k + ";" : k + ": " + v;
    t.headers = curl_slist_append(t.headers, line.c_str());
    if (eng::EqualsIgnoreAsciiCase(k, "Content-Type")) haveType = true;
  }
  if (!bodyType.empty() && !haveType) t.headers = curl_slist_append(t.headers, ("Content-Type: " + bodyType).c_str());
  if (GetRequestHeader("Expect").empty())
    t.headers = curl_slist_append(t.headers, useHttpContinue_ && hasBody ? "Expect: 100-continue" : "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);

  pump.Add(shared_from_this());
  return op;
}

void WebRequest::OnTransferDone(int codeValue) {
  const auto code = static_cast<CURLcode>(codeValue);
  Transfer& t = *transfer_;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  responseCode_ = status;
  curl_off_t up = 0;
  if (curl_easy_getinfo(t.easy, CURLINFO_SIZE_UPLOAD_T, &up) == CURLE_OK) uploadedBytes_ = static_cast<uint64_t>(up);
  if (code == CURLE_OK && !t.excess && scheme_ != "file") t.excess = WebPump::Get().ExcessOnConnection(t.easy);
  if (code != CURLE_OK) {
    Finish(WebRequestResult::ConnectionError, DescribeCurlError(code, t.errbuf));
  } else if (t.excess) {
    Finish(WebRequestResult::ConnectionError,
           "Failed to receive data (the body is longer than its announced Content-Length)");
  } else if (status >= 400) {
    Finish(WebRequestResult::ProtocolError, t.statusLine.empty() ? "HTTP/1.1 " + std::to_string(status) : t.statusLine);
  } else if (download_ && !download_->Complete()) {
    Finish(WebRequestResult::DataProcessingError, download_->error());
  } else {
    Finish(WebRequestResult::Success, {});
  }
}

void WebRequest::Finish(WebRequestResult result, std::string error) {
  result_ = result;
  error_ = std::move(error);
  transfer_.reset();
  if (download_) download_->done_ = true;
  auto op = std::move(op_);  // breaks the request <-> operation cycle once finished
  if (op) op->Finish();
}

void WebRequest::Abort() {
  if (!sent_ || isDone()) return;
  auto keep = shared_from_this();
  WebPump::Get().Remove(this);
  Finish(WebRequestResult::ConnectionError, "Request aborted");
}

void WebRequest::Dispose() {
  if (disposed_) return;
  Abort();
  disposed_ = true;
  download_.reset();
  upload_.reset();
  sections_.clear();
}

void WebRequest::SetMaxConnectionsPerServer(int n) { WebPump::Get().SetMaxPerHost(std::max(0, n)); }
int WebRequest::maxConnectionsPerServer() { return WebPump::Get().maxPerHost(); }
void WebRequest::SetFrameBudgetMs(double ms) {
  gBudget.budget = std::chrono::duration_cast<FrameBudget::Clock::duration>(std::chrono::duration<double, std::milli>(std::max(0.0, ms)));
}
double WebRequest::frameBudgetMs() { return std::chrono::duration<double, std::milli>(gBudget.budget).count(); }
void WebRequest::SetCaBundle(std::string path) { WebPump::Get().caBundle = std::move(path); }
size_t WebRequest::activeRequestCount() { return WebPump::Get().count(); }
void WebRequest::Pump() { WebPump::Get().Pump(); }
void WebRequest::AbortAll() { WebPump::Get().AbortAll(); }
bool WebRequest::CloseIdleConnections() { return WebPump::Get().CloseIdle(); }

}  // namespace eng
