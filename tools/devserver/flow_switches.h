// The start-up's switches on the dev server: the login-address answer (/qor/open/loginUrl when no
// answer file is given) and the states of the remote configuration that steer the start-up
// (maintenance window, forced app update, white-listed user, review build), so that each start-up
// path can be reached from the player without editing files.
//
// The answer (when the server has no answer file, or the answer switch is not "ok"): {"msg": "success", "loginUrl", "cdnUrl", "configVersion", "reviewConfigVersion",
// "hotFixVersion", "reviewHotFixVersion", "custom"} addressed at this server (the request's Host):
// login "<base>/login", content "<base>/cdn/{0}", and one "Android" platform entry whose version
// entry (for `version`) names the hot-update address "<base><hotfix>" ("{0}" takes the version).
//
// Switches, as "name=value" texts (--flow on the command line; POST /__flow with one per line or
// a JSON object; GET /__flow shows them; DELETE /__flow puts every switch back):
//   answer=ok|fail|refused|notjson|wrongshape|empty|huge|delay   what /qor/open/loginUrl answers
//                          (fail: 500; refused: "msg" other than "success"; wrongshape: a
//                          "custom" that does not parse; huge: 16 MiB; delay: after delay_ms)
//   delay_ms=N             the delay of answer=delay
//   version=TEXT           the app versions the version entry is for ("1.0.0")
//   hotfix=PATH            the hot-update path below the server ("/hot/"; may hold "{0}")
//   config_version=N, hotfix_version=N (-1: the configuration version)
//   review=0|1             a review build: the version entry says "review" "1" (the review
//                          versions, config_version + 100), and the configuration opens the
//                          review for `version` with this server as the review server (when
//                          the SDK's service runs)
//   maintenance=0|1        the configuration's maintenance record says "1" ...
//   maintenance_seconds=N  ... for the next N seconds (3600; 0: an open period, no end)
//   force_version=TEXT     the configuration's "LoginBox"/"forceVersion" ("" leaves the file's)
//   white_user=ID          the configuration's white list holds ID (the stored last login id)
// maintenance, force_version and white_user need the SDK's service (--sdk): the switches replace
// its documents in memory.
//
// Threads: called on the server's threads; every method may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tools/devserver/endpoints.h"

namespace devserver {

class SdkEndpoints;

class FlowSwitches {
 public:
  // `sdk` and `sdkDir` may be null / empty (no configuration switches then).
  FlowSwitches(SdkEndpoints* sdk, std::string sdkDir);
  ~FlowSwitches();

  // Adds /__flow to the server.
  void Install(httplib::Server& server);
  // The login-address answer for a request (status and body).
  void AnswerLoginAddress(const httplib::Request& req, httplib::Response& res);
  // Whether the answer switch is other than "ok" (the server's answer file then gives way).
  bool ChangesTheAnswer() const;

  // One "name=value" switch; false (with `error`) when the name or the value is not known.
  bool Set(std::string_view spec, std::string* error = nullptr);
  void Reset();
  std::string Describe() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
