#include "web/BlockingHttp.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "engine/text.h"

namespace web {
namespace {

using Clock = std::chrono::steady_clock;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* NewHandle() {
  GlobalInit();
  CURL* c = curl_easy_init();
  if (!c) throw std::runtime_error("curl_easy_init failed");
  return c;
}

// A non-negative decimal number filling the whole text, or -1.
int64_t ParseCount(std::string_view s) {
  s = eng::TrimAsciiSpace(s);
  if (s.empty() || s.size() > 18) return -1;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

enum class StopReason { None, Sink, Http, Timeout, Cancel };

}  // namespace

struct BlockingHttp::Transfer {
  BlockingHttp* owner = nullptr;
  Sink* sink = nullptr;
  bool followRedirects = false;
  size_t bodySize = 0;
  Response response;
  bool sawLocation = false;
  bool headersDone = false;
  StopReason stop = StopReason::None;
  Clock::time_point started;
  Clock::time_point lastData;
};

const char* BlockingHttp::OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Complete: return "complete";
    case Outcome::HttpError: return "HTTP error";
    case Outcome::StoppedBySink: return "stopped";
    case Outcome::NetworkError: return "network error";
    case Outcome::TimedOut: return "timed out";
    case Outcome::Cancelled: return "cancelled";
  }
  return "?";
}

BlockingHttp::BlockingHttp() : curl_(NewHandle()) {}

BlockingHttp::BlockingHttp(Timeouts timeouts) : curl_(NewHandle()), timeouts_(timeouts) {}

BlockingHttp::~BlockingHttp() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

void BlockingHttp::DropConnection() {
  // The handle owns its connection cache: a new handle starts without one.
  CURL* fresh = NewHandle();
  curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_ = fresh;
}

size_t BlockingHttp::OnHeader(char* data, size_t size, size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t total = size * n;
  std::string_view line(data, total);
  if (eng::StartsWithIgnoreAsciiCase(line, "http/")) {
    // A new response block (an interim 1xx answer or a followed redirect may come first).
    t.response = Response{};
    t.sawLocation = false;
    const size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      const int64_t code = ParseCount(line.substr(sp + 1, 3));
      t.response.status = code < 0 ? 0 : static_cast<long>(code);
    }
    return total;
  }
  if (eng::TrimAsciiSpace(line).empty()) {
    const long status = t.response.status;
    if (status >= 100 && status < 200) return total;
    const bool redirect = status >= 300 && status < 400;
    if (redirect && t.followRedirects && t.sawLocation) return total;  // libcurl follows it
    t.headersDone = true;
    t.lastData = Clock::now();
    const bool success = (status >= 200 && status < 300) || (redirect && t.followRedirects);
    if (!success) {
      t.stop = StopReason::Http;
      return 0;  // the error body is never read
    }
    if (!t.sink->OnResponse(t.response)) {
      t.stop = StopReason::Sink;
      return 0;
    }
    return total;
  }
  if (eng::StartsWithIgnoreAsciiCase(line, "content-length:")) {
    t.response.contentLength = ParseCount(line.substr(15));
  } else if (eng::StartsWithIgnoreAsciiCase(line, "location:")) {
    t.sawLocation = true;
  } else if (eng::StartsWithIgnoreAsciiCase(line, "content-range:")) {
    std::string_view v = eng::TrimAsciiSpace(line.substr(14));
    if (eng::StartsWithIgnoreAsciiCase(v, "bytes")) {
      v = eng::TrimAsciiSpace(v.substr(5));
      const size_t dash = v.find('-');
      const size_t slash = v.find('/');
      if (dash != std::string_view::npos && slash != std::string_view::npos && dash < slash) {
        t.response.rangeStart = ParseCount(v.substr(0, dash));
        t.response.rangeEnd = ParseCount(v.substr(dash + 1, slash - dash - 1));
        t.response.rangeTotal = ParseCount(v.substr(slash + 1));
      }
    }
  }
  return total;
}

