// The order in which the engine calls components, as a table of scenarios.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/engine_core/engine_probe.h"
#include "tests/support/log_capture.h"

namespace {

using engtest::Journal;
using engtest::Probe;
using Lines = std::vector<std::string>;

// One frame of 0.02 s: exactly one fixed step per frame.
constexpr double kFrame = 0.02;

struct Scenario {
  const char* name;
  // Sets up objects (outside any frame) and returns what the set-up alone journals.
  std::function<void(Journal&)> setup;
  Lines afterSetup;
  // What each following frame journals (one entry per Step).
  std::vector<Lines> frames;
};

std::shared_ptr<Probe> AddProbe(const std::shared_ptr<eng::GameObject>& go, Journal& j, const std::string& label,
                                uint32_t callbacks = eng::kCallAllFrame) {
  return go->AddComponent<Probe>(j, label, callbacks);
}

const Lines kFirstFrame = {"A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"};
const Lines kSteadyFrame = {"A.FixedUpdate", "A.Update", "A.LateUpdate"};

std::vector<Scenario> Scenarios() {
  return {
      {"AddedToActiveObject",
       [](Journal& j) { AddProbe(eng::GameObject::Create("X"), j, "A"); },
       {"A.Awake", "A.OnEnable"},
       {kFirstFrame, kSteadyFrame}},

      {"ObjectActivatedLater",
       [](Journal& j) {
         auto go = eng::GameObject::Create("X");
         go->SetActive(false);
         AddProbe(go, j, "A");
         // The first frame's Update activates the object through another probe.
         auto trigger = AddProbe(eng::GameObject::Create("T"), j, "T", eng::kCallUpdate);
         trigger->onUpdate = [go](Probe&) {
           if (eng::Time::frameCount() == 1) go->SetActive(true);
         };
       },
       {"T.Awake", "T.OnEnable"},
       {{"T.Start", "T.Update", "A.Awake", "A.OnEnable"},
        {"A.Start", "A.FixedUpdate", "T.Update", "A.Update", "A.LateUpdate"}}},

      {"ChildWakesWithItsParent",
       [](Journal& j) {
         auto parent = eng::GameObject::Create("P");
         parent->SetActive(false);
         auto child = eng::GameObject::Create("C");
         child->transform().SetParent(&parent->transform());
         AddProbe(child, j, "C");
         AddProbe(parent, j, "P");
         parent->SetActive(true);
       },
       {"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable"},
       {{"P.Start", "C.Start", "P.FixedUpdate", "C.FixedUpdate", "P.Update", "C.Update", "P.LateUpdate", "C.LateUpdate"}}},

      {"DestroyedInOwnUpdate",
       [](Journal& j) {
         auto a = AddProbe(eng::GameObject::Create("X"), j, "A");
         a->onUpdate = [](Probe& p) { eng::Object::Destroy(p.gameObjectPtr()); };
       },
       {"A.Awake", "A.OnEnable"},
       // Destroy is deferred: LateUpdate still runs, the object dies at the end of the frame.
       {{"A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate", "A.OnDisable", "A.OnDestroy"}, {}}},

      {"DestroyedImmediatelyInOwnUpdate",
       [](Journal& j) {
         auto a = AddProbe(eng::GameObject::Create("X"), j, "A");
         a->onUpdate = [](Probe& p) { eng::Object::DestroyImmediate(p.gameObjectPtr()); };
       },
       {"A.Awake", "A.OnEnable"},
       {{"A.Start", "A.FixedUpdate", "A.Update", "A.OnDisable", "A.OnDestroy"}, {}}},

      {"DestroyedInOwnAwake",
       [](Journal& j) {
         auto go = eng::GameObject::Create("X");
         go->SetActive(false);
         auto a = AddProbe(go, j, "A");
         a->onAwake = [](Probe& p) { eng::Object::DestroyImmediate(p.gameObjectPtr()); };
         go->SetActive(true);
       },
       {"A.Awake", "A.OnDestroy"},
       {{}}},

      {"ComponentAddedDuringAFrame",
       [](Journal& j) {
         auto go = eng::GameObject::Create("X");
         auto a = AddProbe(go, j, "A");
         a->onUpdate = [&j](Probe& p) {
           if (eng::Time::frameCount() == 1) p.gameObject()->AddComponent<Probe>(j, "B");
         };
       },
       {"A.Awake", "A.OnEnable"},
       // B wakes at once, starts at the next frame's start pass, never runs before its Start.
       {{"A.Start", "A.FixedUpdate", "A.Update", "B.Awake", "B.OnEnable", "A.LateUpdate"},
        {"B.Start", "A.FixedUpdate", "B.FixedUpdate", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}}},

      {"DisabledBehaviourWakesButIsNotEnabled",
       [](Journal& j) {
         auto go = eng::GameObject::Create("X");
         go->SetActive(false);
         auto a = AddProbe(go, j, "A");
         a->SetEnabled(false);
         go->SetActive(true);
       },
       {"A.Awake"},
       {{}, {}}},

      {"DeactivateAndReactivate",
       [](Journal& j) {
         auto go = eng::GameObject::Create("X");
         AddProbe(go, j, "A");
         go->SetActive(false);
         go->SetActive(true);
       },
       // Awake once; OnDisable/OnEnable each time; Start once.
       {"A.Awake", "A.OnEnable", "A.OnDisable", "A.OnEnable"},
       {kFirstFrame, kSteadyFrame}},

      {"DisabledBeforeItsFirstFrameStartsWhenEnabled",
       [](Journal& j) {
         auto go = eng::GameObject::Create("X");
         auto a = AddProbe(go, j, "A");
         a->SetEnabled(false);
         auto t = AddProbe(eng::GameObject::Create("T"), j, "T", eng::kCallUpdate);
         t->onUpdate = [a](Probe&) {
           if (eng::Time::frameCount() == 2) a->SetEnabled(true);
         };
       },
       {"A.Awake", "A.OnEnable", "A.OnDisable", "T.Awake", "T.OnEnable"},
       {{"T.Start", "T.Update"}, {"T.Update", "A.OnEnable"}, {"A.Start", "A.FixedUpdate", "T.Update", "A.Update", "A.LateUpdate"}}},

      {"DestroyingAParentDisablesThenDestroysTheTree",
       [](Journal& j) {
         auto parent = eng::GameObject::Create("P");
         auto child = eng::GameObject::Create("C");
         child->transform().SetParent(&parent->transform());
         AddProbe(parent, j, "P");
         AddProbe(child, j, "C");
         auto t = AddProbe(eng::GameObject::Create("T"), j, "T", eng::kCallUpdate);
         t->onUpdate = [parent](Probe&) { eng::Object::Destroy(parent); };
       },
       {"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "T.Awake", "T.OnEnable"},
       {{"P.Start", "C.Start", "T.Start", "P.FixedUpdate", "C.FixedUpdate", "P.Update", "C.Update", "T.Update",
         "P.LateUpdate", "C.LateUpdate", "P.OnDisable", "C.OnDisable", "P.OnDestroy", "C.OnDestroy"},
        {"T.Update"}}},

      {"ThrowingCallbackDoesNotStopTheFrame",
       [](Journal& j) {
         auto a = AddProbe(eng::GameObject::Create("X"), j, "A");
         a->onUpdate = [](Probe&) { throw std::runtime_error("boom"); };
         AddProbe(eng::GameObject::Create("Y"), j, "B");
       },
       {"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"},
       {{"A.Start", "B.Start", "A.FixedUpdate", "B.FixedUpdate", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}}},
  };
}

class EngineLifecycleOrder : public ::testing::TestWithParam<Scenario> {};

TEST_P(EngineLifecycleOrder, MatchesTheTable) {
  const Scenario& s = GetParam();
  Journal j;  // outlives the engine, whose teardown still journals
  eng::Engine engine;
  testsupport::LogCapture log;
  s.setup(j);
  EXPECT_EQ(j.Take(), s.afterSetup) << "set-up";
  for (size_t f = 0; f < s.frames.size(); ++f) {
    engine.Step(kFrame);
    EXPECT_EQ(j.Take(), s.frames[f]) << "frame " << (f + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EngineLifecycleOrder, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& p) { return std::string(p.param.name); });

TEST(EngineLifecycle, ThrowingCallbackIsLoggedWithTheObjectName) {
  Journal j;  // outlives the engine, whose teardown still journals
  eng::Engine engine;
  testsupport::LogCapture log;
  auto a = AddProbe(eng::GameObject::Create("Bomb"), j, "A");
  a->onUpdate = [](Probe&) { throw std::runtime_error("boom"); };
  engine.Step(kFrame);
  EXPECT_TRUE(log.LineContains("Probe.Update failed on 'Bomb': boom")) << log.Joined();
}

TEST(EngineLifecycle, DeferredDestroyReadsAsNullAfterTheFrame) {
  Journal j;  // outlives the engine, whose teardown still journals
  eng::Engine engine;
  auto go = eng::GameObject::Create("X");
  auto a = AddProbe(go, j, "A");
  bool aliveWithinFrame = false;
  a->onUpdate = [&](Probe& p) {
    eng::Object::Destroy(p.gameObjectPtr());
    aliveWithinFrame = p.gameObject()->IsAlive();
  };
  engine.Step(kFrame);
  EXPECT_TRUE(aliveWithinFrame);
  EXPECT_TRUE(eng::IsNull(go));
  EXPECT_TRUE(eng::IsNull(a));
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(eng::GameObject::Find("X"), nullptr);
  EXPECT_EQ(engine.scenes().activeScene().rootCount(), 0);
}

TEST(EngineLifecycle, DelayedDestroyWaitsForScaledTime) {
  eng::Engine engine;
  auto go = eng::GameObject::Create("X");
  eng::Object::Destroy(go, 0.1);
  for (int i = 0; i < 4; ++i) engine.Step(kFrame);
  EXPECT_FALSE(eng::IsNull(go)) << "0.08 s in";
  engine.Step(kFrame);
  EXPECT_TRUE(eng::IsNull(go)) << "0.10 s in";
}

TEST(EngineLifecycle, DestroyingOneComponentLeavesTheObject) {
  Journal j;  // outlives the engine, whose teardown still journals
  eng::Engine engine;
  auto go = eng::GameObject::Create("X");
  auto a = AddProbe(go, j, "A");
  AddProbe(go, j, "B");
  engine.Step(kFrame);
  j.Take();
  eng::Object::Destroy(a);  // outside a frame: at once
  EXPECT_EQ(j.Take(), (Lines{"A.OnDisable", "A.OnDestroy"}));
  EXPECT_TRUE(eng::IsNull(a));
  EXPECT_FALSE(eng::IsNull(go));
  engine.Step(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"B.FixedUpdate", "B.Update", "B.LateUpdate"}));
}

TEST(EngineLifecycle, PauseReachesActiveAndEnabledComponentsOnly) {
  Journal j;  // outlives the engine, whose teardown still journals
  eng::Engine engine;
  AddProbe(eng::GameObject::Create("X"), j, "A");
  auto b = AddProbe(eng::GameObject::Create("Y"), j, "B");
  b->SetEnabled(false);
  auto hidden = eng::GameObject::Create("Z");
  AddProbe(hidden, j, "C");
  hidden->SetActive(false);
  j.Take();
  engine.SetApplicationPause(true);
  engine.SetApplicationPause(false);
  EXPECT_EQ(j.Take(), (Lines{"A.Pause", "A.Resume"}));
}

}  // namespace

namespace {

class KeepsItsObject : public eng::Behaviour {
 public:
  std::shared_ptr<eng::GameObject> self;
};

// A component that holds its own object (a cached gameObjectPtr(), or a reference field that
// points back into its tree) must not keep the tree in memory once it is destroyed.
TEST(EngineLifecycle, DestroyedTreeIsFreedDespiteReferencesIntoIt) {
  eng::Engine engine;
  std::weak_ptr<eng::GameObject> weak;
  {
    auto go = eng::GameObject::Create("X");
    go->AddComponent<KeepsItsObject>()->self = go;
    weak = go;
    eng::Object::Destroy(go);
  }
  engine.Step(kFrame);  // the per-frame lists let go of the dead component
  EXPECT_TRUE(weak.expired());
}

}  // namespace
