// EventCollectionHelper, ExperimentalEventCollectionHelper, PemvoLog, GameLog and ECLogLevel for
// scripts. Event values are JSON texts; a table is accepted too and written as JSON.
#include "publisher/EventCollection.h"

#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "publisher/lua/PublisherBindings.h"

namespace shell_lua {
namespace {
using app::ECLogLevel;
using pemvo::PemvoEventEscalation;
using pemvo::PemvoEventImportance;
PemvoEventImportance Imp(int32_t v) { return static_cast<PemvoEventImportance>(v); }
PemvoEventEscalation Esc(int32_t v) { return static_cast<PemvoEventEscalation>(v); }
}  // namespace

void OpenEventCollection(lua::Binder& binder) {
  auto levels = binder.Module("ECLogLevel");
  levels.Constant("Debug", 0).Constant("Info", 1).Constant("Warn", 2).Constant("Error", 3).Constant("Fatal", 4);

  using E = app::EventCollectionHelper;
  binder.Class<E>("EventCollectionHelper")
      .StaticProperty<[] { return E::Instance(); }>("Instance")
      .Method<&E::Init>("Init")
      .Method<&E::LoadPredefinedEvents>("LoadPredefinedEvents")
      .Method<[](E& e, const std::string& name, std::optional<std::string> value, std::optional<int32_t> importance,
                 std::optional<int32_t> escalation) {
        e.Push(name, value.value_or("{}"), Imp(importance.value_or(0)), Esc(escalation.value_or(0)));
      }>("Push")
      .Method<[](E& e, const std::string& name, std::optional<std::string> value, std::optional<int32_t> importance,
                 std::optional<int32_t> escalation) {
        e.PushWithUnLimit(name, value.value_or("{}"), Imp(importance.value_or(0)), Esc(escalation.value_or(0)));
      }>("PushWithUnLimit")
      .Property<&E::hasPrepared>("hasPrepared");

  using X = app::ExperimentalEventCollectionHelper;
  binder.Class<X>("ExperimentalEventCollectionHelper")
      .StaticProperty<[] { return X::Instance(); }>("Instance")
      .Method<&X::Init>("Init")
      .Method<[](X& x, const std::string& name, std::optional<std::string> value, std::optional<int32_t> importance,
                 std::optional<int32_t> escalation) {
        x.PushWithUnLimit(name, value.value_or("{}"), Imp(importance.value_or(0)), Esc(escalation.value_or(0)));
      }>("PushWithUnLimit")
      .Method<[](X& x, const std::string& message, int32_t level) { x.PushLog(message, static_cast<ECLogLevel>(level)); }>(
          "PushLog")
      .Property<&X::hasPrepared>("hasPrepared");

  using P = app::PemvoLog;
  auto strings = [](std::optional<std::vector<std::string>> a) { return a.value_or(std::vector<std::string>{}); };
  (void)strings;
  binder.Class<P>("PemvoLog")
      .StaticProperty<[] { return P::sLevel; }, [](int32_t v) { P::sLevel = v; }>("sLevel")
      .Static<&P::SetLevel>("SetLevel")
      .Static<[](const std::string& m, std::optional<std::vector<std::string>> a) { P::Debug(m, a.value_or(std::vector<std::string>{})); }>("Debug")
      .Static<[](const std::string& m, std::optional<std::vector<std::string>> a) { P::Warning(m, a.value_or(std::vector<std::string>{})); }>("Warning")
      .Static<[](const std::string& m, std::optional<std::vector<std::string>> a) { P::Error(m, a.value_or(std::vector<std::string>{})); }>("Error")
      .Static<[](const std::string& e) { P::Exception(e); }>("Exception");

  using D = app::GameLogData;
  binder.Class<D>("GameLogData")
      .Constructor<>()
      .Property<&D::condition>("condition")
      .Property<&D::stacktrace>("stacktrace")
      .Property<[](D& d) { return static_cast<int32_t>(d.type); }, [](D& d, int32_t t) { d.type = static_cast<D::LogType>(t); }>("type");
  using G = app::GameLog;
  binder.Class<G>("GameLog")
      .Base<eng::Behaviour>()
      .Method<&G::ClearLog>("ClearLog")
      .Property<&G::errorLog>("errorLog");
  lua::RegisterComponentType("GameLog", [] { return std::make_shared<G>(); });
}

}  // namespace shell_lua
