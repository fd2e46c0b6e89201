// The two documents the start-up reads before the update flow: the publisher's remote
// configuration (its raw JSON text) and the login-address answer. Both are read leniently: a key
// that is absent or of the wrong form leaves its target unchanged and logs why; a value is used
// through its text form (a string's content, a number's digits as written, true/false).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/NetType.h"

namespace app {

// Applies the remote configuration text to PemvoSDKConfig ("Ad", the login-notice window,
// "Messages", "LoginBox"/"forceVersion", "Update", "LoginServer", "ReviewCheck", in this order).
// `now` is the event's time (Unix seconds); `lastLoginId` the stored last login id. Returns whether
// the user is white-listed. A text that is not a JSON object applies nothing (logged).
bool ApplyRemoteConfig(std::string_view rawJson, int64_t now, std::string_view lastLoginId);

// The login server for the configuration just applied: the review server when a review is open
// for exactly this app version, else the official one.
std::string ChooseLoginServer(std::string_view appVersion);

// The maintenance decision: state "1", not white-listed, and either an open period or
// start <= now < end.
bool InMaintenance(std::string_view state, const std::optional<int64_t>& startAt, const std::optional<int64_t>& endAt,
                   bool whiteListed, int64_t now);

// What a login-address answer says, with the platform and version entries ("custom") resolved.
struct LoginAddress {
  std::string msg;
  std::string loginUrl;      // L
  std::string cdnTemplate;   // C, "{0}" takes configVersion
  std::string hotfixTemplate;  // H, "{0}" takes HotfixVersion
  std::string review;        // R
  int32_t configVersion = 0;
  int32_t hotfixVersion = 0;
};

// Reads an answer. None (with `error`) when it is not a JSON object, "msg" is not "success", or
// a "custom" text that should be read does not parse or lacks a key of its matching entry.
std::optional<LoginAddress> ReadLoginAddress(std::string_view text, std::string_view osDir, std::string_view appVersion,
                                             std::string* error);

// GameConfig from an answer: the versions, the login server (kept in production when the remote
// configuration chose one), the hot-update and content addresses, webAddress. Logs the versions.
void ApplyLoginAddress(const LoginAddress& a, NetType netType);

// "{0}" replaced by the number.
std::string FormatTemplate(std::string_view templ, int32_t value);

}  // namespace app
