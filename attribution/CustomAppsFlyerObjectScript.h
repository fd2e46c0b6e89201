// A scene component that starts AppsFlyer on its own (key, app id and switches set in the scene)
// and receives its attribution callbacks, which it only logs. When both this component and the
// AppsFlyer adapter are used, AppsFlyer is started by each. Main thread.
#pragma once

#include <string>

#include "engine/object.h"
#include "sdk/analytics/AppsFlyer.h"

namespace attribution {

class CustomAppsFlyerObjectScript : public eng::Behaviour, public appsflyer::IAppsFlyerConversionData {
 public:
  std::string_view TypeName() const override { return "CustomAppsFlyerObjectScript"; }

  std::string devKey;
  std::string appID;
  bool isDebug = false;
  bool getConversionData = false;

  void Start() override;

  void onConversionDataSuccess(const std::string& conversionData) override;
  void onConversionDataFail(const std::string& error) override;
  void onAppOpenAttribution(const std::string& attributionData) override;
  void onAppOpenAttributionFailure(const std::string& error) override;
};

// Makes the component known to scene documents by its name (once; later calls do nothing).
void RegisterAttributionComponents();

}  // namespace attribution
