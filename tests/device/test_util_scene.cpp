// Scene-object, media and forwarding helpers, with frames stepped by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GameEventBase.h"
#include "device/GameHelpUtil.h"
#include "device/Util.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/media/audio_clip.h"
#include "engine/media/sprite.h"
#include "engine/media/texture2d.h"
#include "engine/scene_document.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using device::GameHelpUtil;
using device::Util;

std::vector<std::string>* gDestroyed = nullptr;

class Marker : public eng::Behaviour {
 public:
  std::string_view TypeName() const override { return "Marker"; }
  void OnDestroy() override {
    if (gDestroyed) gDestroyed->push_back(gameObject()->name());
  }
};

class SceneHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    gDestroyed = &destroyed;
    root = eng::GameObject::Create("Root");
    a = Make("A", root);
    b = Make("B", root);
    c = Make("C", root);
    leaf = Make("Leaf", b);
  }
  void TearDown() override { gDestroyed = nullptr; }
  std::shared_ptr<eng::GameObject> Make(const std::string& name, const std::shared_ptr<eng::GameObject>& parent) {
    auto go = eng::GameObject::Create(name);
    go->transform().SetParent(&parent->transform(), false);
    go->AddComponent<Marker>();
    return go;
  }
  void Frame() { engine.Step(1.0 / 60); }

  eng::Engine engine;
  std::vector<std::string> destroyed;
  std::shared_ptr<eng::GameObject> root, a, b, c, leaf;
};

TEST_F(SceneHelpers, ChildAndPeerLookups) {
  EXPECT_EQ(Util::Child(root, "B/Leaf"), leaf);
  EXPECT_EQ(Util::Child(root->transformPtr(), "A"), a);
  EXPECT_EQ(Util::Child(root, "Nope"), nullptr);
  EXPECT_EQ(Util::Peer(a, "C"), c);
  EXPECT_EQ(Util::Peer(b->transformPtr(), "B/Leaf"), leaf);
  EXPECT_EQ(Util::Peer(root, "A"), nullptr);  // no parent
  EXPECT_EQ(Util::Child(std::shared_ptr<eng::GameObject>(), "A"), nullptr);
  EXPECT_EQ(Util::Get<Marker>(root, "B/Leaf"), leaf->GetComponent<Marker>());
  EXPECT_EQ(Util::Get<Marker>(std::static_pointer_cast<eng::Component>(a->GetComponent<Marker>()), "Nope"), nullptr);
}

TEST_F(SceneHelpers, ClearChildDestroysFromTheLast) {
  Util::ClearChild(root);  // outside a frame the engine destroys at once; a parent before its children
  Frame();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"C", "B", "Leaf", "A"}));
  EXPECT_EQ(root->transform().childCount(), 0);
  Util::ClearChild(std::shared_ptr<eng::Transform>());  // nothing happens
}

TEST_F(SceneHelpers, DeleteChildrenAfterATime) {
  Util::DeleteObjsChildren(root->transformPtr(), 0.5);
  for (int i = 0; i < 20; ++i) Frame();  // 0.33 s
  EXPECT_TRUE(destroyed.empty());
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(destroyed.size(), 4u);
}

TEST_F(SceneHelpers, SetParentKeepsTheWorldPosition) {
  a->transform().SetLocalPosition({1, 2, 3});
  c->transform().SetLocalPosition({10, 0, 0});
  GameHelpUtil::SetParent(a, c, false);
  EXPECT_EQ(a->transform().parent(), &c->transform());
  EXPECT_EQ(a->transform().position(), (eng::Vector3{1, 2, 3}));
  EXPECT_EQ(a->transform().localPosition(), (eng::Vector3{-9, 2, 3}));
  GameHelpUtil::SetParent(a, b, true);
  EXPECT_EQ(a->transform().localPosition(), (eng::Vector3{0, 0, 0}));
  GameHelpUtil::SetParent(a, nullptr, true);
  EXPECT_EQ(a->transform().parent(), &b->transform());
}

