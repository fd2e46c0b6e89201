// The publisher SDK's service on the dev server: remote configuration, accounts, customer
// support, agreements, app rating and event collection, with their data in files of a folder
// (samples/sdk/ by default; see samples/sdk/README.md for the files and their forms).
//
//   GET  /sdk/config?name=N          {"name", "serverTime", "config": configs/N.json, "maintenance"}
//   POST /sdk/login/guest            a new guest account {"session": {"userId","token","loginType"}};
//                                    403 {"error":"banned"} when account.json says "banned"
//   POST /sdk/login/session          resumes the account of the bearer token; 401
//                                    {"error":"session_invalid"} for a token this server did not
//                                    hand out (or "invalidateSessions"), 403 when banned
//   GET  /sdk/account/candidate      {"bound": account.json "bound"}
//   GET  /sdk/support/unread         {"unread": n} (support.json; 0 once the panel was opened)
//   POST /sdk/support/panel          the player opened the support panel
//   GET  /sdk/agreements             {"status", "inform", "postponed", "agreements"} for the player
//   POST /sdk/agreements/sign        the player signed; POST /sdk/agreements/terminate: withdrew
//   GET  /sdk/rating                 rating.json; POST /sdk/rating/submit: a rating and feedback
//   POST /sdk/events, /sdk/logs      {"records": [...]} → {"accepted": n} (deduplicated by "id")
//
// Switches, one per endpoint group (config, login, candidate, support, agreements, rating, events,
// logs): "ok", "fail" (500 {"error":"server_error"}), "delay" (answers after delay_ms), "wrong"
// (200 with an answer of the wrong form). Controls:
//   POST   /__sdk/switch   {"endpoint": "config", "mode": "fail", "delay_ms": 0}, or "config=delay:3000"
//   DELETE /__sdk/switch   every switch back to "ok"
//   PUT    /__sdk/data/F   replaces data file F (e.g. "account", "configs/server_config") in memory
//   DELETE /__sdk/data/F   back to the file
//   GET    /__sdk          switches, counters and what was received, as JSON
//
// Threads: called on the server's threads; every method may be called from any thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devserver/endpoints.h"

namespace devserver {

struct SdkSwitch {
  std::string mode = "ok";  // ok, fail, delay, wrong
  int delayMs = 0;
};

class SdkEndpoints {
 public:
  static constexpr const char* kGroups[] = {"config", "login", "candidate", "support", "agreements", "rating", "events", "logs"};

  explicit SdkEndpoints(std::string dataDir);
  ~SdkEndpoints();

  // Adds the endpoints to `server`, each wrapped by `wrap` (records and generic faults).
  void Install(httplib::Server& server, const Wrapper& wrap);

  // "group=mode[:delay_ms]", as the --sdk-switch flag takes it; false (with `error`) when bad.
  bool SetSwitchSpec(std::string_view spec, std::string* error);
  bool SetSwitch(const std::string& group, SdkSwitch s);
  void ClearSwitches();
  // Replaces a data file's content in memory (none: the file again).
  void SetDocument(const std::string& name, std::optional<std::string> json);

  // What was received.
  size_t eventCount() const;
  size_t logCount() const;
  size_t duplicateCount() const;
  std::set<std::string> eventIds() const;
  std::vector<std::string> eventNames() const;  // in arrival order, first copies only
  std::vector<std::string> ratings() const;     // "stars:feedback"
  int supportPanelOpens() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
