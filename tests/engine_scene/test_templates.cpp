// Templates and copies of live objects; create-by-name; writing documents back.
#include <gtest/gtest.h>

#include "engine/scene_document.h"
#include "tests/engine_scene/scene_components.h"
#include "tests/support/log_capture.h"

namespace {

using engtest::Journal;
using scenetest::Holder;
using Lines = std::vector<std::string>;

const char* const kEnemy = R"({"objects": [{
  "name": "Enemy", "transform": {"position": [5, 0, 0]},
  "components": [{"type": "Holder", "id": "brain",
                  "fields": {"label": "Brain", "target": "eye", "peer": "eyeHolder", "count": 1}}],
  "children": [{"id": "eye", "name": "Eye",
                "transform": {"type": "SizedTransform", "fields": {"size": [3, 4]}},
                "components": [{"type": "Holder", "id": "eyeHolder", "fields": {"label": "Eye", "count": 2, "peer": "brain"}}]}]
}]})";

class EngineTemplates : public ::testing::Test {
 protected:
  void SetUp() override { scenetest::gJournal = &j; }
  void TearDown() override { scenetest::gJournal = nullptr; }

  std::shared_ptr<eng::ObjectTemplate> Enemy() {
    auto t = eng::ObjectTemplate::FromJson(kEnemy, "enemy.json");
    EXPECT_NE(t, nullptr) << log.Joined();
    return t;
  }

  scenetest::CycleBreaker breaker;  // last to go
  Journal j;                        // outlives the engine, whose teardown still journals
  eng::Engine engine;
  testsupport::LogCapture log;
};

TEST_F(EngineTemplates, CopyIsNamedCloneAndWakesOnlyOnceWhole) {
  auto tmpl = Enemy();
  EXPECT_EQ(tmpl->name(), "Enemy");
  auto copy = eng::Instantiate(tmpl);
  ASSERT_NE(copy, nullptr) << log.Joined();
  EXPECT_EQ(copy->name(), "Enemy(Clone)");
  EXPECT_EQ(copy->scene(), &engine.scenes().activeScene());
  EXPECT_EQ(copy->transform().parent(), nullptr);
  EXPECT_EQ(copy->transform().localPosition(), (eng::Vector3{5, 0, 0}));
  auto eye = copy->transform().Find("Eye");
  ASSERT_NE(eye, nullptr);
  auto* sized = dynamic_cast<scenetest::SizedTransform*>(eye);
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(sized->size, (eng::Vector2{3, 4}));

  EXPECT_EQ(j.Take(), (Lines{"Brain.Awake", "Brain.OnEnable", "Eye.Awake", "Eye.OnEnable"}));
  auto brain = copy->GetComponent<Holder>();
  EXPECT_EQ(brain->seenAtAwake, "target=Eye peer=Eye peerCount=2 children=1");
  engine.Step(0.02);
  EXPECT_EQ(j.Take(), (Lines{"Brain.Start", "Eye.Start"}));
}

TEST_F(EngineTemplates, CopiesAreIndependent) {
  auto tmpl = Enemy();
  auto first = eng::Instantiate(tmpl);
  auto second = eng::Instantiate(tmpl);
  ASSERT_TRUE(first && second);
  auto a = first->GetComponent<Holder>(), b = second->GetComponent<Holder>();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->target->transform().parent(), &first->transform());
  EXPECT_EQ(b->target->transform().parent(), &second->transform());
  EXPECT_EQ(b->peer.lock()->peer.lock(), b);
}

TEST_F(EngineTemplates, UnderAParentAndWaitingForItToBeActive) {
  auto parent = eng::GameObject::Create("Parent");
  parent->SetActive(false);
  auto copy = eng::Instantiate(Enemy(), &parent->transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().parent(), &parent->transform());
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(copy->transform().localPosition(), (eng::Vector3{5, 0, 0}));
  EXPECT_TRUE(j.Take().empty());
  parent->SetActive(true);
  EXPECT_EQ(j.Take(), (Lines{"Brain.Awake", "Brain.OnEnable", "Eye.Awake", "Eye.OnEnable"}));
}

TEST_F(EngineTemplates, InactiveTemplateRootStaysInactive) {
  auto copy = eng::InstantiateJson(R"({"objects": [{"name": "Off", "active": false,
      "components": [{"type": "Holder", "fields": {"label": "Off"}}]}]})", "off.json");
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_TRUE(j.Take().empty());
}

