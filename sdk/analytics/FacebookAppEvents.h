// Facebook's app events on the desktop: what the client SDK's event logging takes (an event
// name, an optional value to sum, parameters whose values are texts, numbers or booleans) and
// its purchase logging. Each call becomes one line of "facebook.jsonl" (sdk/standin/StandIn.h):
//
//   {"call":"LogAppEvent","logEvent":"fb_mobile_level_achieved","valueToSum":null,
//    "parameters":[{"key":"fb_level","type":"int64","value":7}]}
//   {"call":"LogPurchase","logPurchase":9.99,"currency":"USD","parameters":null}
//
// Start and app activation are Facebook's own SDK class (sdk/facebook). Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace facebook {

// A parameter value as the SDK carries it.
using AppEventValue = std::variant<bool, int32_t, int64_t, float, double, std::string>;
using AppEventParameters = std::vector<std::pair<std::string, AppEventValue>>;

class AppEvents {
 public:
  static constexpr std::string_view kService = "facebook";

  static void LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                          const AppEventParameters& parameters);
  // `parameters` none: the purchase has no extra parameters.
  static void LogPurchase(float logPurchase, const std::string& currency, const AppEventParameters* parameters);

  // The type name a line gives a value: "bool", "int32", "int64", "float", "double", "string".
  static const char* TypeName(const AppEventValue& v);
};

}  // namespace facebook
