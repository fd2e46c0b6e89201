#include "attribution/CustomAppsFlyerObjectScript.h"

#include "attribution/UniformLogger.h"
#include "engine/component_registry.h"

namespace attribution {
namespace {
constexpr const char* kTag = "AppsFlyer";
}

void CustomAppsFlyerObjectScript::Start() {
  appsflyer::AppsFlyer::setIsDebug(isDebug);
  std::weak_ptr<appsflyer::IAppsFlyerConversionData> listener;
  if (getConversionData)
    listener = std::static_pointer_cast<CustomAppsFlyerObjectScript>(shared_from_this());
  appsflyer::AppsFlyer::initSDK(devKey, appID, listener);
  appsflyer::AppsFlyer::startSDK();
}

void CustomAppsFlyerObjectScript::onConversionDataSuccess(const std::string& conversionData) {
  UniformLogger::Info(kTag, "didReceiveConversionData " + conversionData);
}
void CustomAppsFlyerObjectScript::onConversionDataFail(const std::string& error) {
  UniformLogger::Info(kTag, "didReceiveConversionDataWithError " + error);
}
void CustomAppsFlyerObjectScript::onAppOpenAttribution(const std::string& attributionData) {
  UniformLogger::Info(kTag, "onAppOpenAttribution " + attributionData);
}
void CustomAppsFlyerObjectScript::onAppOpenAttributionFailure(const std::string& error) {
  UniformLogger::Info(kTag, "onAppOpenAttributionFailure " + error);
}

void RegisterAttributionComponents() {
  static const bool registered = eng::RegisterComponent<CustomAppsFlyerObjectScript>(
      "CustomAppsFlyerObjectScript", [](eng::ComponentType<CustomAppsFlyerObjectScript>& type) {
        type.Field("devKey", &CustomAppsFlyerObjectScript::devKey);
        type.Field("appID", &CustomAppsFlyerObjectScript::appID);
        type.Field("isDebug", &CustomAppsFlyerObjectScript::isDebug);
        type.Field("getConversionData", &CustomAppsFlyerObjectScript::getConversionData);
      });
  (void)registered;
}

}  // namespace attribution