TEST_F(EngineTemplates, InstantiatedDuringAFrameWakesAtOnceAndStartsNextFrame) {
  auto tmpl = Enemy();
  auto spawner = eng::GameObject::Create("Spawner")->AddComponent<engtest::Probe>(j, "S", eng::kCallUpdate);
  spawner->onUpdate = [tmpl](engtest::Probe&) {
    if (eng::Time::frameCount() == 1) eng::Instantiate(tmpl);
  };
  j.Take();
  engine.Step(0.02);
  EXPECT_EQ(j.Take(), (Lines{"S.Start", "S.Update", "Brain.Awake", "Brain.OnEnable", "Eye.Awake", "Eye.OnEnable"}));
  engine.Step(0.02);
  EXPECT_EQ(j.Take(), (Lines{"Brain.Start", "Eye.Start", "S.Update"}));
}

TEST_F(EngineTemplates, BadTemplatesGiveErrorsAndCreateNothing) {
  struct Case {
    const char* json;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"objects": [{}, {}]})", "bad.json: /objects: a template has exactly one root object, this one has 2"},
      {R"({"objects": [{"children": [{"components": [{"type": "Holder", "fields": {"target": "nope"}}]}]}]})",
       "bad.json: /objects/0/children/0/components/0/fields/target: field 'target' of Holder: no object or component has the id 'nope'"},
      {R"({"objects": [{"id": "m", "components": [{"type": "Marker"}],
                         "children": [{"components": [{"type": "Holder", "fields": {"peer": "m"}}]}]}]})",
       "bad.json: /objects/0/children/0/components/0/fields/peer: field 'peer' of Holder: the object 'm' has no Holder component"},
      {"{\"objects\": [", "bad.json: not valid JSON at line 1, column 14"},
  };
  const int holders = Holder::live;
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(eng::InstantiateJson(c.json, "bad.json", nullptr, &error), nullptr) << c.json;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_TRUE(log.LineContains(c.expected)) << log.Joined();
    EXPECT_EQ(engine.scenes().activeScene().rootCount(), 0) << c.json;
    EXPECT_EQ(Holder::live, holders) << c.json;
  }
  EXPECT_TRUE(j.Take().empty());
  std::string error;
  EXPECT_EQ(eng::ObjectTemplate::FromJson(cases[0].json, "bad.json", &error), nullptr);
  EXPECT_NE(error.find("Template not loaded: bad.json: /objects: a template has exactly one root"), std::string::npos) << error;
}

// A template naming a component type this build does not know still builds, without that
// component, and says where the unknown type stands (once, when the template loads).
TEST_F(EngineTemplates, UnknownComponentTypeIsLeftOutWithAWarning) {
  const char* json = R"({"objects": [{"name": "Panel", "components": [{"type": "Ghost"}, {"type": "Holder", "fields": {"label": "kept"}}],
                                      "children": [{"name": "Inner"}]}]})";
  auto t = eng::ObjectTemplate::FromJson(json, "panel.json");
  ASSERT_NE(t, nullptr) << log.Joined();
  EXPECT_TRUE(log.LineContains("panel.json: /objects/0/components/0: unknown component type 'Ghost' (on object 'Panel'); "
                               "the object is built without it"))
      << log.Joined();
  const size_t warnings = log.warnings().size();
  auto copy = eng::Instantiate(t);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetComponent<Holder>()->label, "kept");
  EXPECT_EQ(copy->transform().childCount(), 1);
  EXPECT_EQ(log.warnings().size(), warnings);  // not again for every copy
  // Straight from the text: built too, and reported under that source.
  EXPECT_NE(eng::InstantiateJson(json, "direct.json"), nullptr);
  EXPECT_TRUE(log.LineContains("direct.json: /objects/0/components/0: unknown component type 'Ghost'")) << log.Joined();
}

// ---- copies of live objects ----

class EngineCopies : public EngineTemplates {
 protected:
  void SetUp() override {
    EngineTemplates::SetUp();
    outside = eng::GameObject::Create("Outside")->AddComponent<scenetest::Marker>();
    original = eng::GameObject::Create("Orig");
    original->transform().SetLocalPosition({1, 2, 3});
    original->tag = "Enemy";
    rootHolder = original->AddComponent<Holder>();
    rootHolder->label = "R";
    rootHolder->count = 4;
    rootHolder->words = {"a", "b"};
    auto kid = eng::GameObject::Create("Kid");
    kid->transform().SetParent(&original->transform(), false);
    kid->SetActive(false);
    kidHolder = kid->AddComponent<Holder>();
    kidHolder->label = "K";
    kidHolder->peer = rootHolder;
    rootHolder->target = kid;
    rootHolder->peer = kidHolder;
    rootHolder->anyComponent = outside;
    auto off = original->AddComponent<Holder>();
    off->label = "Off";
    off->SetEnabled(false);
    j.Take();
  }
  std::shared_ptr<scenetest::Marker> outside;
  std::shared_ptr<eng::GameObject> original;
  std::shared_ptr<Holder> rootHolder, kidHolder;
};

