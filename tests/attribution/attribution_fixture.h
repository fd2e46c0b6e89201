// What the attribution tests share: a fresh data folder with a real settings store file, a fixed
// time zone (UTC+8, no daylight saving), a clock driven by hand, the stand-ins recording to memory,
// the core and the stand-ins reset, and an engine whose frames deliver main-thread hand-offs.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "attribution/ADInfoHelper.h"
#include "attribution/DateTimeHelper.h"
#include "attribution/PemvoADSDK.h"
#include "attribution/PemvoADVendor.h"
#include "attribution/StandardEventName.h"
#include "device/UtilDateTime.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/settings_store.h"
#include "sdk/analytics/AppsFlyer.h"
#include "sdk/analytics/FirebaseAnalytics.h"
#include "sdk/facebook/FB.h"
#include "sdk/standin/StandIn.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace attributiontest {

// Sets the process's zone (a POSIX TZ text, no zone files needed) while it lives.
class ZoneScope {
 public:
  explicit ZoneScope(const char* tz) {
    if (const char* old = getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneScope() {
    if (hadOld_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

// Unix seconds of a local wall-clock time in the current zone.
inline int64_t LocalToUnix(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return device::localzone::LocalWallToUtc(device::DateTime{y, mo, d, h, mi, s, 0}.WallMillis() / 1000);
}

// An adapter that records every call as a line: "Initialize gid", "SendEvent name {json}",
// "TrackUninstall token".
class RecordingVendor : public attribution::PemvoADVendor {
 public:
  explicit RecordingVendor(std::string name = "recording") : name_(std::move(name)) {}
  std::string_view VendorName() const override { return name_; }
  void Initialize(const std::string& gameId) override { calls.push_back("Initialize " + gameId); }
  void SendEvent(const std::string& n, const attribution::DictionaryPtr& p) override {
    calls.push_back("SendEvent " + n + " " + (p ? p->ToJson() : std::string("none")));
  }
  void TrackUninstall(const std::string& token) override { calls.push_back("TrackUninstall " + token); }
  // The names of the events sent, in order.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.rfind("SendEvent ", 0) == 0) out.push_back(c.substr(10, c.find(' ', 10) - 10));
    return out;
  }
  std::vector<std::string> calls;

 private:
  std::string name_;
};

class AttributionTest : public ::testing::Test {
 protected:
  AttributionTest() : zone_("CST-8") {
    eng::Application::ResetForTests();
    eng::Application::SetPersistentDataPath(dir.str());
    eng::PlayerPrefs::SetStorePath(dir.str() + "/PlayerPrefs.sqlite");
    ResetServices();
    standin::Recorder::SetOutput(standin::Recorder::Output::Memory);
    attribution::DateTimeHelper::SetClock([this] { return now; });
    now = LocalToUnix(2024, 3, 10, 10, 20, 30);
  }
  ~AttributionTest() override {
    firebase::analytics::FirebaseAnalytics::WaitIdle(std::chrono::seconds(5));
    ResetServices();
    attribution::DateTimeHelper::SetClock(nullptr);
    eng::PlayerPrefs::Close();
    eng::PlayerPrefs::SetStorePath("");
    engine.reset();
    eng::Application::ResetForTests();
  }
  static void ResetServices() {
    attribution::PemvoADSDK::ResetForTests();
    attribution::ADInfoHelper::SetOperatingSystem("");
    firebase::analytics::FirebaseAnalytics::ResetForTests();
    firebase::FirebaseApp::SetDependencyStatus(firebase::DependencyStatus::Available);
    appsflyer::AppsFlyer::ResetForTests();
    facebook::FB::ResetForTests();
    standin::Recorder::ResetForTests();
    standin::StandInConfig::ResetForTests();
  }

  void Frame() { engine->Step(1.0 / 60); }
  // Frames until `done` (work on other threads), at most about 2 s.
  template <class F>
  bool FramesUntil(F done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      Frame();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  static std::vector<std::string> Recorded(std::string_view service) { return standin::Recorder::Lines(service); }

  ZoneScope zone_;
  testsupport::TempDir dir{"attribution"};
  std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
  int64_t now = 0;
  testsupport::LogCapture log;
};

}  // namespace attributiontest
