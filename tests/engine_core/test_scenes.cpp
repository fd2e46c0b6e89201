// Finding objects, messages by name, and objects that survive a scene load.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/engine_core/engine_probe.h"
#include "tests/support/log_capture.h"

namespace {

using engtest::Journal;
using engtest::Probe;
using Lines = std::vector<std::string>;

std::shared_ptr<eng::GameObject> Child(const std::shared_ptr<eng::GameObject>& parent, const std::string& name) {
  auto go = eng::GameObject::Create(name);
  go->transform().SetParent(&parent->transform(), false);
  return go;
}

class EngineFind : public ::testing::Test {
 protected:
  void SetUp() override {
    monster = eng::GameObject::Create("Monster");
    arm = Child(monster, "Arm");
    hand = Child(arm, "Hand");
    hidden = eng::GameObject::Create("Hidden");
    hidden->SetActive(false);
    underHidden = Child(hidden, "Ghost");
  }

 public:
  eng::Engine engine;
  std::shared_ptr<eng::GameObject> monster, arm, hand, hidden, underHidden;
};

TEST_F(EngineFind, ByNameAndPath) {
  struct Case {
    const char* query;
    std::shared_ptr<eng::GameObject> EngineFind::*expected;  // null member: not found
  };
  const Case cases[] = {
      {"Monster", &EngineFind::monster},
      {"Hand", &EngineFind::hand},          // any depth
      {"Monster/Arm/Hand", &EngineFind::hand},
      {"/Monster/Arm", &EngineFind::arm},   // anchored at a root
      {"/Hand", nullptr},                // not a root
      {"Hidden", nullptr},               // inactive
      {"Ghost", nullptr},                // under an inactive parent
      {"Monster/Leg", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto found = eng::GameObject::Find(c.query);
    if (c.expected)
      EXPECT_EQ(found, this->*c.expected) << c.query;
    else
      EXPECT_EQ(found, nullptr) << c.query;
  }
}

TEST_F(EngineFind, DestroyedObjectsAreNotFound) {
  eng::Object::Destroy(hand);
  EXPECT_EQ(eng::GameObject::Find("Hand"), nullptr);
  EXPECT_EQ(eng::GameObject::Find("Monster/Arm/Hand"), nullptr);
  EXPECT_EQ(monster->transform().Find("Arm/Hand"), nullptr);
}

// Without a leading "/", a path need not start at a root (the header says a leading "/" anchors).
TEST_F(EngineFind, UnanchoredPathMayStartBelowARoot) {
  EXPECT_EQ(eng::GameObject::Find("Arm/Hand"), hand);
}

TEST(EngineMessages, SendMessageReachesTheObjectsComponentsOnly) {
  Journal j;  // outlives the engine, whose teardown still journals
  eng::Engine engine;
  testsupport::LogCapture log;
  auto root = eng::GameObject::Create("Root");
  root->AddComponent<Probe>(j, "R1");
  root->AddComponent<Probe>(j, "R2")->SetEnabled(false);  // disabled components still get messages
  auto child = Child(root, "Kid");
  child->AddComponent<Probe>(j, "K");
  j.Take();

  EXPECT_TRUE(root->SendMessage("Ping", eng::Value(7)));
  EXPECT_EQ(j.Take(), (Lines{"R1.Ping(7)", "R2.Ping(7)"}));

  root->BroadcastMessage("Ping", eng::Value("x"));
  EXPECT_EQ(j.Take(), (Lines{"R1.Ping(\"x\")", "R2.Ping(\"x\")", "K.Ping(\"x\")"}));

  EXPECT_FALSE(root->SendMessage("Nobody", {}, true));
  EXPECT_TRUE(log.LineContains("SendMessage Nobody has no receiver on 'Root'")) << log.Joined();

  root->SetActive(false);
  j.Take();
  EXPECT_FALSE(root->SendMessage("Ping", eng::Value(1)));
  EXPECT_TRUE(j.Take().empty());
}

// A loader that builds each scene from code: a root named after the scene with one probe.
void InstallCodeLoader(eng::Engine& engine, Journal& j) {
  engine.scenes().SetLoader([&j](const std::string& name, eng::Scene&, std::string& error) {
    if (name == "Missing") {
      error = "no such scene";
      return false;
    }
    auto root = eng::GameObject::Create(name + "Root");
    root->AddComponent<Probe>(j, name);
    return true;
  });
}

TEST(EngineSceneLoad, DontDestroyOnLoadSurvivesAndTheRestDies) {
  Journal j;  // outlives the engine, whose teardown still journals
  eng::Engine engine;
  InstallCodeLoader(engine, j);
  engine.scenes().LoadScene("First");
  EXPECT_EQ(engine.scenes().activeScene().name(), "First");

  auto keep = eng::GameObject::Create("Keep");
  keep->AddComponent<Probe>(j, "Keep");
  auto keepChild = Child(keep, "KeepChild");
  eng::GameObject::DontDestroyOnLoad(keep);
  auto firstRoot = eng::GameObject::Find("FirstRoot");
  ASSERT_NE(firstRoot, nullptr);
  engine.Step(0.02);
  j.Take();

  std::vector<std::string> loaded;
  engine.scenes().AddSceneLoaded([&](eng::Scene& s, eng::LoadSceneMode) { loaded.push_back(s.name()); });
  engine.scenes().LoadScene("Second");  // outside a frame: at once
  EXPECT_EQ(j.Take(), (Lines{"First.OnDisable", "First.OnDestroy", "Second.Awake", "Second.OnEnable"}));
  EXPECT_EQ(loaded, (Lines{"Second"}));
  EXPECT_TRUE(eng::IsNull(firstRoot));
  EXPECT_FALSE(eng::IsNull(keep));
  EXPECT_FALSE(eng::IsNull(keepChild));
  EXPECT_TRUE(keep->activeInHierarchy());
  EXPECT_EQ(eng::GameObject::Find("Keep"), keep);
  EXPECT_EQ(eng::GameObject::Find("Keep/KeepChild"), keepChild);
  EXPECT_EQ(keep->scene(), &engine.scenes().dontDestroyScene());
  engine.Step(0.02);
  EXPECT_EQ(j.Take(), (Lines{"Second.Start", "Keep.FixedUpdate", "Second.FixedUpdate", "Keep.Update", "Second.Update",
                             "Keep.LateUpdate", "Second.LateUpdate"}));
}

TEST(EngineSceneLoad, LoadDuringAFrameHappensAtTheNextFrameStart) {
  Journal j;  // outlives the engine, whose teardown still journals
  eng::Engine engine;
  InstallCodeLoader(engine, j);
  auto trigger = eng::GameObject::Create("Trigger");
  auto p = trigger->AddComponent<Probe>(j, "T", eng::kCallUpdate);
  p->onUpdate = [&engine](Probe&) {
    if (eng::Time::frameCount() == 1) engine.scenes().LoadScene("Next");
  };
  engine.Step(0.02);
  EXPECT_EQ(engine.scenes().activeScene().name(), "Untitled");
  j.Take();
  engine.Step(0.02);
  EXPECT_EQ(engine.scenes().activeScene().name(), "Next");
  EXPECT_EQ(j.Take(), (Lines{"T.OnDisable", "T.OnDestroy", "Next.Awake", "Next.OnEnable", "Next.Start",
                             "Next.FixedUpdate", "Next.Update", "Next.LateUpdate"}));
}

TEST(EngineSceneLoad, FailedLoadKeepsTheCurrentScene) {
  Journal j;  // outlives the engine, whose teardown still journals
  eng::Engine engine;
  testsupport::LogCapture log;
  InstallCodeLoader(engine, j);
  engine.scenes().LoadScene("First");
  j.Take();
  engine.scenes().LoadScene("Missing");
  EXPECT_TRUE(log.LineContains("Scene 'Missing' couldn't be loaded: no such scene")) << log.Joined();
  EXPECT_EQ(engine.scenes().activeScene().name(), "First");
  EXPECT_NE(eng::GameObject::Find("FirstRoot"), nullptr);
  EXPECT_TRUE(j.Take().empty());
}

}  // namespace

// Objects of the old scene may look around while they are destroyed by a scene switch (unregister
// from a manager they Find, leave a marker object behind).
TEST(EngineSceneLoad, OnDestroyDuringASceneSwitchMayFindAndCreate) {
  Journal j;
  eng::Engine engine;
  InstallCodeLoader(engine, j);
  engine.scenes().LoadScene("First");
  auto leaver = eng::GameObject::Create("Leaver")->AddComponent<Probe>(j, "L");
  std::shared_ptr<eng::GameObject> found, marker;
  leaver->onDestroy = [&](Probe&) {
    found = eng::GameObject::Find("FirstRoot");
    marker = eng::GameObject::Create("Marker");
  };
  engine.scenes().LoadScene("Second");
  EXPECT_EQ(engine.scenes().activeScene().name(), "Second");
  ASSERT_NE(marker, nullptr);
  // Whatever becomes of the marker, it must not point at a freed scene.
  EXPECT_TRUE(eng::IsNull(marker) || marker->scene() == &engine.scenes().activeScene());
}