TEST_F(SceneHelpers, AddReplacesExistingComponents) {
  auto old = a->GetComponent<Marker>();
  auto fresh = Util::Add<Marker>(a);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  Frame();
  EXPECT_FALSE(old->IsAlive());
  EXPECT_EQ(a->GetComponents<Marker>().size(), 1u);
  EXPECT_EQ(Util::Add<Marker>(std::shared_ptr<eng::GameObject>()), nullptr);
}

TEST_F(SceneHelpers, InstantiateCopiesTemplatesAndObjects) {
  auto tmpl = eng::ObjectTemplate::FromJson(R"({"objects":[{"name":"Card","children":[{"name":"Face"}]}]})", "card.json");
  ASSERT_NE(tmpl, nullptr);
  auto copy = std::dynamic_pointer_cast<eng::GameObject>(Util::InstantiateObject(tmpl));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Card(Clone)");
  EXPECT_NE(Util::Child(copy, "Face"), nullptr);
  auto plain = eng::GameObject::Create("Plain");
  auto again = Util::InstantiateObject(plain);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->name(), "Plain(Clone)");
}

TEST_F(SceneHelpers, InstantiateReportsFailuresAsNone) {
  testsupport::LogCapture log;
  eng::Application::SetPlatform(eng::RuntimePlatform::WindowsEditor);
  EXPECT_EQ(Util::InstantiateObject(a), nullptr);  // Marker is not a registered component type
  EXPECT_EQ(Util::InstantiateObject(eng::Texture2D::Create(1, 1)), nullptr);
  EXPECT_EQ(log.entries().back().text, "Instantiate failed: a Texture2D cannot be copied");
  EXPECT_EQ(log.entries().back().level, eng::LogLevel::Error);
  EXPECT_EQ(Util::InstantiateObject(nullptr), nullptr);
  eng::Application::ResetForTests();
  Util::SetInstantiateHook([](const std::shared_ptr<eng::Object>& o) -> std::shared_ptr<eng::Object> {
    if (o->name() == "B") throw std::runtime_error("cannot copy B");
    return eng::GameObject::Create(o->name() + "(Clone)");
  });
  auto copy = Util::InstantiateObject(a);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "A(Clone)");
  EXPECT_EQ(Util::InstantiateObject(b), nullptr);
  EXPECT_EQ(log.texts().back(), "cannot copy B");
  Util::SetInstantiateHook(nullptr);
}

TEST_F(SceneHelpers, FindMaterialByNamePart) {
  std::vector<std::shared_ptr<eng::Object>> mats{a, nullptr, leaf, c};
  EXPECT_EQ(Util::FindMaterial(mats, "ea"), 2);
  EXPECT_EQ(Util::FindMaterial(mats, "C"), 3);
  EXPECT_EQ(Util::FindMaterial(mats, "Z"), -1);
}

TEST(UtilMedia, AudioFromRawPcm) {
  testsupport::TempDir dir;
  const std::string path = dir.Write("tone.pcm", std::string("\xFF\x7F\x00\x80\x00\x00\x01", 7));
  auto clip = Util::GetAudioByPath(path);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), path);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 44100);
  ASSERT_EQ(clip->samples(), 3);  // the odd byte is ignored
  EXPECT_FLOAT_EQ(clip->data()[0], 1.0f);
  EXPECT_FLOAT_EQ(clip->data()[1], -32768.0f / 32767.0f);
  EXPECT_FLOAT_EQ(clip->data()[2], 0.0f);
  EXPECT_EQ(Util::GetAudioByPath((dir.path() / "none").string()), nullptr);
}

