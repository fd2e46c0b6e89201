#include "sdk/analytics/FacebookAppEvents.h"

#include "sdk/standin/JsonLine.h"
#include "sdk/standin/StandIn.h"

namespace facebook {
namespace {

void WriteParameters(standin::JsonLine& line, const AppEventParameters& parameters) {
  auto& w = line.w();
  w.StartArray();
  for (const auto& [key, value] : parameters) {
    w.StartObject();
    line.Field("key", key).Field("type", AppEvents::TypeName(value)).Key("value");
    std::visit(
        [&line](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) line.Bool(v);
          else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) line.Int(v);
          else if constexpr (std::is_same_v<T, float>) line.Float(v);
          else if constexpr (std::is_same_v<T, double>) line.Double(v);
          else line.String(v);
        },
        value);
    w.EndObject();
  }
  w.EndArray();
}

}  // namespace

const char* AppEvents::TypeName(const AppEventValue& v) {
  static constexpr const char* kNames[] = {"bool", "int32", "int64", "float", "double", "string"};
  return kNames[v.index()];
}

void AppEvents::LogAppEvent(const std::string& logEvent, std::optional<float> valueToSum,
                            const AppEventParameters& parameters) {
  standin::JsonLine line;
  line.Field("call", "LogAppEvent").Field("logEvent", logEvent).Key("valueToSum");
  if (valueToSum) line.Float(*valueToSum);
  else line.Null();
  line.Key("parameters");
  WriteParameters(line, parameters);
  standin::Recorder::Record(kService, line.Text());
}

void AppEvents::LogPurchase(float logPurchase, const std::string& currency, const AppEventParameters* parameters) {
  standin::JsonLine line;
  line.Field("call", "LogPurchase").Key("logPurchase").Float(logPurchase).Field("currency", currency).Key("parameters");
  if (parameters) WriteParameters(line, *parameters);
  else line.Null();
  standin::Recorder::Record(kService, line.Text());
}

}  // namespace facebook
