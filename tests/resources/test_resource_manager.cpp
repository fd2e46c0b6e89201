// The resource manager: bundle tables and keys, the asset-path rules, the two content modes, the
// template cache and the scene-change release.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../engine_assets/asset_samples.h"
#include "../content/content_env.h"
#include "core/AppConfig.h"
#include "content/ContentEnv.h"
#include "content/LoadConfigFiles.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/resources.h"
#include "engine/engine.h"
#include "engine/scene_document.h"
#include "resources/ResouseManager.h"
#include "tests/support/log_capture.h"

using namespace testing_assets;
using script::ResObject;
using script::ResouseManager;
namespace fs = std::filesystem;

namespace {

const std::string kRes = "assets/resproject/lobby/resources/";

class ResourceManager : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/resmgr_test_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    app::AppConfig::ResBundleMode = true;
    eng::Resources::ResetForTests();
    eng::Resources::SetRoot((dir_ / "Resources").string());
    ResouseManager::ResetForTests();

    eng::BundleWriter ui;
    ui.Add(kRes + "prefab/loginui.prefab", std::string_view(R"({"objects":[{"name":"LoginUI","children":[{"name":"Ok"}]}]})"));
    ui.Add(kRes + "prefab/shared.prefab", std::string_view(R"({"objects":[{"name":"FromBundle"}]})"));
    ui.Write(Path("lobby_ui.brelpak"));
    eng::BundleWriter tex;
    tex.Add(kRes + "icons/star.png", Picture(8, 8));
    tex.Add(kRes + "sounds/click.wav", Wav(20));
    tex.Add(kRes + "atlas/common.spriteatlas", AtlasJson("common.png"));
    tex.Add(kRes + "atlas/common.png", Picture(8, 8));
    tex.Write(Path("lobby_texture.brelpak"));
    eng::BundleWriter json;
    json.Add(kRes + "config/levels.json", std::string_view("[1,2,3]"));
    json.Write(Path("lobby_json.brelpak"));

    fs::create_directories(dir_ / "Resources/prefab");
    std::ofstream(dir_ / "Resources/prefab/shared.prefab") << R"({"objects":[{"name":"FromFolder"}]})";
    std::ofstream(dir_ / "Resources/Prefab.txt") << "a text in the folder";
  }
  void TearDown() override {
    ResouseManager::ResetForTests();
    eng::Resources::ResetForTests();
    app::AppConfig::ResetForTests();
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& f) { return (dir_ / f).string(); }

  eng::Engine engine_;
  fs::path dir_;
};

TEST(ResObjectPaths, AssetPathRules) {
  struct Case {
    const char* bundle;
    const char* path;
    bool text;
    const char* built;  // null: finds nothing
  } cases[] = {
      {"lobby_ui.brelpak", "prefab/LoginUI", false, "Assets/ResProject/lobby/Resources/prefab/LoginUI.prefab"},
      {"lobby_ui_extra.brelpak", "a/b", false, "Assets/ResProject/lobby/Resources/a/b.prefab"},
      {"lobby_texture.brelpak", "icons/star.png", false, "Assets/ResProject/lobby/Resources/icons/star.png"},
      {"lobby_bigtexture_2.brelpak", "x.jpg", false, "Assets/ResProject/lobby/Resources/x.jpg"},
      {"lobby_texture.brelpak", "icons/star", false, nullptr},
      {"nounderscore.brelpak", "a", false, nullptr},
      {"lobby_json.brelpak", "config/levels", true, "Assets/ResProject/lobby/Resources/config/levels.json"},
      {"lobby_txt", "notes", true, "Assets/ResProject/lobby/Resources/notes.txt"},
      {"plain.brelpak", "a", true, nullptr},
  };
  for (auto& c : cases) {
    bool ok = false;
    const std::string built = c.text ? ResObject::TextAssetPath(c.bundle, c.path, &ok) : ResObject::TemplatePath(c.bundle, c.path, &ok);
    EXPECT_EQ(ok, c.built != nullptr) << c.bundle << " " << c.path;
    if (c.built) {
      EXPECT_EQ(built, c.built) << c.bundle << " " << c.path;
    }
  }
}

