// The dev server's side of the vendor stand-ins (sdk/standin): the sink that keeps what each
// stand-in recorded, and the switches of the rewarded-ads stand-in.
//
//   POST   /sink/<service>   JSON lines (one object each), appended to the service's record;
//                            400 (nothing kept) when a line is not a JSON object
//   GET    /__sink           {"<service>": [objects...], ...}
//   GET    /__sink/<service> the service's lines as JSON lines, in arrival order
//   DELETE /__sink           forgets every record
//   GET    /ads/config       the ads switches the stand-in applies at each load and show: {} by
//                            default (its own settings apply), else any of "load" ("ok" or
//                            "fail"), "show" ("ok" or "fail"), "close_before_reward" (bool),
//                            "load_delay_ms", "show_ms"
//   POST   /__ads            sets switches: a JSON object of those members, or a spec text
//                            "load=fail,show=ok,close=1,delay=200,show_ms=500"
//   DELETE /__ads            no switches again
//
// Services are named by letters, digits, '_' and '-' (at most 32). A service keeps its last
// 100,000 lines.
//
// Threads: called on the server's threads; one lock guards the records and the switches.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devserver/endpoints.h"

namespace devserver {

class StandInEndpoints {
 public:
  StandInEndpoints();
  ~StandInEndpoints();

  // Adds the endpoints to `server`; the served ones (not the /__ controls) are wrapped by `wrap`.
  void Install(httplib::Server& server, const Wrapper& wrap);

  // The lines received for a service, in arrival order.
  std::vector<std::string> Lines(const std::string& service) const;
  void ClearLines();
  // "load=fail,show=ok,close=1,delay=MS,show_ms=MS"; false (with `error`) when bad.
  bool SetAdsSpec(std::string_view spec, std::string* error);
  // The JSON object GET /ads/config answers.
  std::string AdsConfig() const;
  void ClearAds();
  // GET /ads/config requests so far.
  size_t adsConfigRequests() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