TEST_F(EngineCopies, FieldsAreCopiedAndInnerReferencesPointIntoTheCopy) {
  auto copy = eng::Instantiate(original);
  ASSERT_NE(copy, nullptr) << log.Joined();
  EXPECT_EQ(copy->name(), "Orig(Clone)");
  EXPECT_EQ(copy->tag, "Enemy");
  EXPECT_EQ(copy->transform().localPosition(), (eng::Vector3{1, 2, 3}));
  auto holders = copy->GetComponents<Holder>();
  ASSERT_EQ(holders.size(), 2u);
  auto r = holders[0];
  EXPECT_EQ(r->label, "R");
  EXPECT_EQ(r->count, 4);
  EXPECT_EQ(r->words, (std::vector<std::string>{"a", "b"}));
  auto kid = copy->transform().Find("Kid");
  ASSERT_NE(kid, nullptr);
  EXPECT_FALSE(kid->gameObject()->activeSelf());
  EXPECT_EQ(r->target.get(), kid->gameObject());
  EXPECT_EQ(r->peer.lock(), kid->gameObject()->GetComponent<Holder>());
  EXPECT_EQ(kid->gameObject()->GetComponent<Holder>()->peer.lock(), r);
  EXPECT_EQ(r->anyComponent, outside);  // outside the copied tree: kept
  EXPECT_FALSE(holders[1]->enabled());
  EXPECT_EQ(r->seenAtAwake, "target=Kid peer=K peerCount=0 children=1");
  EXPECT_EQ(j.Take(), (Lines{"R.Awake", "R.OnEnable", "Off.Awake"}));
  // The original is untouched.
  EXPECT_EQ(rootHolder->target, kidHolder->gameObjectPtr());
  EXPECT_EQ(original->name(), "Orig");
}

TEST_F(EngineCopies, UnregisteredComponentMeansNoCopy) {
  original->AddComponent<scenetest::Unregistered>();
  const int roots = engine.scenes().activeScene().rootCount();
  std::string error;
  EXPECT_EQ(eng::Instantiate(original, nullptr, &error), nullptr);
  EXPECT_NE(error.find("the component Unregistered on 'Orig' is not a registered type"), std::string::npos) << error;
  EXPECT_EQ(engine.scenes().activeScene().rootCount(), roots);
}

TEST_F(EngineCopies, DestroyedOriginalGivesNull) {
  eng::Object::DestroyImmediate(original);
  EXPECT_EQ(eng::Instantiate(original), nullptr);
  EXPECT_TRUE(log.LineContains("null or destroyed"));
}

TEST_F(EngineCopies, WrittenDocumentLoadsBackToTheSameDocument) {
  const std::string text = eng::WriteDocument({original});
  auto again = eng::InstantiateJson(text, "written");
  ASSERT_NE(again, nullptr) << text << log.Joined();
  again->SetName("Orig");
  // References to objects outside the written set are written as null.
  auto r = again->GetComponent<Holder>();
  EXPECT_EQ(r->anyComponent, nullptr);
  rootHolder->anyComponent = nullptr;
  EXPECT_EQ(eng::WriteDocument({again}), eng::WriteDocument({original}));
}

// ---- the registry ----

TEST_F(EngineTemplates, AddComponentByName) {
  auto go = eng::GameObject::Create("Host");
  auto c = eng::ComponentRegistry::AddComponent(*go, "Holder");
  ASSERT_NE(c, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<Holder>(c), nullptr);
  EXPECT_TRUE(c->awoken());
  EXPECT_EQ(go->GetComponentByTypeName("Holder"), c);
  EXPECT_EQ(eng::ComponentRegistry::AddComponent(*go, "Nope"), nullptr);
  EXPECT_TRUE(log.LineContains("AddComponent(\"Nope\") on 'Host': unknown component type")) << log.Joined();
  EXPECT_EQ(eng::ComponentRegistry::AddComponent(*go, "SizedTransform"), nullptr);
  EXPECT_TRUE(log.LineContains("a transform type")) << log.Joined();
}

TEST_F(EngineTemplates, NameTakenByAnotherTypeIsRefused) {
  EXPECT_FALSE(eng::RegisterComponent<scenetest::Unregistered>("Holder"));
  EXPECT_TRUE(log.LineContains("'Holder' is already taken")) << log.Joined();
  auto info = eng::ComponentRegistry::Instance().Find("Holder");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->type, std::type_index(typeid(Holder)));
  EXPECT_EQ(eng::ComponentRegistry::Instance().Find(typeid(scenetest::Unregistered)), nullptr);
  const eng::FieldInfo* f = info->FindField("targets");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, eng::FieldKind::Array);
  EXPECT_EQ(f->elementKind, eng::FieldKind::ObjectRef);
}

}  // namespace