TEST_F(ResourceManager, KeysIgnoreCaseBothWays) {
  ResouseManager::AddBundle("Lobby_UI.brelpak", Path("lobby_ui.brelpak"), false);
  ResouseManager::AddBundle("lobby_json.brelpak", Path("lobby_json.brelpak"), true);
  EXPECT_TRUE(ResouseManager::LoadBundle("lobby_ui.brelpak"));
  EXPECT_TRUE(ResouseManager::LoadBundle("LOBBY_JSON.BRELPAK"));
  EXPECT_TRUE(ResouseManager::ContainsBundle("LOBBY_UI.brelpak", "", false));
  EXPECT_FALSE(ResouseManager::ContainsBundle("lobby_ui.brelpak", "", true));
  EXPECT_TRUE(ResouseManager::LoadTemplate("prefab/LoginUI", "lobby_ui.brelpak"));
  bool res = true;
  auto text = ResouseManager::LoadTextAsset("config/levels", "Lobby_Json.brelpak", res);
  ASSERT_TRUE(text);
  EXPECT_FALSE(res);
  EXPECT_EQ(text->text(), "[1,2,3]");
  EXPECT_EQ(ResouseManager::GetSceneObjs().count("lobby_ui.brelpak"), 1u);
}

TEST_F(ResourceManager, DuplicateKeyReplacesAndUnloadsTheFirst) {
  testsupport::LogCapture log;
  ResouseManager::AddBundle("lobby_ui.brelpak", Path("lobby_ui.brelpak"), false);
  auto first = ResouseManager::LoadBundle("lobby_ui.brelpak");
  auto firstAsset = ResouseManager::LoadTemplate("prefab/LoginUI", "lobby_ui.brelpak");
  ResouseManager::AddBundle("LOBBY_UI.brelpak", Path("lobby_ui.brelpak"), false);
  EXPECT_EQ(log.Count("Bundle添加重复" + Path("lobby_ui.brelpak")), 1);
  EXPECT_TRUE(eng::IsNull(first));
  EXPECT_TRUE(eng::IsNull(firstAsset));
  auto second = ResouseManager::LoadBundle("lobby_ui.brelpak");
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);

  auto loaded = eng::AssetBundle::LoadFromFile(Path("lobby_json.brelpak"));
  ResouseManager::AddBundle("lobby_ui.brelpak", loaded, false);
  EXPECT_EQ(log.Count("Bundle添加重复lobby_ui.brelpak"), 1);
  EXPECT_TRUE(eng::IsNull(second));
  EXPECT_EQ(ResouseManager::LoadBundle("lobby_ui.brelpak"), loaded);
}

TEST_F(ResourceManager, ContentModesChooseFolderOrBundle) {
  ResouseManager::AddBundle("lobby_ui.brelpak", Path("lobby_ui.brelpak"), false);
  struct Case {
    bool bundleMode;
    const char* bundle;
    const char* name;
    bool res;
  } cases[] = {
      {false, "lobby_ui.brelpak", "FromFolder", true},
      {true, "lobby_ui.brelpak", "FromBundle", false},
      {true, "", "FromFolder", true},
      {false, "", "FromFolder", true},
  };
  for (auto& c : cases) {
    app::AppConfig::ResBundleMode = c.bundleMode;
    bool res = !c.res;
    auto o = std::dynamic_pointer_cast<eng::ObjectTemplate>(ResouseManager::LoadAsset("prefab/shared", c.bundle, res));
    ASSERT_TRUE(o) << c.bundleMode << c.bundle;
    auto copy = eng::Instantiate(o);
    EXPECT_EQ(copy->name(), std::string(c.name) + "(Clone)");
    EXPECT_EQ(res, c.res);
  }
  // The folder ignores an extension: "Prefab.anything" is the text "Prefab".
  EXPECT_EQ(ResouseManager::LoadFromRes("Prefab.json.x")->TypeName(), "TextAsset");
  bool res = true;
  EXPECT_EQ(ResouseManager::LoadAsset("prefab/missing", "lobby_ui.brelpak", res), nullptr);
  EXPECT_FALSE(res);
}

