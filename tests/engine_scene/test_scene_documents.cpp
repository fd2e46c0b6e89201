// Scenes from JSON documents: building, references, lifecycle order, bad documents, async loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/scene_document.h"
#include "tests/engine_scene/scene_components.h"
#include "tests/support/log_capture.h"

namespace {

using engtest::Journal;
using scenetest::Holder;
using scenetest::Mode;
using Lines = std::vector<std::string>;

const char* const kGoodScene = R"({
  // comments are allowed
  "objects": [
    {
      "id": "hub", "name": "Hub", "tag": "Player", "layer": 5,
      "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
      "components": [
        {"type": "Holder", "id": "first", "fields": {
          "label": "A", "flag": true, "count": 3, "big": 9007199254740993, "small": 255, "speed": 1.5,
          "ratio": 0.25, "v2": [1, 2], "v3": [1, 2, 3], "v4": [1, 2, 3, 4], "q": [0, 0, 0, 1],
          "color": "#ff000080", "rect": [0, 0, 10, 20], "mode": "Fast", "netType": "net_Official",
          "target": "leaf", "peer": "second", "anyComponent": "mark",
          "numbers": [1, 2, 3], "words": ["x", "y"], "modes": ["Reverse", 0], "targets": ["leaf", "hub", null]
        }},
        {"type": "Marker", "id": "mark", "fields": {"text": "hello"}}
      ],
      "children": [
        {"id": "leaf", "name": "Leaf",
         "components": [{"type": "Holder", "id": "second", "fields": {"label": "B", "count": 7, "peer": "first",
                                                                     "target": "hub", "color": [0, 1, 0]}}]},
        {"name": "Sleeping", "active": false,
         "components": [{"type": "Holder", "fields": {"label": "Z"}}]}
      ]
    },
    {"name": "Second root",
     "components": [{"type": "Holder", "enabled": false, "fields": {"label": "C", "peer": "leaf", "mode": 1}}]},
  ],
}
)";

class EngineSceneDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    scenetest::gJournal = &j;
    loader = eng::SceneDocumentLoader::Install(engine);
    loader->AddDocument("Good", kGoodScene);
  }
  void TearDown() override { scenetest::gJournal = nullptr; }

  scenetest::CycleBreaker breaker;  // last to go
  Journal j;                        // outlives the engine, whose teardown still journals
  eng::Engine engine;
  testsupport::LogCapture log;
  std::shared_ptr<eng::SceneDocumentLoader> loader;
};

std::shared_ptr<Holder> HolderOn(const char* path) {
  auto go = eng::GameObject::Find(path);
  return go ? go->GetComponent<Holder>() : nullptr;
}

