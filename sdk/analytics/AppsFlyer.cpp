#include "sdk/analytics/AppsFlyer.h"

#include <mutex>

#include "engine/main_thread.h"
#include "sdk/standin/JsonLine.h"
#include "sdk/standin/StandIn.h"

namespace appsflyer {
namespace {

struct State {
  std::mutex mutex;
  std::weak_ptr<IAppsFlyerConversionData> listener;
  bool hasListener = false;
  bool started = false;
  bool debug = false;
  bool conversionFails = false;
  std::string customerUserId;
  int generation = 0;  // a reset drops the answers still on their way
};
State& S() {
  static State s;
  return s;
}

void Record(standin::JsonLine& line) { standin::Recorder::Record(AppsFlyer::kService, line.Text()); }

}  // namespace

void AppsFlyer::initSDK(const std::string& devKey, const std::string& appID,
                        std::weak_ptr<IAppsFlyerConversionData> listener) {
  const bool hasListener = !listener.expired();
  {
    std::lock_guard lock(S().mutex);
    S().listener = std::move(listener);
    S().hasListener = hasListener;
  }
  standin::JsonLine line;
  line.Field("call", "initSDK").Field("appID", appID).Field("devKey", devKey.empty() ? "empty" : "set");
  line.Key("conversionListener").Bool(hasListener);
  Record(line);
}

void AppsFlyer::setIsDebug(bool shouldEnable) {
  {
    std::lock_guard lock(S().mutex);
    S().debug = shouldEnable;
  }
  standin::JsonLine line;
  line.Field("call", "setIsDebug").Key("shouldEnable").Bool(shouldEnable);
  Record(line);
}

void AppsFlyer::setCustomerUserId(const std::string& id) {
  {
    std::lock_guard lock(S().mutex);
    S().customerUserId = id;
  }
  standin::JsonLine line;
  line.Field("call", "setCustomerUserId").Field("id", id);
  Record(line);
}

void AppsFlyer::startSDK() {
  std::weak_ptr<IAppsFlyerConversionData> listener;
  bool fails = false;
  int generation = 0;
  {
    std::lock_guard lock(S().mutex);
    S().started = true;
    listener = S().listener;
    fails = S().conversionFails;
    generation = S().generation;
  }
  standin::JsonLine line;
  line.Field("call", "startSDK");
  Record(line);
  if (listener.expired()) return;
  eng::MainThread::Post([listener, fails, generation] {
    {
      std::lock_guard lock(S().mutex);
      if (generation != S().generation) return;
    }
    auto l = listener.lock();
    if (!l) return;
    if (fails)
      l->onConversionDataFail("conversion data unavailable");
    else
      l->onConversionDataSuccess("{\"af_status\":\"Organic\",\"is_first_launch\":true}");
  });
}

void AppsFlyer::sendEvent(const std::string& eventName, const EventValues& eventValues) {
  standin::JsonLine line;
  line.Field("call", "sendEvent").Field("eventName", eventName).Key("eventValues");
  auto& w = line.w();
  w.StartArray();
  for (const auto& [key, value] : eventValues) {
    w.StartObject();
    line.Field("key", key).Field("type", "string").Field("value", value);
    w.EndObject();
  }
  w.EndArray();
  Record(line);
}

void AppsFlyer::updateServerUninstallToken(const std::string& token) {
  standin::JsonLine line;
  line.Field("call", "updateServerUninstallToken").Field("token", token);
  Record(line);
}

void AppsFlyer::SetConversionFails(bool fails) {
  std::lock_guard lock(S().mutex);
  S().conversionFails = fails;
}
bool AppsFlyer::started() {
  std::lock_guard lock(S().mutex);
  return S().started;
}
bool AppsFlyer::isDebug() {
  std::lock_guard lock(S().mutex);
  return S().debug;
}
std::string AppsFlyer::customerUserId() {
  std::lock_guard lock(S().mutex);
  return S().customerUserId;
}

void AppsFlyer::ResetForTests() {
  std::lock_guard lock(S().mutex);
  const int generation = S().generation + 1;
  S().listener.reset();
  S().hasListener = false;
  S().started = false;
  S().debug = false;
  S().conversionFails = false;
  S().customerUserId.clear();
  S().generation = generation;
}

}  // namespace appsflyer