TEST_F(ResourceManager, TemplateCacheAndSceneRelease) {
  ResouseManager::AddBundle("lobby_ui.brelpak", Path("lobby_ui.brelpak"), false);
  ResouseManager::AddBundle("lobby_texture.brelpak", Path("lobby_texture.brelpak"), true);
  auto a = ResouseManager::LoadSceneObject("prefab/LoginUI", "lobby_ui.brelpak");
  auto b = ResouseManager::LoadSceneObject("prefab/LoginUI", "lobby_ui.brelpak");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->name(), "LoginUI");
  EXPECT_EQ(a->transform().childCount(), 1);
  ASSERT_EQ(ResouseManager::TemplateCache().entries().size(), 1u);
  auto cached = ResouseManager::TemplateCache().entries().begin()->second;
  EXPECT_FALSE(cached.Res);

  auto sharedBundle = ResouseManager::LoadBundle("lobby_texture.brelpak");
  auto sceneBundle = ResouseManager::LoadBundle("lobby_ui.brelpak");
  ResouseManager::Release();
  EXPECT_TRUE(ResouseManager::TemplateCache().entries().empty());
  EXPECT_TRUE(eng::IsNull(sceneBundle));
  EXPECT_TRUE(eng::IsNull(cached.PrefebObj));
  EXPECT_FALSE(eng::IsNull(sharedBundle));
  EXPECT_TRUE(ResouseManager::GetSceneObjs().empty());
  EXPECT_EQ(ResouseManager::GetShareObjs().size(), 1u);
  EXPECT_EQ(ResouseManager::LoadSceneObject("prefab/LoginUI", "lobby_ui.brelpak"), nullptr);
  ResouseManager::AddBundle("lobby_ui.brelpak", Path("lobby_ui.brelpak"), false);
  EXPECT_TRUE(ResouseManager::LoadSceneObject("prefab/LoginUI", "lobby_ui.brelpak"));
  EXPECT_NE(ResouseManager::TemplateCache().entries().begin()->second.PrefebObj, cached.PrefebObj);
}

TEST_F(ResourceManager, NotATemplateIsLoggedAndNotCached) {
  ResouseManager::AddBundle("lobby_texture.brelpak", Path("lobby_texture.brelpak"), false);
  testsupport::LogCapture log;
  EXPECT_EQ(ResouseManager::LoadSceneObject("icons/star.png", "lobby_texture.brelpak"), nullptr);
  EXPECT_EQ(log.Count("Target Obj is not Gameobject. ObjectName = icons/star.png"), 1);
  EXPECT_TRUE(ResouseManager::TemplateCache().entries().empty());
}

TEST_F(ResourceManager, TexturesSpritesSoundsAndAtlases) {
  ResouseManager::AddBundle("lobby_texture.brelpak", Path("lobby_texture.brelpak"), true);
  auto tex = ResouseManager::LoadTexture2D("icons/star.png", "lobby_texture.brelpak");
  ASSERT_TRUE(tex);
  auto sprite = ResouseManager::LoadSpriteForBundle("icons/star.png", "lobby_texture.brelpak");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture(), tex);
  EXPECT_EQ(sprite->normalizedPivot().x, 0.5f);
  EXPECT_EQ(sprite->pixelsPerUnit(), 100.0f);
  EXPECT_TRUE(ResouseManager::LoadAudioClipFromRes("sounds/click.wav", "lobby_texture.brelpak"));
  EXPECT_EQ(ResouseManager::LoadAudioClipFromRes("icons/star.png", "lobby_texture.brelpak"), nullptr);
  EXPECT_EQ(ResouseManager::ConvertTexture(tex), tex);
  EXPECT_EQ(ResouseManager::ConvertAudioClip(tex), nullptr);
  EXPECT_TRUE(ResouseManager::LoadSpriteAtlas("common", "lobby_texture.brelpak"));
  EXPECT_EQ(ResouseManager::LoadSpriteAtlas("common", "other.brelpak"), nullptr);

  // Sprites by atlas: the bundle's atlases come from "spriteAtlas.txt".
  testing_content::UseDataRoot(dir_.string());
  app::AppConfig::ResBundleMode = true;
  content::env::SetString("spriteAtlas.txt", "missing|lobby_texture.brelpak\ncommon|lobby_texture.brelpak\n");
  ASSERT_TRUE(content::LoadConfigFiles::Init());
  auto right = ResouseManager::LoadSpriteForAtlas("ui/buttons/right", "lobby_texture.brelpak");
  ASSERT_TRUE(right);
  EXPECT_EQ(right->name(), "right");
  EXPECT_EQ(ResouseManager::LoadSpriteForAtlas("nope", "lobby_texture.brelpak"), nullptr);
  EXPECT_EQ(ResouseManager::LoadSpriteForAtlas("right", "unknown.brelpak"), nullptr);
  content::LoadConfigFiles::Reset();
  content::env::ClearStore();
}

