#include "sdk/analytics/FirebaseAnalytics.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "engine/system_info.h"
#include "sdk/standin/JsonLine.h"
#include "sdk/standin/StandIn.h"
#include "sdk/standin/Worker.h"

namespace firebase {
namespace {

struct State {
  std::atomic<DependencyStatus> dependencies{DependencyStatus::Available};
  std::atomic<bool> idFails{false};
  std::atomic<int64_t> idDelayMs{0};
  standin::Worker worker{"firebase stand-in"};
};
State& S() {
  static State* s = [] {
    auto* state = new State();  // never destroyed: its worker may answer while statics go
    std::atexit([] { S().worker.Stop(); });  // at exit it stops answering first
    return state;
  }();
  return *s;
}

}  // namespace

DependencyStatus FirebaseApp::CheckDependencies() { return S().dependencies.load(); }
void FirebaseApp::SetDependencyStatus(DependencyStatus status) { S().dependencies.store(status); }

namespace analytics {

const char* FirebaseAnalytics::TypeName(Parameter::Kind kind) {
  switch (kind) {
    case Parameter::Kind::Long: return "long";
    case Parameter::Kind::Double: return "double";
    case Parameter::Kind::String: return "string";
  }
  return "?";
}

void FirebaseAnalytics::LogEvent(const std::string& name) { LogEvent(name, {}); }

void FirebaseAnalytics::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
  standin::JsonLine line;
  line.Field("call", "LogEvent").Field("name", name).Key("parameters");
  auto& w = line.w();
  w.StartArray();
  for (const auto& p : parameters) {
    w.StartObject();
    line.Field("key", p.name()).Field("type", TypeName(p.kind())).Key("value");
    switch (p.kind()) {
      case Parameter::Kind::Long: line.Int(p.longValue()); break;
      case Parameter::Kind::Double: line.Double(p.doubleValue()); break;
      case Parameter::Kind::String: line.String(p.stringValue()); break;
    }
    w.EndObject();
  }
  w.EndArray();
  standin::Recorder::Record(kService, line.Text());
}

void FirebaseAnalytics::GetAnalyticsInstanceIdAsync(std::function<void(const InstanceIdTask&)> continuation) {
  const bool fails = S().idFails.load();
  const auto delay = std::chrono::milliseconds(S().idDelayMs.load());
  S().worker.Post(
      [fails, continuation = std::move(continuation)] {
        InstanceIdTask task;
        task.IsCompleted = true;
        if (fails) {
          task.IsFaulted = true;
          task.Error = "the analytics service is not reachable";
        } else {
          task.Result = eng::SystemInfo::deviceUniqueIdentifier().substr(0, 32);
        }
        if (continuation) continuation(task);
      },
      delay);
}

void FirebaseAnalytics::SetInstanceIdFails(bool fails) { S().idFails.store(fails); }
void FirebaseAnalytics::SetInstanceIdDelay(std::chrono::milliseconds delay) { S().idDelayMs.store(delay.count()); }
bool FirebaseAnalytics::WaitIdle(std::chrono::milliseconds timeout) { return S().worker.WaitIdle(timeout); }

void FirebaseAnalytics::ResetForTests() {
  S().worker.Stop();
  S().dependencies.store(DependencyStatus::Available);
  S().idFails.store(false);
  S().idDelayMs.store(0);
}

}  // namespace analytics
}  // namespace firebase
