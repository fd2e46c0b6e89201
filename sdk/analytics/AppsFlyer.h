// AppsFlyer's client SDK on the desktop: start with a developer key, an app id and an optional
// conversion-data listener, debug switch, customer user id, in-app events with text values, and
// the uninstall-measurement token. Each call becomes one line of "appsflyer.jsonl"
// (sdk/standin/StandIn.h):
//
//   {"call":"initSDK","appID":"id123","devKey":"set","conversionListener":false}
//   {"call":"sendEvent","eventName":"af_tutorial_completion",
//    "eventValues":[{"key":"userid","type":"string","value":"p1"}]}
//
// The developer key is a credential: a line says only whether one was given.
//
// Once started with a listener, the SDK reports the install's conversion data in a later frame on
// the main thread, like the client SDK's callbacks (an organic install, or a failure when told
// to fail). Main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace appsflyer {

// The attribution callbacks (AppsFlyer's conversion-data interface).
class IAppsFlyerConversionData {
 public:
  virtual ~IAppsFlyerConversionData() = default;
  virtual void onConversionDataSuccess(const std::string& conversionData) = 0;
  virtual void onConversionDataFail(const std::string& error) = 0;
  virtual void onAppOpenAttribution(const std::string& attributionData) = 0;
  virtual void onAppOpenAttributionFailure(const std::string& error) = 0;
};

using EventValues = std::vector<std::pair<std::string, std::string>>;

class AppsFlyer {
 public:
  static constexpr std::string_view kService = "appsflyer";

  // `listener` none: no conversion data is reported. The SDK keeps only a weak reference.
  static void initSDK(const std::string& devKey, const std::string& appID,
                      std::weak_ptr<IAppsFlyerConversionData> listener = {});
  static void setIsDebug(bool shouldEnable);
  static void setCustomerUserId(const std::string& id);
  static void startSDK();
  static void sendEvent(const std::string& eventName, const EventValues& eventValues);
  static void updateServerUninstallToken(const std::string& token);

  // ---- desktop controls ----
  // The conversion data reported after a start with a listener fails ("onConversionDataFail").
  static void SetConversionFails(bool fails);
  static bool started();
  static bool isDebug();
  static std::string customerUserId();
  static void ResetForTests();
};

}  // namespace appsflyer
