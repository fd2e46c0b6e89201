// What the attribution core hands events to: one adapter per analytics service.
#pragma once

#include <functional>
#include <string>

#include "attribution/Dictionary.h"
#include "sdk/analytics/FirebaseAnalytics.h"

namespace attribution {

class PemvoADVendor {
 public:
  virtual ~PemvoADVendor() = default;
  virtual std::string_view VendorName() const = 0;
  virtual void Initialize(const std::string& gameId) = 0;
  // `customParams` may be none. The core passes the same dictionary to every adapter in turn.
  virtual void SendEvent(const std::string& name, const DictionaryPtr& customParams) = 0;
  virtual void TrackUninstall(const std::string& customParam) = 0;
};

// The finished app-instance id request.
using InstanceIdTask = firebase::analytics::InstanceIdTask;

// An adapter that can also tell its analytics service's app-instance id.
class IOptionInfoTask {
 public:
  virtual ~IOptionInfoTask() = default;
  // Asks for the id; `continuation` runs on the main thread with the finished request.
  virtual void GetFirebaseAnalyticsInstanceId(std::function<void(const InstanceIdTask&)> continuation) = 0;
};

}  // namespace attribution