TEST(UtilMedia, TextureAndSpriteFromAnImageFile) {
  testsupport::TempDir dir;
  auto src = eng::Texture2D::Create(3, 2);
  src->SetPixel32(0, 0, {255, 0, 0, 255});
  const eng::Bytes png = src->EncodeToPNG();
  const std::string path = dir.Write("pic.png", std::string(png.begin(), png.end()));

  auto tex = Util::GetTexByPath(path);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 3);
  EXPECT_EQ(tex->height(), 2);
  EXPECT_EQ(tex->GetPixel32(0, 0), (eng::Color32{255, 0, 0, 255}));

  auto sprite = Util::GetSpriteByPath(path);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->rect(), (eng::Rect{0, 0, 3, 2}));
  EXPECT_EQ(sprite->normalizedPivot(), (eng::Vector2{0, 0}));

  // Bytes that do not decode still give the texture, at its first size.
  auto junk = Util::GetTexByPath(dir.Write("junk.png", "not an image"));
  ASSERT_NE(junk, nullptr);
  EXPECT_EQ(junk->width(), 10);
  EXPECT_EQ(Util::GetTexByPath((dir.path() / "none.png").string()), nullptr);
  EXPECT_EQ(Util::GetSpriteByPath((dir.path() / "none.png").string()), nullptr);
}

// A stand-in script function and invoker: functions named "fail..." raise.
struct FakeFn : eng::ScriptRef {
  explicit FakeFn(std::string n) : name(std::move(n)) {}
  std::string Describe() const override { return name; }
  std::string name;
};

TEST(UtilScript, TryFunctionCatchHandsTheErrorToErrFun) {
  std::vector<std::string> calls;
  app::GameEventBase::SetScriptInvoker([&](eng::ScriptRef& ref, const eng::ValueArray& args) {
    auto& fn = static_cast<FakeFn&>(ref);
    std::string line = fn.name;
    for (auto& v : args) line += " " + v.ToString();
    calls.push_back(line);
    if (fn.name.starts_with("fail")) throw std::runtime_error("oops");
  });
  auto ok = std::make_shared<FakeFn>("ok");
  auto bad = std::make_shared<FakeFn>("failing");
  auto err = std::make_shared<FakeFn>("err");
  Util::TryFunctionCatch(ok, err, {int32_t{1}, "two"});
  Util::TryFunctionCatch(bad, err, {});
  Util::TryFunctionCatch(nullptr, err, {});
  app::GameEventBase::SetScriptInvoker(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"ok 1 \"two\"", "failing", "err \"oops\"", "err \"actionFun is none\""}));

  bool hooked = false;
  Util::SetTryFunctionCatchHook([&](auto&, auto&, const eng::ValueArray& p) { hooked = p.size() == 1; });
  Util::TryFunctionCatch(ok, err, {true});
  Util::SetTryFunctionCatchHook(nullptr);
  EXPECT_TRUE(hooked);
}

TEST(GameHelpForwarding, HooksOrALoggedError) {
  testsupport::LogCapture log;
  EXPECT_FALSE(GameHelpUtil::LoadPBFile("proto/a.pb"));
  GameHelpUtil::LoadSomeModule(3);
  GameHelpUtil::BackToLobby();
  EXPECT_EQ(log.entries().size(), 3u);
  for (auto& l : log.entries()) EXPECT_EQ(l.level, eng::LogLevel::Error);

  std::vector<std::string> seen;
  GameHelpUtil::SetLoadPBFileHook([&](const std::string& p) -> std::optional<eng::Bytes> {
    seen.push_back("pb " + p);
    return eng::Bytes{7};
  });
  GameHelpUtil::SetLoadSomeModuleHook([&](int id) { seen.push_back("module " + std::to_string(id)); });
  GameHelpUtil::SetBackToLobbyHook([&] { seen.push_back("lobby"); });
  EXPECT_EQ(GameHelpUtil::LoadPBFile("x.pb"), std::optional<eng::Bytes>(eng::Bytes{7}));
  GameHelpUtil::LoadSomeModule(12);
  GameHelpUtil::BackToLobby();
  GameHelpUtil::SetLoadPBFileHook(nullptr);
  GameHelpUtil::SetLoadSomeModuleHook(nullptr);
  GameHelpUtil::SetBackToLobbyHook(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"pb x.pb", "module 12", "lobby"}));
}

}  // namespace
