// The download workers' HTTP client: libcurl's easy interface on the calling thread, one handle
// kept for the worker's whole life so that consecutive files reuse one connection.
//
// A transfer has three time-outs: connecting, waiting for the response headers, and the longest
// gap between two pieces of the body. They are settable so that tests can use short ones. Body
// bytes go straight to the sink as they arrive; nothing is buffered here.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace content {

struct DownloadTimeouts {
  int connectMs = 5000;   // connection set-up
  int responseMs = 5000;  // request sent until the response headers are complete
  int readMs = 3000;      // longest pause between body bytes
};

class DownloadTransport {
 public:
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
    // The final response's headers are in (2xx only; other statuses end the transfer as HttpError
    // before any body byte). Return false to stop without reading the body.
    virtual bool OnResponse(const Response& response) = 0;
    // The next piece of the body. Return false to stop.
    virtual bool OnBody(const uint8_t* data, size_t size) = 0;
  };

  enum class Outcome {
    Complete,       // the whole body went to the sink
    HttpError,      // a status other than 2xx; `status` holds it, no body was read
    StoppedBySink,  // the sink returned false
    NetworkError,   // connection, protocol or transfer failure (`error` says which)
    TimedOut,       // one of the time-outs ran out
    Cancelled,      // Cancel() was called
  };

  struct Result {
    Outcome outcome = Outcome::NetworkError;
    long status = 0;
    std::string error;
    bool ok() const { return outcome == Outcome::Complete; }
  };

  explicit DownloadTransport(DownloadTimeouts timeouts = {});
  ~DownloadTransport();
  DownloadTransport(const DownloadTransport&) = delete;
  DownloadTransport& operator=(const DownloadTransport&) = delete;

  void SetTimeouts(DownloadTimeouts t) { timeouts_ = t; }
  const DownloadTimeouts& timeouts() const { return timeouts_; }

  // GET `url`; with rangeStart > 0 asks for the bytes from rangeStart to the end.
  Result Get(const std::string& url, int64_t rangeStart, Sink& sink);

  // Any thread: stops a running transfer soon and makes every later Get answer Cancelled.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const {
    return cancelled_.load(std::memory_order_relaxed) || (stopFlag_ && stopFlag_->load(std::memory_order_relaxed));
  }
  // An owner's flag that cancels the same way once it is set (it must outlive this transport).
  void SetStopFlag(const std::atomic<bool>* flag) { stopFlag_ = flag; }

  // How many connections the handle has opened so far (for tests of connection reuse).
  long connectionsOpened() const { return connects_; }

  static const char* OutcomeName(Outcome o);

 private:
  struct Transfer;
  static size_t OnHeader(char* data, size_t size, size_t n, void* user);
  static size_t OnWrite(char* data, size_t size, size_t n, void* user);
  static int OnProgress(void* user, int64_t, int64_t, int64_t, int64_t);

  void* curl_ = nullptr;
  void* headers_ = nullptr;  // curl_slist
  DownloadTimeouts timeouts_;
  std::atomic<bool> cancelled_{false};
  const std::atomic<bool>* stopFlag_ = nullptr;
  long connects_ = 0;
};

}  // namespace content
