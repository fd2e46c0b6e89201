// The resource folder: paths without extensions, kinds, and what stays out of reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "asset_samples.h"
#include "engine/assets/resources.h"
#include "engine/assets/sprite_atlas.h"
#include "engine/media/audio_clip.h"
#include "engine/media/sprite.h"
#include "engine/media/text_asset.h"
#include "engine/media/texture2d.h"
#include "engine/scene_document.h"

using namespace eng;
using namespace testing_assets;
namespace fs = std::filesystem;

namespace {

void Put(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
void Put(const fs::path& p, std::string_view s) { Put(p, Bytes(s.begin(), s.end())); }

class ResourceFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/resources_test_XXXXXX";
    root_ = ::mkdtemp(tmpl);
    fs::create_directories(root_ / "Resources");
    Resources::ResetForTests();
    Resources::SetRoot((root_ / "Resources").string());
    Put(root_ / "Resources/Prefab/LoadingUI.prefab", kTemplate);
    Put(root_ / "Resources/Atlas/Common.spriteatlas", AtlasJson("Common.png"));
    Put(root_ / "Resources/Atlas/Common.png", Picture(8, 8));
    Put(root_ / "Resources/Texts/ZephkitConfig.txt", "importance");
    Put(root_ / "Resources/Sounds/bell.wav", Wav(10));
    Put(root_ / "secret.txt", "outside");
  }
  void TearDown() override {
    Resources::ResetForTests();
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(ResourceFolder, LoadsByPathWithoutExtension) {
  auto tmpl = Resources::Load<ObjectTemplate>("Prefab/LoadingUI");
  ASSERT_TRUE(tmpl);
  EXPECT_EQ(tmpl->name(), "LoadingUI");
  EXPECT_EQ(Resources::Load<ObjectTemplate>("Prefab/LoadingUI"), tmpl);
  auto text = Resources::Load<TextAsset>("Texts/ZephkitConfig");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "importance");
  EXPECT_TRUE(Resources::Load<AudioClip>("Sounds/bell"));
  // A path shared by the atlas and its picture: the kind decides; with none the atlas comes first.
  EXPECT_TRUE(Resources::Load<SpriteAtlas>("Atlas/Common"));
  EXPECT_TRUE(Resources::Load<Texture2D>("Atlas/Common", AssetKind::Texture));
  auto sprite = Resources::Load<Sprite>("Atlas/Common", AssetKind::Sprite);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->rect().width, 8);
  EXPECT_TRUE(Resources::Load("Prefab/loadingui")) << "the name differs in case";
}

TEST_F(ResourceFolder, FindsNothingOutsideOrMissing) {
  EXPECT_EQ(Resources::Load("../secret"), nullptr);
  EXPECT_EQ(Resources::Load("Prefab/../../secret"), nullptr);
  EXPECT_EQ(Resources::Load((root_ / "secret").string()), nullptr);
  EXPECT_EQ(Resources::Load("Prefab/Missing"), nullptr);
  EXPECT_EQ(Resources::Load("NoFolder/X"), nullptr);
  EXPECT_EQ(Resources::Load(""), nullptr);
  EXPECT_EQ(Resources::Load("Sounds/bell", AssetKind::Texture), nullptr);
}

TEST_F(ResourceFolder, SweepDropsOnlyWhatNobodyHolds) {
  auto atlas = Resources::Load<SpriteAtlas>("Atlas/Common");
  std::weak_ptr<Object> text = Resources::Load("Texts/ZephkitConfig");
  Resources::UnloadUnusedAssets();
  EXPECT_TRUE(text.expired());
  EXPECT_EQ(Resources::Load<SpriteAtlas>("Atlas/Common"), atlas);
  EXPECT_FALSE(IsNull(atlas->texture()));
}

}  // namespace
