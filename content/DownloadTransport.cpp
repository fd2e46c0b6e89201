#include "content/DownloadTransport.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include "engine/text.h"

namespace content {
namespace {

using Clock = std::chrono::steady_clock;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

}  // namespace

enum class StopReason { None, Sink, Http, Timeout, Cancel };

struct DownloadTransport::Transfer {
  DownloadTransport* owner = nullptr;
  Sink* sink = nullptr;
  Response response;
  bool headersDone = false;
  StopReason stop = StopReason::None;
  Clock::time_point started;
  Clock::time_point lastData;
};

const char* DownloadTransport::OutcomeName(Outcome o) {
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

DownloadTransport::DownloadTransport(DownloadTimeouts timeouts) : timeouts_(timeouts) {
  GlobalInit();
  curl_ = curl_easy_init();
  if (!curl_) throw std::runtime_error("curl_easy_init failed");
  // No "Expect: 100-continue" handshake.
  headers_ = curl_slist_append(nullptr, "Expect:");
}

DownloadTransport::~DownloadTransport() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
  if (headers_) curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

size_t DownloadTransport::OnHeader(char* data, size_t size, size_t n, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t total = size * n;
  std::string_view line(data, total);
  if (eng::StartsWithIgnoreAsciiCase(line, "http/")) {
    // A new response block (an interim 1xx answer may come first): start over.
    t.response = Response{};
    const size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      const int64_t code = ParseCount(line.substr(sp + 1, 3));
      t.response.status = code < 0 ? 0 : static_cast<long>(code);
    }
    return total;
  }
  if (eng::TrimAsciiSpace(line).empty()) {
    if (t.response.status >= 100 && t.response.status < 200) return total;
    t.headersDone = true;
    t.lastData = Clock::now();
    if (t.response.status < 200 || t.response.status > 299) {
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

size_t DownloadTransport::OnWrite(char* data, size_t size, size_t n, void* user) {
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

int DownloadTransport::OnProgress(void* user, int64_t, int64_t, int64_t, int64_t) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.owner->cancelled()) {
    t.stop = StopReason::Cancel;
    return 1;
  }
  const auto now = Clock::now();
  const auto& to = t.owner->timeouts_;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - (t.headersDone ? t.lastData : t.started));
  const int limit = t.headersDone ? to.readMs : to.responseMs;
  if (limit > 0 && waited.count() > limit) {
    t.stop = StopReason::Timeout;
    return 1;
  }
  return 0;
}

DownloadTransport::Result DownloadTransport::Get(const std::string& url, int64_t rangeStart, Sink& sink) {
  Result result;
  if (cancelled()) {
    result.outcome = Outcome::Cancelled;
    result.error = "cancelled";
    return result;
  }
  CURL* c = static_cast<CURL*>(curl_);
  Transfer t;
  t.owner = this;
  t.sink = &sink;
  t.started = t.lastData = Clock::now();

  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(headers_));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 0L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connectMs));
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 64L * 1024);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &DownloadTransport::OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &DownloadTransport::OnWrite);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &DownloadTransport::OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  std::string range;
  if (rangeStart > 0) {
    range = std::to_string(rangeStart) + "-";
    curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
  } else {
    curl_easy_setopt(c, CURLOPT_RANGE, static_cast<const char*>(nullptr));
  }

  const CURLcode code = curl_easy_perform(c);
  long connects = 0;
  if (curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK) connects_ += connects;
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl_easy_setopt(c, CURLOPT_RANGE, static_cast<const char*>(nullptr));

  result.status = t.response.status;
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
      return result;
    case StopReason::None:
      break;
  }
  result.outcome = code == CURLE_OPERATION_TIMEDOUT ? Outcome::TimedOut : Outcome::NetworkError;
  result.error = std::string(curl_easy_strerror(code));
  if (errbuf[0]) result.error += std::string(": ") + errbuf;
  if (code == CURLE_OK) result.error = "the response ended before its headers";
  return result;
}

}  // namespace content
