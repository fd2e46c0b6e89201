// HttpPost: plain HTTP requests outside the engine's web requests: a blocking GET, a blocking form
// POST that returns the answer (SMS_Send), and a fire-and-forget form POST (PostString/PostBytes)
// whose body is written on a background thread and whose answer nobody reads.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/value.h"

namespace web {

class HttpPost {
 public:
  using HttpPostCall = std::function<void(const std::string& result, const std::string& content)>;

  // The state of one fire-and-forget post.
  struct RequestState {
    std::string request;  // the URL
    eng::Bytes bytes;     // the body
  };

  // GET `url` with the content type "application/json;charset=utf-8"; blocks; ("success", body)
  // or ("error", message + description).
  static void HttpSend(const std::string& url, const HttpPostCall& callback);

  // POST of the UTF-8 bytes of `s`, as PostBytes.
  static void PostString(const std::string& url, const std::string& s);
  // POST `bytes` as application/x-www-form-urlencoded, no proxy; returns at once, the request runs
  // on a background thread; its answer is not read and nobody is told the outcome (a failure is
  // logged as a warning).
  static void PostBytes(const std::string& url, eng::Bytes bytes);

  // Form POST with answer: content type application/x-www-form-urlencoded, content length and body
  // the UTF-8 bytes of `postData` (sent unchanged: callers pass form-encoded text). Blocks. A
  // failure while the body is being sent (no connection, a broken one) throws
  // HttpRequestStreamError and the callback is not called; after that, ("success", body) or
  // ("error", message + description).
  static void SMS_Send(const std::string& url, const std::string& postData, const HttpPostCall& callback);

  // Fire-and-forget posts not finished yet (tests, shutdown).
  static size_t PendingPosts();
  // Waits until every fire-and-forget post has finished; false after `timeout`.
  static bool WaitForPendingPosts(std::chrono::milliseconds timeout);
};

namespace detail {
// The form POST with answer that HttpPost::SMS_Send and YP_SMS_Verify::YP_SMS_Send share.
void FormPostWithAnswer(const std::string& url, const std::string& postData,
                        const std::function<void(const std::string&, const std::string&)>& callback);
}  // namespace detail

}  // namespace web
