// The blocking HTTP client behind NetHttpPost, HttpPost and YP_SMS_Verify (libcurl's easy
// interface on the calling thread). Not a shell class of its own.
#pragma once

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

namespace blocking {

// The platform client's own time-out for a whole request (100 s); a setting for tests.
inline int64_t timeoutMs = 100000;

struct Outcome {
  bool ok = false;          // a 2xx/3xx answer whose body was read
  std::string body;         // the body as text (also of an error answer)
  std::string message;      // short text of the failure
  std::string description;  // full description of the failure
  bool bodyNotSent = false; // the failure came before the whole body was sent
  long status = 0;
};

struct Request {
  std::string method = "GET";
  std::string url;
  std::string contentType;
  const eng::Bytes* body = nullptr;  // POST body
  bool noProxy = false;
  bool readResponse = true;
  std::function<bool()> cancelled;  // polled while the request runs
};

Outcome Perform(const Request& request);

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
inline void GetWithAnswer(const std::string& url, const std::string& contentType, const AnswerCall& callback) {
  Request r;
  r.method = "GET";
  r.url = url;
  r.contentType = contentType;
  Answer(Perform(r), callback);
}

}  // namespace blocking
}  // namespace web
