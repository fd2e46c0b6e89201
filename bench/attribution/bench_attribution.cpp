// The attribution core's two costs that add up over a session:
//
// 1. PemvoADSDK.SendEvent with the three adapters attached (their filters, the "second event"
//    checks, the trackers or the custom path, each service's value conversion, the stand-ins
//    recording each line in memory, and every log line the SDK writes) against a plain loop that
//    hands the same dictionary to three functions, each writing the same kind of JSON line (event
//    name and typed parameters, with the same writer) into an in-memory buffer: what any event
//    fan-out to three recorders costs at least. Two events: a script's free-form one (every
//    adapter's custom path) and a level-up (translated by two adapters, dropped by the third).
//
// 2. A LocalStorage write with its immediate durable save against the same SQLite statements by
//    hand (WAL, synchronous=FULL, BEGIN IMMEDIATE, one upsert, COMMIT): the settings store's own
//    cost plus the attribution layer's.

#include <algorithm>
#include <string>

#include "attribution/LocalStorage.h"
#include "attribution/PemvoADSDK.h"
#include "attribution/PemvoADVendorAppsflyer.h"
#include "attribution/PemvoADVendorFacebook.h"
#include "attribution/PemvoADVendorFirebase.h"
#include "bench/support/report.h"
#include "bench/support/sqlite_by_hand.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/settings_store.h"
#include "sdk/standin/JsonLine.h"
#include "sdk/standin/StandIn.h"
#include "tests/support/temp_dir.h"

namespace {

using attribution::ADValue;
using attribution::Dictionary;
using attribution::PemvoADSDK;

attribution::DictionaryPtr FreeEvent() {
  return Dictionary::Make({{"book", "b-102"}, {"chapter", "3"}, {"choice", "left-door"}, {"userid", "p-77"}});
}
attribution::DictionaryPtr LevelUp() {
  return Dictionary::Make({{"pemvo_level_up_character", "hero"}, {"pemvo_level_up_level", int64_t{12}}});
}

void AttachAdapters() {
  PemvoADSDK::ResetForTests();
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  standin::Recorder::SetOutput(standin::Recorder::Output::Memory);
  PemvoADSDK::AttachVendor(std::make_shared<attribution::PemvoADVendorFacebook>());
  PemvoADSDK::AttachVendor(std::make_shared<attribution::PemvoADVendorFirebase>());
  PemvoADSDK::AttachVendor(std::make_shared<attribution::PemvoADVendorAppsflyer>("key", "app"));
  PemvoADSDK::Initialize("g1");
}

size_t RecordedLines() {
  return standin::Recorder::Lines("facebook").size() + standin::Recorder::Lines("firebase").size() +
         standin::Recorder::Lines("appsflyer").size();
}

void RunCore(benchmark::State& state, const char* name, attribution::DictionaryPtr (*make)(), size_t linesPerEvent) {
  eng::Engine engine;
  const testsupport::TempDir dir("attribution_bench");
  eng::PlayerPrefs::SetStorePath((dir.path() / "store.sqlite").string());
  AttachAdapters();
  const auto params = make();
  standin::Recorder::ClearLines();
  int64_t n = 0;
  for (auto _ : state) {
    PemvoADSDK::SendEvent(name, params);
    ++n;
  }
  // Each service keeps its last 10,000 lines.
  const size_t kept = RecordedLines();
  if (kept != std::min<size_t>(static_cast<size_t>(n), 10000) * linesPerEvent)
    state.SkipWithError("the stand-ins did not record every line");
  PemvoADSDK::ResetForTests();
  standin::Recorder::ResetForTests();
  eng::PlayerPrefs::Close();
  eng::PlayerPrefs::SetStorePath("");
}

void BM_SendEventFree(benchmark::State& state) { RunCore(state, "chapter_choice", &FreeEvent, 3); }
void BM_SendEventLevelUp(benchmark::State& state) { RunCore(state, "pemvo_level_up", &LevelUp, 2); }

// The peer: three functions, each writing one JSON line of the event into a buffer.
void WriteLine(std::string& buffer, const char* service, const std::string& name, const Dictionary& params) {
  standin::JsonLine line;
  line.Field("call", service).Field("name", name).Key("parameters");
  auto& w = line.w();
  w.StartArray();
  for (const auto& [key, value] : params) {
    w.StartObject();
    line.Field("key", key).Field("type", value.TypeName()).Key("value");
    if (const auto* t = value.Text()) line.String(*t);
    else if (const auto* i = value.Get<int64_t>()) line.Int(*i);
    else line.Null();
    w.EndObject();
  }
  w.EndArray();
  buffer.append(line.Text());
  buffer.push_back('\n');
}

void RunPeer(benchmark::State& state, const char* name, attribution::DictionaryPtr (*make)()) {
  const auto params = make();
  const std::string event = name;
  std::string buffer;
  void (*const sinks[3])(std::string&, const std::string&, const Dictionary&) = {
      [](std::string& b, const std::string& n, const Dictionary& p) { WriteLine(b, "facebook", n, p); },
      [](std::string& b, const std::string& n, const Dictionary& p) { WriteLine(b, "firebase", n, p); },
      [](std::string& b, const std::string& n, const Dictionary& p) { WriteLine(b, "appsflyer", n, p); },
  };
  for (auto _ : state) {
    for (auto* sink : sinks) sink(buffer, event, *params);
    if (buffer.size() > (1u << 20)) buffer.clear();
    benchmark::DoNotOptimize(buffer.data());
  }
}
void BM_PlainFanOutFree(benchmark::State& state) { RunPeer(state, "chapter_choice", &FreeEvent); }
void BM_PlainFanOutLevelUp(benchmark::State& state) { RunPeer(state, "pemvo_level_up", &LevelUp); }

BENCHMARK(BM_SendEventFree);
BENCHMARK(BM_PlainFanOutFree);
BENCHMARK(BM_SendEventLevelUp);
BENCHMARK(BM_PlainFanOutLevelUp);

// ---- durable writes ----

void BM_LocalStorageWrite(benchmark::State& state) {
  const testsupport::TempDir dir("attribution_bench");
  eng::PlayerPrefs::SetStorePath((dir.path() / "store.sqlite").string());
  attribution::LocalStorage storage;
  int i = 0;
  for (auto _ : state) {
    storage.WriteInt("key" + std::to_string(i % 100), i);
    ++i;
  }
  if (storage.ReadInt("key" + std::to_string((i - 1) % 100)) != i - 1) state.SkipWithError("the last write is not there");
  eng::PlayerPrefs::Close();
  eng::PlayerPrefs::SetStorePath("");
}
BENCHMARK(BM_LocalStorageWrite)->UseRealTime()->MinTime(2.0);

void BM_SqliteByHand(benchmark::State& state) {
  const testsupport::TempDir dir("attribution_bench");
  benchsupport::UpsertByHand(state, (dir.path() / "hand.sqlite").string());
}
BENCHMARK(BM_SqliteByHand)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv, {.repetitions = 5, .randomInterleaving = true});
  report.Run();
  report.Time("SendEvent to 3 adapters vs plain fan-out to 3 JSON lines, free-form event", "BM_SendEventFree",
              "BM_PlainFanOutFree", 2.0);
  report.Time("SendEvent to 3 adapters vs plain fan-out to 3 JSON lines, level-up", "BM_SendEventLevelUp",
              "BM_PlainFanOutLevelUp", 2.0);
  report.Time("LocalStorage durable write vs the same SQLite by hand", "BM_LocalStorageWrite", "BM_SqliteByHand", 1.2);
  return report.Finish();
}
