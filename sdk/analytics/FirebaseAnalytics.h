// Firebase Analytics on the desktop: the dependency check, event logging with typed parameters
// (integer, floating-point, text), Firebase's predefined event and parameter names, and the
// app-instance id, answered later from the service's own thread like the client SDK's task.
// Each logged event becomes one line of "firebase.jsonl" (sdk/standin/StandIn.h):
//
//   {"call":"LogEvent","name":"level_up","parameters":[{"key":"character","type":"string",
//    "value":"hero"},{"key":"level","type":"long","value":7}]}
//
// Desktop controls (tests, the player): the dependency status the check reports, whether the
// app-instance id request fails, how long it takes. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace firebase {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};

class FirebaseApp {
 public:
  // Whether the platform's services the SDK needs are there (the desktop: what was set, Available
  // by default).
  static DependencyStatus CheckDependencies();
  static void SetDependencyStatus(DependencyStatus status);
};

namespace analytics {

class Parameter {
 public:
  enum class Kind { Long, Double, String };
  Parameter(std::string name, int64_t value) : name_(std::move(name)), value_(value) {}
  Parameter(std::string name, double value) : name_(std::move(name)), value_(value) {}
  Parameter(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}
  Parameter(std::string name, const char* value) : name_(std::move(name)), value_(std::string(value)) {}

  const std::string& name() const { return name_; }
  Kind kind() const { return static_cast<Kind>(value_.index()); }
  int64_t longValue() const { return std::get<int64_t>(value_); }
  double doubleValue() const { return std::get<double>(value_); }
  const std::string& stringValue() const { return std::get<std::string>(value_); }
  friend bool operator==(const Parameter&, const Parameter&) = default;

 private:
  std::string name_;
  std::variant<int64_t, double, std::string> value_;
};

// The finished app-instance id request.
struct InstanceIdTask {
  bool IsCompleted = false;
  bool IsFaulted = false;
  bool IsCanceled = false;
  std::string Result;  // the id, when it succeeded
  std::string Error;   // what went wrong, when it failed
};

class FirebaseAnalytics {
 public:
  static constexpr std::string_view kService = "firebase";

  // Predefined events.
  static constexpr const char* EventEarnVirtualCurrency = "earn_virtual_currency";
  static constexpr const char* EventJoinGroup = "join_group";
  static constexpr const char* EventLevelUp = "level_up";
  static constexpr const char* EventSignUp = "sign_up";
  static constexpr const char* EventSpendVirtualCurrency = "spend_virtual_currency";
  static constexpr const char* EventTutorialBegin = "tutorial_begin";
  static constexpr const char* EventTutorialComplete = "tutorial_complete";
  static constexpr const char* EventUnlockAchievement = "unlock_achievement";
  // Predefined parameters.
  static constexpr const char* ParameterAchievementId = "achievement_id";
  static constexpr const char* ParameterCharacter = "character";
  static constexpr const char* ParameterCurrency = "currency";
  static constexpr const char* ParameterGroupId = "group_id";
  static constexpr const char* ParameterItemName = "item_name";
  static constexpr const char* ParameterLevel = "level";
  static constexpr const char* ParameterMethod = "method";
  static constexpr const char* ParameterValue = "value";
  static constexpr const char* ParameterVirtualCurrencyName = "virtual_currency_name";

  static void LogEvent(const std::string& name);
  static void LogEvent(const std::string& name, const std::vector<Parameter>& parameters);

  // Asks for the app-instance id; `continuation` runs on the service's thread with the finished
  // request (the desktop: a stable id derived from the device id, unless told to fail).
  static void GetAnalyticsInstanceIdAsync(std::function<void(const InstanceIdTask&)> continuation);

  // ---- desktop controls ----
  static void SetInstanceIdFails(bool fails);
  static void SetInstanceIdDelay(std::chrono::milliseconds delay);
  // Waits until every pending id request has answered; false after `timeout`.
  static bool WaitIdle(std::chrono::milliseconds timeout);
  static void ResetForTests();

  // The type name a line gives a parameter: "long", "double", "string".
  static const char* TypeName(Parameter::Kind kind);
};

}  // namespace analytics
}  // namespace firebase
