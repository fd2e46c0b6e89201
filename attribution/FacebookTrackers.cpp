#include "attribution/FacebookTrackers.h"

#include <cmath>

#include "attribution/UniformLogger.h"

namespace attribution::fb_events {
namespace {

constexpr const char* kTag = "PemvoADVendorFacebook";

// A number as a 32-bit float: 0 (logged) for anything else.
float AsFloat(const ADValue* v, std::string_view key) {
  if (!v) return 0;
  switch (v->type()) {
    case ADValue::Type::Float: return *v->Get<float>();
    case ADValue::Type::Double: return static_cast<float>(*v->Get<double>());
    case ADValue::Type::Int32: return static_cast<float>(*v->Get<int32_t>());
    case ADValue::Type::Int64: return static_cast<float>(*v->Get<int64_t>());
    default:
      UniformLogger::Error(kTag, "'" + std::string(key) + "' is " + v->TypeName() + ", not a number; 0 is used");
      return 0;
  }
}

}  // namespace

facebook::AppEventParameters ToAppEventParameters(const Dictionary& params, std::string_view context) {
  facebook::AppEventParameters out;
  out.reserve(params.size());
  for (const auto& entry : params) {
    const std::string& key = entry.first;
    const ADValue& value = entry.second;
    auto drop = [&](const std::string& why) {
      UniformLogger::Error(kTag, context, ": parameter '", key, "' is ", why, ", which Facebook cannot carry; left out");
    };
    switch (value.type()) {
      case ADValue::Type::Bool: out.emplace_back(key, *value.Get<bool>()); break;
      case ADValue::Type::Int32: out.emplace_back(key, *value.Get<int32_t>()); break;
      case ADValue::Type::Int64: out.emplace_back(key, *value.Get<int64_t>()); break;
      case ADValue::Type::Float:
        if (std::isfinite(*value.Get<float>())) out.emplace_back(key, *value.Get<float>());
        else drop(value.ToText());
        break;
      case ADValue::Type::Double:
        if (std::isfinite(*value.Get<double>())) out.emplace_back(key, *value.Get<double>());
        else drop(value.ToText());
        break;
      case ADValue::Type::Text: out.emplace_back(key, *value.Text()); break;
      case ADValue::Type::None: drop("none"); break;
      case ADValue::Type::Dictionary: drop("a dictionary"); break;
    }
  }
  return out;
}

DictionaryPtr AbstractBaseEventTracker::GenerateParameters(const DictionaryPtr& customParams) const {
  auto out = std::make_shared<Dictionary>();
  ForEachKept(customParams, [&out](std::string key, const ADValue& value) { out->Set(key, value); });
  return out;
}

void AbstractBaseEventTracker::SendAppEvent(const DictionaryPtr& customParams, std::optional<float> valueToSum) {
  LogSending();
  PrintCustomParams(ServiceEventName(), customParams);
  const DictionaryPtr params = GenerateParameters(customParams);
  facebook::AppEvents::LogAppEvent(std::string(ServiceEventName()), valueToSum,
                                   ToAppEventParameters(*params, ServiceEventName()));
}

void PurchaseEventTracker::SendEvent(const DictionaryPtr& customParams) {
  LogSending();
  PrintCustomParams(ServiceEventName(), customParams);
  const float amount = AsFloat(Param(customParams, "pemvo_purchase_amount"), "pemvo_purchase_amount");
  const ADValue* currency = Param(customParams, "pemvo_purchase_currency");
  const ADValue* extra = Param(customParams, "pemvo_purchase_parameters");
  std::optional<facebook::AppEventParameters> parameters;
  if (extra && extra->Dict()) parameters = ToAppEventParameters(*extra->Dict(), "pemvo_purchase_parameters");
  else if (extra && !extra->IsNone())
    UniformLogger::Error(kTag, std::string("'pemvo_purchase_parameters' is ") + extra->TypeName() +
                                   ", not a dictionary; the purchase has no extra parameters");
  facebook::AppEvents::LogPurchase(amount, currency ? currency->ToText() : std::string(),
                                   parameters ? &*parameters : nullptr);
}

void SpendCreditsEventTracker::SendEvent(const DictionaryPtr& customParams) {
  SendAppEvent(customParams,
               AsFloat(Param(customParams, "pemvo_spend_virtual_currency_value"), "pemvo_spend_virtual_currency_value"));
}

void StandardEventTracker::SendEvent(const DictionaryPtr&) {
  UniformLogger::Info(trackerName_, "send ", eventName_);
  facebook::AppEvents::LogAppEvent(eventName_, std::nullopt, {});
}

}  // namespace attribution::fb_events