TEST_F(EngineSceneDocuments, BuildsObjectsFieldsAndReferences) {
  engine.scenes().LoadScene("Good");
  ASSERT_EQ(engine.scenes().activeScene().name(), "Good") << log.Joined();
  auto hub = eng::GameObject::Find("Hub");
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->tag, "Player");
  EXPECT_EQ(hub->layer, 5);
  EXPECT_EQ(hub->transform().localPosition(), (eng::Vector3{1, 2, 3}));
  EXPECT_EQ(hub->transform().localScale(), (eng::Vector3{2, 2, 2}));
  EXPECT_NEAR(hub->transform().localEulerAngles().y, 90, 1e-3);

  auto a = hub->GetComponent<Holder>();
  auto b = HolderOn("Hub/Leaf");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->label, "A");
  EXPECT_TRUE(a->flag);
  EXPECT_EQ(a->count, 3);
  EXPECT_EQ(a->big, 9007199254740993);
  EXPECT_EQ(a->small, 255);
  EXPECT_FLOAT_EQ(a->speed, 1.5f);
  EXPECT_DOUBLE_EQ(a->ratio, 0.25);
  EXPECT_EQ(a->v2, (eng::Vector2{1, 2}));
  EXPECT_EQ(a->v4, (eng::Vector4{1, 2, 3, 4}));
  EXPECT_EQ(a->color.r, 1.0f);
  EXPECT_NEAR(a->color.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(b->color, (eng::Color{0, 1, 0, 1}));
  EXPECT_EQ(a->rect.height, 20);
  EXPECT_EQ(a->mode, Mode::Fast);
  EXPECT_EQ(a->netType, 2);
  EXPECT_EQ(a->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(a->words, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(a->modes, (std::vector<Mode>{Mode::Reverse, Mode::Slow}));
  // References: objects, components, an object id for a component field, backward and forward.
  EXPECT_EQ(a->target, b->gameObjectPtr());
  EXPECT_EQ(a->peer.lock(), b);
  EXPECT_EQ(b->peer.lock(), a);
  EXPECT_EQ(b->target, hub);
  EXPECT_EQ(a->anyComponent, hub->GetComponentByTypeName("Marker"));
  EXPECT_EQ(a->targets, (std::vector<std::shared_ptr<eng::GameObject>>{b->gameObjectPtr(), hub, nullptr}));
  auto c = eng::GameObject::Find("Second root")->GetComponent<Holder>();
  EXPECT_EQ(c->peer.lock(), b);  // an object id picks the object's Holder
  EXPECT_FALSE(c->enabled());
  EXPECT_EQ(c->mode, Mode::Fast);  // a number for an enum
}

TEST_F(EngineSceneDocuments, EveryReferenceIsWiredBeforeTheFirstAwake) {
  engine.scenes().LoadScene("Good");
  EXPECT_EQ(j.Take(), (Lines{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "C.Awake"}));
  auto a = HolderOn("Hub");
  auto b = HolderOn("Hub/Leaf");
  // A woke first, yet saw its forward references and B's fields already set.
  EXPECT_EQ(a->seenAtAwake, "target=Leaf peer=B peerCount=7 children=2");
  EXPECT_EQ(b->seenAtAwake, "target=Hub peer=A peerCount=3 children=0");
  engine.Step(0.02);
  EXPECT_EQ(j.Take(), (Lines{"A.Start", "B.Start"}));
  // The inactive child exists but never woke.
  auto hub = eng::GameObject::Find("Hub");
  auto sleeping = hub->transform().Find("Sleeping");
  ASSERT_NE(sleeping, nullptr);
  EXPECT_FALSE(sleeping->gameObject()->activeSelf());
  EXPECT_FALSE(sleeping->gameObject()->GetComponent<Holder>()->awoken());
}

struct BadCase {
  const char* name;
  const char* json;
  const char* place;    // the JSON pointer (or the parse position) the error must name
  const char* message;  // a part of the error message
};

const BadCase kBadCases[] = {
    {"ParseError", "{\"objects\": [\n  {\"name\": \"A\"\n  {}\n]}", "line 3, column 3", "not valid JSON"},
    {"TrailingGarbage", "{\"objects\": []} x", "line 1, column 17", "not valid JSON"},
    {"NotAnObject", "[1, 2]", ": /: ", "a document is an object"},
    {"NoObjects", "{}", ": /: ", "no \"objects\""},
    {"UnknownTopKey", R"({"objects": [], "extra": 1})", "/extra", "unknown key"},
    {"UnknownType", R"({"objects": [{"name": "A"}, {"name": "B"}, {"name": "Hub", "components": [{"type": "Nope"}]}]})",
     "/objects/2/components/0", "unknown component type 'Nope' (on object 'Hub')"},
    {"MissingRef", R"({"objects": [{"components": [{"type": "Holder", "fields": {"target": "ghost"}}]}]})",
     "/objects/0/components/0/fields/target", "no object or component has the id 'ghost'"},
    {"MissingRefInArray", R"({"objects": [{"id": "a", "components": [{"type": "Holder", "fields": {"targets": ["a", "ghost"]}}]}]})",
     "/objects/0/components/0/fields/targets/1", "no object or component has the id 'ghost'"},
    {"WrongFieldType", R"({"objects": [{"components": [{"type": "Holder", "fields": {"count": "three"}}]}]})",
     "/objects/0/components/0/fields/count", "expected an integer, got the text \"three\""},
    {"NotAnInteger", R"({"objects": [{"components": [{"type": "Holder", "fields": {"count": 2.5}}]}]})",
     "/objects/0/components/0/fields/count", "expected an integer, got the number 2.5"},
    {"OutOfRange", R"({"objects": [{"components": [{"type": "Holder", "fields": {"small": 256}}]}]})",
     "/objects/0/components/0/fields/small", "out of range"},
    {"WrongVectorLength", R"({"objects": [{"components": [{"type": "Holder", "fields": {"v3": [1, 2]}}]}]})",
     "/objects/0/components/0/fields/v3", "expected an array of 3 numbers"},
    {"WrongElementType", R"({"objects": [{"components": [{"type": "Holder", "fields": {"words": ["a", 2]}}]}]})",
     "/objects/0/components/0/fields/words/1", "expected a text"},
    {"UnknownEnumName", R"({"objects": [{"components": [{"type": "Holder", "fields": {"mode": "Sideways"}}]}]})",
     "/objects/0/components/0/fields/mode", "unknown value \"Sideways\" (one of: Slow, Fast, Reverse)"},
    {"UnknownField", R"({"objects": [{"components": [{"type": "Holder", "fields": {"cuont": 1}}]}]})",
     "/objects/0/components/0/fields/cuont", "'Holder' has no field 'cuont'"},
    {"DuplicateId", R"({"objects": [{"id": "x"}, {"id": "x"}]})", "/objects/1/id", "the id 'x' is used twice"},
    {"EnabledOnPlainComponent", R"({"objects": [{"components": [{"type": "Marker", "enabled": false}]}]})",
     "/objects/0/components/0/enabled", "cannot be disabled"},
    {"WrongKindOfComponent", R"({"objects": [{"components": [{"type": "Marker", "id": "m"}, {"type": "Holder", "fields": {"peer": "m"}}]}]})",
     "/objects/0/components/1/fields/peer", "'m' is a Marker, not a Holder"},
    {"ObjectWithoutTheComponent", R"({"objects": [{"id": "bare", "children": [{"components": [{"type": "Holder", "fields": {"peer": "bare"}}]}]}]})",
     "/objects/0/children/0/components/0/fields/peer", "the object 'bare' has no Holder component"},
    {"BadChild", R"({"objects": [{"children": [{"name": 5}]}]})", "/objects/0/children/0/name", "expected a text"},
    {"TransformTypeAsComponent", R"({"objects": [{"components": [{"type": "SizedTransform"}]}]})",
     "/objects/0/components/0/type", "is a transform type"},
    {"ZeroQuaternion", R"({"objects": [{"transform": {"rotation": [0, 0, 0, 0]}}]})", "/objects/0/transform/rotation",
     "may not be zero"},
};

class EngineBadDocuments : public EngineSceneDocuments, public ::testing::WithParamInterface<BadCase> {};

TEST_P(EngineBadDocuments, ClearErrorAndTheOldSceneStays) {
  const BadCase& c = GetParam();
  engine.scenes().LoadScene("Good");
  auto hub = eng::GameObject::Find("Hub");
  ASSERT_NE(hub, nullptr);
  const int holders = Holder::live;
  const int roots = engine.scenes().activeScene().rootCount();
  j.Take();

  loader->AddDocument("Bad", c.json);
  engine.scenes().LoadScene("Bad");

  std::string error;
  for (auto& line : log.lines())
    if (line.find("Scene 'Bad' couldn't be loaded") != std::string::npos) error = line;
  ASSERT_FALSE(error.empty()) << log.Joined();
  EXPECT_NE(error.find("scene 'Bad' (in memory)"), std::string::npos) << error;
  EXPECT_NE(error.find(c.place), std::string::npos) << error;
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
  // Nothing was created and nothing else was disturbed.
  EXPECT_EQ(engine.scenes().activeScene().name(), "Good");
  EXPECT_EQ(engine.scenes().activeScene().rootCount(), roots);
  EXPECT_EQ(eng::GameObject::Find("Hub"), hub);
  EXPECT_TRUE(hub->GetComponent<Holder>()->isActiveAndEnabled());
  EXPECT_EQ(Holder::live, holders);
  EXPECT_TRUE(j.Take().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, EngineBadDocuments, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

// Nesting far beyond what the stack could take: the document is refused with the bound it broke.
TEST_F(EngineSceneDocuments, DeeplyNestedDocumentsAreRefused) {
  engine.scenes().LoadScene("Good");
  const std::string deep(200000, '[');
  loader->AddDocument("Deep", R"({"objects": [{"components": [{"type": "Holder", "fields": {"words": )" + deep);
  engine.scenes().LoadScene("Deep");
  EXPECT_TRUE(log.LineContains("nesting deeper than 432 levels")) << log.Joined();
  EXPECT_EQ(engine.scenes().activeScene().name(), "Good");

  std::string error;
  EXPECT_EQ(eng::InstantiateJson(R"({"objects": [)" + deep, "deep.prefab", nullptr, &error), nullptr);
  EXPECT_NE(error.find("deep.prefab: not valid JSON at line 1, column 444"), std::string::npos) << error;
  EXPECT_EQ(eng::ObjectTemplate::FromJson(deep, "deep.prefab", &error), nullptr);
  EXPECT_NE(error.find("nesting deeper than"), std::string::npos) << error;
}

class EngineSceneFiles : public EngineSceneDocuments {
 protected:
  void SetUp() override {
    EngineSceneDocuments::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("engine_scene_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "levels");
    loader->SetFolder(dir.string());
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    EngineSceneDocuments::TearDown();
  }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
  std::filesystem::path dir;
};

TEST_F(EngineSceneFiles, LoadsByNameFromTheFolder) {
  Write("levels/Main.json", kGoodScene);
  engine.scenes().LoadScene("levels/Main");
  EXPECT_EQ(engine.scenes().activeScene().name(), "levels/Main") << log.Joined();
  EXPECT_NE(HolderOn("Hub"), nullptr);
}

TEST_F(EngineSceneFiles, ErrorsNameTheFile) {
  Write("Broken.json", "{\"objects\": [\n  {\"components\": [{\"type\": \"Holder\", \"fields\": {\"count\": }}]}]}");
  engine.scenes().LoadScene("Good");
  engine.scenes().LoadScene("Broken");
  const std::string file = (dir / "Broken.json").string();
  EXPECT_TRUE(log.LineContains(file + ": not valid JSON at line 2, column 58")) << log.Joined();
  engine.scenes().LoadScene("Absent");
  EXPECT_TRUE(log.LineContains((dir / "Absent.json").string() + ": cannot read the document")) << log.Joined();
  EXPECT_EQ(engine.scenes().activeScene().name(), "Good");
}

TEST_F(EngineSceneFiles, NamesThatLeaveTheFolderAreRefused) {
  Write("Main.json", kGoodScene);
  for (const char* name : {"../Main", "/etc/passwd", "levels/../../x", "a\\b", "", "levels//Main"}) {
    engine.scenes().LoadScene(name);
    EXPECT_TRUE(log.LineContains("'" + std::string(name) + "' is not a valid scene name")) << name << "\n" << log.Joined();
  }
  EXPECT_EQ(engine.scenes().activeScene().name(), "Untitled");
}

TEST_F(EngineSceneDocuments, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
  engine.scenes().LoadScene("Good");
  loader->AddDocument("Next", R"({"objects": [{"name": "N", "components": [{"type": "Holder", "fields": {"label": "N"}}]}]})");
  j.Take();
  auto op = engine.scenes().LoadSceneAsync("Next");
  op->SetAllowSceneActivation(false);
  for (int i = 0; i < 5; ++i) {
    engine.Step(0.02);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f) << "frame " << i;
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(engine.scenes().activeScene().name(), "Good");
  }
  EXPECT_NE(eng::GameObject::Find("Hub"), nullptr);
  EXPECT_EQ(j.Take(), (Lines{"A.Start", "B.Start"}));
  bool completed = false;
  op->OnCompleted([&](eng::AsyncOperation&) { completed = true; });
  op->SetAllowSceneActivation(true);
  engine.Step(0.02);
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(engine.scenes().activeScene().name(), "Next");
  EXPECT_EQ(eng::GameObject::Find("Hub"), nullptr);
  EXPECT_EQ(j.Take(), (Lines{"A.OnDisable", "B.OnDisable", "A.OnDestroy", "B.OnDestroy", "C.OnDestroy",
                             "N.Awake", "N.OnEnable", "N.Start"}));
}

TEST_F(EngineSceneDocuments, RoutineAwaitsAnAsyncLoad) {
  loader->AddDocument("Next", R"({"objects": [{"name": "N"}]})");
  auto keeper = eng::GameObject::Create("Keeper");
  eng::GameObject::DontDestroyOnLoad(keeper);
  auto b = keeper->AddComponent<Holder>();
  int64_t doneAt = 0;
  b->StartCoroutine([](int64_t& at) -> eng::Routine {
    co_await eng::Engine::Current()->scenes().LoadSceneAsync("Next");
    at = eng::Time::frameCount();
  }(doneAt));
  for (int i = 0; i < 4 && !doneAt; ++i) engine.Step(0.02);
  EXPECT_EQ(doneAt, 2);
  EXPECT_NE(eng::GameObject::Find("N"), nullptr);
}

}  // namespace
