// The Firebase Analytics adapter: available only after an Initialize found Firebase's
// dependencies (before that, and when they are missing, every event is dropped with an error
// line); drops what Firebase does not take, translates its "second events" into Firebase's
// predefined events, logs the "standard events" (and the operating-system-version event under its
// current name) without parameters, and passes every other event on with text parameters: a
// value that is not text fails that send with an invalid-cast error (InvalidCastError) that names
// the key, raised to the caller (and so to the adapters after this one, see PemvoADSDK.h).
// Also tells the app-instance id (IOptionInfoTask), its answer brought to the main thread.
// Main thread.
#pragma once

#include <stdexcept>

#include "attribution/EventFliter.h"
#include "attribution/FirebaseTrackers.h"
#include "attribution/PemvoADVendor.h"

namespace attribution {

class InvalidCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PemvoADVendorFirebase : public PemvoADVendor, public IOptionInfoTask {
 public:
  static constexpr std::string_view kName = "PemvoADVendorFirebase";
  static constexpr const char* kUnavailable = "请检测手机上的谷歌服务是否正常。|| ";
  PemvoADVendorFirebase();

  std::string_view VendorName() const override { return kName; }
  void Initialize(const std::string& gameId) override;
  void SendEvent(const std::string& name, const DictionaryPtr& customParams) override;
  void TrackUninstall(const std::string& customParam) override;
  void GetFirebaseAnalyticsInstanceId(std::function<void(const InstanceIdTask&)> continuation) override;

  bool isAvailable = false;
  EventFliter eventFliter;
  TrackerTable<firebase_events::IEventTracker> SecondEventTracker;
  TrackerTable<firebase_events::IEventTracker> StandardEventTracker;

 private:
  firebase_events::PlatformVersionAboveEventTracker platformVersionTracker_;
};

}  // namespace attribution