size_t BlockingHttp::OnWrite(char* data, size_t size, size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t total = size * n;
  if (!t.headersDone) {
    // A body without a header block (not HTTP): refuse it.
    t.stop = StopReason::Http;
    return 0;
  }
  t.lastData = Clock::now();
  if (total == 0) return 0;
  if (!t.sink->OnBody(reinterpret_cast<const uint8_t*>(data), total)) {
    t.stop = StopReason::Sink;
    return 0;
  }
  return total;
}

int BlockingHttp::OnProgress(void* user, int64_t, int64_t, int64_t, int64_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.owner->cancelled()) {
    t.stop = StopReason::Cancel;
    return 1;
  }
  const auto& to = t.owner->timeouts_;
  const int limit = t.headersDone ? to.readMs : to.responseMs;
  if (limit <= 0) return 0;
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - (t.headersDone ? t.lastData : t.started));
  if (waited.count() > limit) {
    t.stop = StopReason::Timeout;
    return 1;
  }
  return 0;
}

BlockingHttp::Result BlockingHttp::Get(const std::string& url, int64_t rangeStart, Sink& sink) {
  Request r;
  r.url = url;
  r.rangeStart = rangeStart;
  return Perform(r, sink);
}

BlockingHttp::Result BlockingHttp::Perform(const Request& r, Sink& sink) {
  if (cancelled()) {
    Result result;
    result.outcome = Outcome::Cancelled;
    result.error = "cancelled";
    result.bodyNotSent = true;
    return result;
  }
  CURL* c = static_cast<CURL*>(curl_);
  curl_easy_reset(c);  // the options of the last request go; its connection stays for this one
  Transfer t;
  t.owner = this;
  t.sink = &sink;
  t.followRedirects = r.followRedirects;
  t.bodySize = r.body ? r.body->size() : 0;
  t.started = t.lastData = Clock::now();

  curl_slist* headers = nullptr;
  if (!r.contentType.empty()) headers = curl_slist_append(headers, ("Content-Type: " + r.contentType).c_str());
  headers = curl_slist_append(headers, "Expect:");  // no "Expect: 100-continue" handshake

  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 50L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 64L * 1024);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  if (timeouts_.connectMs > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connectMs));
  if (timeouts_.totalMs > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.totalMs));
  if (r.noProxy) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  if (r.compressed) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &BlockingHttp::OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &BlockingHttp::OnWrite);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &BlockingHttp::OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  std::string range;
  if (r.rangeStart > 0) {
    range = std::to_string(r.rangeStart) + "-";
    curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
  }
  static const char kEmpty[] = "";
  if (r.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodySize));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, t.bodySize ? reinterpret_cast<const char*>(r.body->data()) : kEmpty);
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode code = curl_easy_perform(c);
  Result result = Finish(t, code, errbuf);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  curl_slist_free_all(headers);
  // A transfer that did not end cleanly leaves its connection in no known state.
  if (!result.ok()) DropConnection();
  return result;
}

BlockingHttp::Result BlockingHttp::Finish(Transfer& t, int curlCode, const char* errbuf) {
  CURL* c = static_cast<CURL*>(curl_);
  const auto code = static_cast<CURLcode>(curlCode);
  long connects = 0;
  if (curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK) connects_ += connects;

  Result result;
  result.status = t.response.status;
  result.curlCode = curlCode;
  if (code == CURLE_OK && t.headersDone && t.stop == StopReason::None) {
    result.outcome = Outcome::Complete;
    return result;
  }
  switch (t.stop) {
    case StopReason::Http:
      result.outcome = Outcome::HttpError;
      result.error = t.headersDone ? "HTTP status " + std::to_string(t.response.status) : "not an HTTP response";
      return result;
    case StopReason::Sink:
      result.outcome = Outcome::StoppedBySink;
      result.error = "stopped";
      return result;
    case StopReason::Timeout:
      result.outcome = Outcome::TimedOut;
      result.error = t.headersDone ? "no data for " + std::to_string(timeouts_.readMs) + " ms"
                                   : "no response within " + std::to_string(timeouts_.responseMs) + " ms";
      return result;
    case StopReason::Cancel:
      result.outcome = Outcome::Cancelled;
      result.error = "cancelled";
      break;
    case StopReason::None:
      result.outcome = code == CURLE_OPERATION_TIMEDOUT ? Outcome::TimedOut : Outcome::NetworkError;
      result.error = std::string(curl_easy_strerror(code));
      if (errbuf[0]) result.error += std::string(": ") + errbuf;
      if (code == CURLE_OK) result.error = "the response ended before its headers";
      break;
  }
  result.curlDetail = errbuf[0] ? errbuf : curl_easy_strerror(code);
  // Before the connection stood, or with part of the body unsent, the body stream failed.
  curl_off_t uploaded = 0, connectTime = 0;
  curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &uploaded);
  curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
  result.bodyNotSent = connectTime == 0 || static_cast<size_t>(uploaded) < t.bodySize;
  return result;
}

