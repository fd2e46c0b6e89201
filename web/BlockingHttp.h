// The shell's one blocking HTTP client: libcurl's easy interface on the calling thread. One object
// is one handle: a download worker keeps one for its whole life, so consecutive files reuse one
// connection; the simple posts (NetHttpPost, HttpPost, YP_SMS_Verify) make one per request through
// the blocking:: helpers at the end of this file.
//
// A request that does not complete closes its connection (the next one opens a new one); so does
// DropConnection, for an owner that finds a completed answer wrong.
//
// The answer's body goes to a Sink as it arrives; nothing is buffered here. An answer whose status
// is not a success ends the transfer at its headers: its body is never read. Four time-outs, each
// 0 for none (connecting: libcurl's own): connecting, waiting for the response headers, the
// longest gap between two pieces of the body, and the whole request.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/value.h"

namespace web {

// A failure while the request body was being sent (the connection could not be made, or broke
// before the whole body was out). Raised to the caller of the form posts, as the platform does.
class HttpRequestStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BlockingHttp {
 public:
  struct Timeouts {
    int connectMs = 0;    // connection set-up
    int responseMs = 0;   // request sent until the response headers are complete
    int readMs = 0;       // longest pause between body bytes
    int64_t totalMs = 0;  // the whole request
  };

  struct Request {
    std::string method = "GET";         // "GET" or "POST"
    std::string url;
    std::string contentType;            // sent as Content-Type when not empty
    const eng::Bytes* body = nullptr;   // the POST body (none: empty)
    int64_t rangeStart = 0;             // > 0: asks for the bytes from here to the end
    bool followRedirects = false;       // up to 50; a 3xx answer left unfollowed is an answer too
    bool noProxy = false;
    bool compressed = false;            // offers every encoding libcurl can decode
  };

  struct Response {
    long status = 0;
    int64_t contentLength = -1;  // -1 when not announced
    // "Content-Range: bytes start-end/total"; -1 when absent or unreadable (total -1 also for "*").
    int64_t rangeStart = -1;
    int64_t rangeEnd = -1;
    int64_t rangeTotal = -1;
  };

  class Sink {
   public:
    virtual ~Sink() = default;
    // The final answer's headers are in (a success status only; any other ends the transfer as
    // HttpError before any body byte). Return false to stop without reading the body.
    virtual bool OnResponse(const Response& response) = 0;
    // The next piece of the body. Return false to stop.
    virtual bool OnBody(const uint8_t* data, size_t size) = 0;
  };

  enum class Outcome {
    Complete,       // the whole body went to the sink
    HttpError,      // not a success status (`status` holds it) or not HTTP at all; no body was read
    StoppedBySink,  // the sink returned false
    NetworkError,   // connection, protocol or transfer failure (`error` says which)
    TimedOut,       // one of the time-outs ran out
    Cancelled,      // Cancel() was called or the stop flag was set
  };

  struct Result {
    Outcome outcome = Outcome::NetworkError;
    long status = 0;
    std::string error;         // what went wrong, for log lines
    int curlCode = 0;          // libcurl's code of the transfer
    std::string curlDetail;    // libcurl's own text of a failed transfer
    bool bodyNotSent = false;  // a transport failure before the connection stood or the body was out
    bool ok() const { return outcome == Outcome::Complete; }
  };

  BlockingHttp();
  explicit BlockingHttp(Timeouts timeouts);
  ~BlockingHttp();
  BlockingHttp(const BlockingHttp&) = delete;
  BlockingHttp& operator=(const BlockingHttp&) = delete;

  void SetTimeouts(Timeouts t) { timeouts_ = t; }
  const Timeouts& timeouts() const { return timeouts_; }

  Result Perform(const Request& request, Sink& sink);
  // GET `url`; with rangeStart > 0 asks for the bytes from rangeStart to the end.
  Result Get(const std::string& url, int64_t rangeStart, Sink& sink);

  // Closes the kept connection, so that the next request opens a new one.
  void DropConnection();

  // Any thread: stops a running transfer soon and makes every later request answer Cancelled.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const {
    return cancelled_.load(std::memory_order_relaxed) || (stopFlag_ && stopFlag_->load(std::memory_order_relaxed));
  }
  // An owner's flag that cancels the same way once it is set (it must outlive this object).
  void SetStopFlag(const std::atomic<bool>* flag) { stopFlag_ = flag; }

  // Connections opened so far (for tests of connection reuse).
  long connectionsOpened() const { return connects_; }

  static const char* OutcomeName(Outcome o);

 private:
  struct Transfer;
  static size_t OnHeader(char* data, size_t size, size_t n, void* user);
  static size_t OnWrite(char* data, size_t size, size_t n, void* user);
  static int OnProgress(void* user, int64_t, int64_t, int64_t, int64_t);
  Result Finish(Transfer& t, int code, const char* errbuf);

  void* curl_ = nullptr;
  Timeouts timeouts_;
  std::atomic<bool> cancelled_{false};
  const std::atomic<bool>* stopFlag_ = nullptr;
  long connects_ = 0;
};

// The simple posts' side: one request on a connection of its own, its body collected as text,
// the outcome worded as the platform's web client words it.
namespace blocking {

// The platform client's own time-out for a whole request (100 s); a setting for tests.
inline int64_t timeoutMs = 100000;

struct Outcome {
  bool ok = false;          // a success answer whose body was read
  std::string body;         // the body as text
  std::string message;      // short text of the failure
  std::string description;  // full description of the failure
  bool bodyNotSent = false; // the failure came before the whole body was sent
  long status = 0;
};

// `readResponse` false drops the answer's body; `stop` (optional) cancels the request once set.
Outcome Perform(const BlockingHttp::Request& request, bool readResponse = true, const std::atomic<bool>* stop = nullptr);

// ("error", message + description) for a failed outcome.
inline std::string ErrorText(const Outcome& o) { return o.message + o.description; }

// The answer of the blocking calls: ("success", body) or ("error", the failure's text).
using AnswerCall = std::function<void(const std::string& result, const std::string& content)>;
inline void Answer(const Outcome& o, const AnswerCall& callback) {
  if (!callback) return;
  if (o.ok)
    callback("success", o.body);
  else
    callback("error", ErrorText(o));
}

// A GET sent with the given Content-Type, answered through `callback`.
void GetWithAnswer(const std::string& url, const std::string& contentType, const AnswerCall& callback);

}  // namespace blocking
}  // namespace web
