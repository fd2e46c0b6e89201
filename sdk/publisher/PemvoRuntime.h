// The SDK's engine room (internal): the service's HTTP calls, the work that waits for the main
// thread, timers on the engine's clock, and the SDK's log voice. Everything runs from the hosting
// component's start and per-frame steps (Tick), so every callback reaches the app on the main
// thread; while no hosting component exists, work waits. Main thread only.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/web/web_request.h"
#include "sdk/publisher/PemvoTypes.h"

namespace pemvo {

class PemvoComponentBase;

// A finished service call.
struct HttpAnswer {
  bool ok = false;            // reached the service, status 2xx and a JSON object body
  int64_t status = 0;         // HTTP status; 0 when the service was not reached
  std::string body;
  std::string error;          // what went wrong, in words
  rapidjson::Document json;   // the body, when it parsed as a JSON object
  // The service's own error code ("banned", "session_invalid"...) of a refused call, else empty.
  std::string ServiceError() const;
  // An SDK error describing a failed call (code: the service's code, "timeout", "network",
  // "http_<status>" or "bad_answer").
  PemvoErrorPtr ToError() const;
};

class Runtime {
 public:
  static Runtime& Get();

  // The hosting component runs the SDK's work; only the first live one does.
  void Attach(PemvoComponentBase* host);
  void Detach(PemvoComponentBase* host);
  bool HasHost() const { return host_ != nullptr; }
  // Runs finished calls' completions, due timers and posted work.
  void Tick(PemvoComponentBase* from);

  // Runs `fn` at the next tick.
  void Post(std::function<void()> fn);
  // Runs `fn` at the end of every tick until removed; returns its id.
  int AddTicker(std::function<void()> fn);
  void RemoveTicker(int id);
  // Runs `fn` once `seconds` of unscaled engine time have passed (at a tick).
  void After(double seconds, std::function<void()> fn);

  using Done = std::function<void(const HttpAnswer&)>;
  // GET path?query, or POST a JSON body; `path` starts with "/". `token`: the session's token, sent
  // as "Authorization: Bearer ..." (never logged).
  void Get(std::string path, Done done, const std::string& token = {});
  void Post(std::string path, std::string jsonBody, Done done, const std::string& token = {});

  // The SDK's log voice: "[Pemvo] " + text, info lines only when ENABLE_LOG is on.
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);

  // The SDK's own folder under the writable folder ("<persistent>/pemvo"); its writers create it.
  static std::string DataFolder();

  // Calls in flight (tests).
  size_t pendingCalls() const { return calls_.size(); }
  // Forgets every call, timer and posted work (tests).
  void ResetForTests();

 private:
  struct Call {
    std::shared_ptr<eng::WebRequest> request;
    Done done;
  };
  struct Timer {
    double at;
    std::function<void()> fn;
  };
  void Send(std::shared_ptr<eng::WebRequest> req, Done done, const std::string& token);

  PemvoComponentBase* host_ = nullptr;
  std::vector<Call> calls_;
  std::vector<Timer> timers_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::pair<int, std::function<void()>>> tickers_;
  int nextTicker_ = 1;
};

// Percent-encodes a query value.
std::string UrlEncode(std::string_view s);
// Writes a file atomically (temporary file, then rename); `privateFile` makes it readable by the
// owner only. False (logged) on failure.
bool WriteFileAtomic(const std::string& path, std::string_view data, bool privateFile);
// The whole file, or none.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace pemvo