// ---- the simple posts ----

namespace blocking {
namespace {

class Collect : public BlockingHttp::Sink {
 public:
  explicit Collect(std::string* out) : out_(out) {}
  bool OnResponse(const BlockingHttp::Response&) override { return true; }
  bool OnBody(const uint8_t* data, size_t size) override {
    if (out_) out_->append(reinterpret_cast<const char*>(data), size);
    return true;
  }

 private:
  std::string* out_;
};

const char* ReasonPhrase(long status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Request Entity Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Server Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Error";
  }
}

std::string HostOf(const std::string& url) {
  CURLU* u = curl_url();
  std::string host;
  char* h = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK && curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK)
    host = h;
  curl_free(h);
  curl_url_cleanup(u);
  return host;
}

// The platform's short wording of a transport failure.
std::string Message(const BlockingHttp::Result& r, const std::string& url) {
  if (r.outcome == BlockingHttp::Outcome::Cancelled) return "The request was aborted: The request was canceled.";
  switch (static_cast<CURLcode>(r.curlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST: return "The remote name could not be resolved: '" + HostOf(url) + "'";
    case CURLE_COULDNT_CONNECT: return "Unable to connect to the remote server";
    case CURLE_OPERATION_TIMEDOUT: return "The operation has timed out";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return "Invalid URI: The format of the URI could not be determined.";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR: return "The SSL connection could not be established";
    default: return "The underlying connection was closed: An unexpected error occurred on a receive.";
  }
}

}  // namespace

Outcome Perform(const BlockingHttp::Request& request, bool readResponse, const std::atomic<bool>* stop) {
  Outcome out;
  BlockingHttp::Timeouts timeouts;
  timeouts.totalMs = timeoutMs;
  std::optional<BlockingHttp> http;
  try {
    http.emplace(timeouts);
  } catch (const std::exception& e) {
    out.message = "Out of memory";
    out.description = std::string("WebException: ") + e.what();
    out.bodyNotSent = true;
    return out;
  }
  http->SetStopFlag(stop);
  Collect sink(readResponse ? &out.body : nullptr);
  const BlockingHttp::Result r = http->Perform(request, sink);
  out.status = r.status;
  if (r.ok()) {
    out.ok = true;
  } else if (r.outcome == BlockingHttp::Outcome::HttpError && r.status >= 400) {
    out.message = "The remote server returned an error: (" + std::to_string(r.status) + ") " + ReasonPhrase(r.status) + ".";
    out.description = "WebException: " + out.message + "\n   at " + request.method + " " + request.url;
  } else {
    out.message = Message(r, request.url);
    const std::string& detail = r.curlDetail.empty() ? r.error : r.curlDetail;
    out.description = "WebException: " + out.message + " (" + detail + ")\n   at " + request.method + " " + request.url;
    out.bodyNotSent = r.bodyNotSent;
  }
  return out;
}

void GetWithAnswer(const std::string& url, const std::string& contentType, const AnswerCall& callback) {
  BlockingHttp::Request r;
  r.url = url;
  r.contentType = contentType;
  r.followRedirects = true;
  r.compressed = true;
  Answer(Perform(r), callback);
}

}  // namespace blocking
}  // namespace web