TEST_F(ResourceManager, DevelopmentModeTakesPicturesTextsAndSoundsFromTheFolder) {
  // The folder holds its own (smaller) picture, its own text and a sound; the bundles hold theirs.
  ResouseManager::AddBundle("lobby_texture.brelpak", Path("lobby_texture.brelpak"), true);
  ResouseManager::AddBundle("lobby_json.brelpak", Path("lobby_json.brelpak"), false);
  fs::create_directories(dir_ / "Resources/icons");
  fs::create_directories(dir_ / "Resources/config");
  fs::create_directories(dir_ / "Resources/sounds");
  auto write = [&](const char* name, const eng::Bytes& b) {
    std::ofstream(dir_ / "Resources" / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  write("icons/star.png", Picture(4, 2));
  write("sounds/click.wav", Wav(10));
  std::ofstream(dir_ / "Resources/config/levels.json") << "[\"folder\"]";

  struct Case {
    bool bundleMode;
    int width;           // of the picture found
    const char* text;    // of the text found
    bool res;            // the text came from the folder
  } cases[] = {{false, 4, "[\"folder\"]", true}, {true, 8, "[1,2,3]", false}};
  for (auto& c : cases) {
    app::AppConfig::ResBundleMode = c.bundleMode;
    auto tex = ResouseManager::LoadTexture2D("icons/star.png", "lobby_texture.brelpak");
    ASSERT_TRUE(tex) << c.bundleMode;
    EXPECT_EQ(tex->width(), c.width) << c.bundleMode;
    // Development mode: a sprite by atlas is the picture itself, wrapped whole.
    auto sprite = ResouseManager::LoadSpriteForAtlas("icons/star.png", "lobby_texture.brelpak");
    if (!c.bundleMode) {
      ASSERT_TRUE(sprite);
      EXPECT_EQ(sprite->texture(), tex);
      EXPECT_EQ(sprite->rect().width, 4.0f);
    }
    bool res = !c.res;
    auto text = ResouseManager::LoadTextAsset("config/levels", "lobby_json.brelpak", res);
    ASSERT_TRUE(text) << c.bundleMode;
    EXPECT_EQ(text->text(), c.text);
    EXPECT_EQ(res, c.res);
    EXPECT_TRUE(ResouseManager::LoadAudioClipFromRes("sounds/click.wav", "lobby_texture.brelpak")) << c.bundleMode;
  }
  // An empty bundle key is the folder in both modes.
  app::AppConfig::ResBundleMode = true;
  EXPECT_EQ(ResouseManager::LoadTexture2D("icons/star", "")->width(), 4);
  bool res = false;
  EXPECT_EQ(ResouseManager::LoadTextAsset("config/levels", "", res)->text(), "[\"folder\"]");
  EXPECT_TRUE(res);
}

TEST_F(ResourceManager, BundleThatFailedToLoadFindsNothing) {
  std::ofstream(dir_ / "broken_ui.brelpak") << "garbage";
  testsupport::LogCapture log;
  ResouseManager::AddBundle("broken_ui.brelpak", Path("broken_ui.brelpak"), false);
  EXPECT_TRUE(ResouseManager::ContainsBundle("broken_ui.brelpak", "", false));
  EXPECT_EQ(ResouseManager::LoadBundle("broken_ui.brelpak"), nullptr);
  EXPECT_EQ(ResouseManager::LoadTemplate("prefab/LoginUI", "broken_ui.brelpak"), nullptr);
  EXPECT_TRUE(log.Contains("broken_ui.brelpak"));
}

}  // namespace
