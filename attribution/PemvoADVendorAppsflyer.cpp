#include "attribution/PemvoADVendorAppsflyer.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>

#include "attribution/UniformLogger.h"
#include "engine/application.h"

namespace attribution {
namespace {

constexpr std::array<std::string_view, 10> kDiscard = {
    "pemvo_purchase",          "pemvo_complete_registration", "pemvo_level_up",      "pemvo_tutorial_begin",
    "pemvo_join_group",        "pemvo_unlock_achievement",    "pemvo_ad_click",      "pemvo_ad_impression",
    "pemvo_earn_virtual_currency", "pemvo_spend_virtual_currency"};

template <class... P>
void Log(const P&... m) {
  UniformLogger::Info(PemvoADVendorAppsflyer::kName, m...);
}

}  // namespace

PemvoADVendorAppsflyer::PemvoADVendorAppsflyer(std::string key, std::string id)
    : devKey(std::move(key)), appID(std::move(id)), eventFliter(kName, kDiscard, false) {
  SecondEventTracker.Add("pemvo_tutorial_complete", std::make_unique<af_events::CompleteTutorialEventTracker>());
}

void PemvoADVendorAppsflyer::Initialize(const std::string& gameId) {
  Log("PemvoADVendorAppsflyer Init");
  appsflyer::AppsFlyer::initSDK(devKey, appID);
  appsflyer::AppsFlyer::setIsDebug(shouldEnable);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("g_id");
  w.String(gameId.data(), static_cast<rapidjson::SizeType>(gameId.size()));
  w.EndObject();
  const std::string customerUserId(buffer.GetString(), buffer.GetSize());
  Log("PemvoADVendorAppsflyer CustomerUserId:", customerUserId);
  appsflyer::AppsFlyer::setCustomerUserId(customerUserId);
  appsflyer::AppsFlyer::startSDK();
}

void PemvoADVendorAppsflyer::SendEvent(const std::string& name, const DictionaryPtr& customParams) {
  Log("PemvoADVendorAppsflyer SendEvent");
  if (eventFliter.IsDiscard(name)) {
    Log("PemvoADVendorAppsflyer ", name, " is discard");
    return;
  }
  auto* second = SecondEventTracker.Find(name);
  Log("PemvoADVendorAppsflyer ", name, " is SecondEvent: ", second ? "True" : "False");
  if (second) {
    second->SendEvent(customParams);
    return;
  }
  appsflyer::EventValues values;
  if (customParams) {
    values.reserve(customParams->size());
    for (const auto& [key, value] : *customParams) values.emplace_back(key, value.ToText());
  }
  // One log entry: the name, then a line per parameter.
  std::string entry = "PemvoADVendorAppsflyer send custom event:" + name;
  for (const auto& [key, value] : values) {
    entry += '\n';
    entry += key;
    entry += ':';
    entry += value;
  }
  Log(entry);
  appsflyer::AppsFlyer::sendEvent(name, values);
}

void PemvoADVendorAppsflyer::TrackUninstall(const std::string& customParam) {
  Log("PemvoADVendorAppsflyer TrackUninstall:", customParam);
  if (eng::Application::platform() == eng::RuntimePlatform::Android)
    appsflyer::AppsFlyer::updateServerUninstallToken(customParam);
}

}  // namespace attribution
