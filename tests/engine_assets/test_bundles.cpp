// Asset bundles: writing and reading, names and kinds, unloading, the background load, and
// files that are not bundles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "asset_samples.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/resources.h"
#include "engine/assets/sprite_atlas.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/media/audio_clip.h"
#include "engine/media/sprite.h"
#include "engine/media/text_asset.h"
#include "engine/media/texture2d.h"
#include "engine/scene_document.h"

using namespace eng;
using namespace testing_assets;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Bundles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/assets_test_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    logId_ = Log::Subscribe([this](LogLevel l, const std::string& m, const std::string&) {
      if (l != LogLevel::Info) problems_.push_back(m);
    });
  }
  void TearDown() override {
    Log::Unsubscribe(logId_);
    fs::remove_all(dir_);
  }

  std::string WriteSample(const std::string& file) {
    BundleWriter w;
    const std::string p = "assets/resproject/lobby/resources/";
    w.Add(p + "config/settings.json", std::string_view(R"({"a":1})"));
    w.Add(p + "icons/star.png", Picture(8, 8));
    w.Add(p + "icons/photo.jpg", Picture(16, 4, true));
    w.Add(p + "sounds/click.wav", Wav(80));
    w.Add(p + "atlas/common.spriteatlas", AtlasJson("common.png"));
    w.Add(p + "atlas/common.png", Picture(8, 8));
    w.Add(p + "prefab/loginui.prefab", std::string_view(kTemplate));
    std::string error;
    EXPECT_TRUE(w.Write((dir_ / file).string(), &error)) << error;
    return (dir_ / file).string();
  }

  fs::path dir_;
  int logId_ = 0;
  std::vector<std::string> problems_;
};

TEST_F(Bundles, ListsAndLoadsEveryKind) {
  auto b = AssetBundle::LoadFromFile(WriteSample("Lobby_UI.brelpak"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->name(), "lobby_ui.brelpak");
  const auto& names = b->GetAllAssetNames();
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names.front(), "assets/resproject/lobby/resources/atlas/common.png");  // sorted when written
  EXPECT_TRUE(b->Contains("Assets/ResProject/Lobby/Resources/Prefab/LoginUI.prefab"));

  auto text = b->LoadAsset<TextAsset>("Assets/ResProject/lobby/Resources/config/settings.json", AssetKind::Text);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), R"({"a":1})");
  EXPECT_EQ(text->name(), "settings");

  auto tex = b->LoadAsset<Texture2D>("star");
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 8);
  EXPECT_EQ(b->LoadAsset<Texture2D>("star.png"), tex) << "one object per asset";
  auto photo = b->LoadAsset<Texture2D>("photo", AssetKind::Texture);
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->width(), 16);

  auto sprite = b->LoadAsset<Sprite>("star", AssetKind::Sprite);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->texture(), tex);
  EXPECT_EQ(sprite->rect(), (Rect{0, 0, 8, 8}));

  auto clip = b->LoadAsset<AudioClip>("click");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->samples(), 80);
  EXPECT_EQ(clip->frequency(), 8000);

  // "common" names both the atlas and its picture: the kind decides.
  auto atlas = b->LoadAsset<SpriteAtlas>("common", AssetKind::SpriteAtlas);
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->spriteCount(), 2);
  auto right = atlas->GetSprite("right");
  ASSERT_TRUE(right);
  EXPECT_EQ(right->rect(), (Rect{4, 0, 4, 8}));
  EXPECT_EQ(right->pixelsPerUnit(), 50);
  EXPECT_EQ(atlas->texture(), b->LoadAsset<Texture2D>("common", AssetKind::Texture));
  EXPECT_EQ(b->LoadAsset("common", AssetKind::Texture)->TypeName(), "Texture2D");

  auto tmpl = b->LoadAsset<ObjectTemplate>("LoginUI");
  ASSERT_TRUE(tmpl);
  EXPECT_EQ(tmpl->name(), "loginui");

  EXPECT_EQ(b->LoadAsset("nothing"), nullptr);
  EXPECT_EQ(b->LoadAsset("click", AssetKind::Texture), nullptr);
  EXPECT_TRUE(problems_.empty());
}

TEST_F(Bundles, UnloadWithAndWithoutItsAssets) {
  const std::string path = WriteSample("a_ui.brelpak");
  auto b1 = AssetBundle::LoadFromFile(path);
  auto tex1 = b1->LoadAsset<Texture2D>("star");
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
  b1->Unload(false);
  EXPECT_TRUE(IsNull(b1));
  EXPECT_FALSE(IsNull(tex1)) << "kept by its holder";
  EXPECT_EQ(tex1->width(), 8);
  EXPECT_EQ(b1->LoadAsset("star"), nullptr);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

  auto b2 = AssetBundle::LoadFromFile(path);
  auto tex2 = b2->LoadAsset<Texture2D>("star");
  auto atlas = b2->LoadAsset<SpriteAtlas>("common", AssetKind::SpriteAtlas);
  b2->Unload(true);
  EXPECT_TRUE(IsNull(tex2));
  EXPECT_TRUE(IsNull(atlas));
  EXPECT_TRUE(b2->GetAllAssetNames().empty());
}

TEST_F(Bundles, UnusedAssetsAreSwept) {
  auto b = AssetBundle::LoadFromFile(WriteSample("s_ui.brelpak"));
  auto sprite = b->LoadAsset<Sprite>("star", AssetKind::Sprite);
  std::weak_ptr<Texture2D> tex = sprite->texture();
  { auto clip = b->LoadAsset<AudioClip>("click"); }
  EXPECT_EQ(b->loadedAssetCount(), 3u);
  Resources::UnloadUnusedAssets();
  EXPECT_EQ(b->loadedAssetCount(), 2u);  // the clip went; the sprite and its texture are held
  sprite.reset();
  Resources::UnloadUnusedAssets();
  EXPECT_EQ(b->loadedAssetCount(), 0u);
  EXPECT_TRUE(tex.expired());
  EXPECT_EQ(Resources::lastUnloadedCount(), 2u);
}

TEST_F(Bundles, FilesThatAreNotBundles) {
  std::ofstream(dir_ / "text.brelpak") << "this is not a zip archive";
  std::string error;
  EXPECT_EQ(AssetBundle::LoadFromFile((dir_ / "text.brelpak").string(), &error), nullptr);
  EXPECT_NE(error.find("text.brelpak"), std::string::npos);
  EXPECT_EQ(AssetBundle::LoadFromFile((dir_ / "missing.brelpak").string()), nullptr);
  std::ofstream(dir_ / "empty.brelpak");
  EXPECT_EQ(AssetBundle::LoadFromFile((dir_ / "empty.brelpak").string()), nullptr);
  EXPECT_EQ(problems_.size(), 3u);

  // A truncated archive, and one whose entry bytes are damaged.
  const std::string good = Slurp(WriteSample("good.brelpak"));
  std::ofstream(dir_ / "cut.brelpak", std::ios::binary) << good.substr(0, good.size() / 2);
  EXPECT_EQ(AssetBundle::LoadFromFile((dir_ / "cut.brelpak").string()), nullptr);

  BundleWriter w;
  w.Add("assets/resproject/p/resources/a.txt", std::string(2000, 'a'));
  w.Write((dir_ / "crc.brelpak").string());
  std::string bytes = Slurp(dir_ / "crc.brelpak");
  bytes[75] ^= 0x55;  // inside the compressed data of the only entry (after the 30-byte header and the name)
  std::ofstream(dir_ / "crc.brelpak", std::ios::binary | std::ios::trunc) << bytes;
  auto damaged = AssetBundle::LoadFromFile((dir_ / "crc.brelpak").string());
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->LoadAsset("a", AssetKind::Text), nullptr);

  // Entries that do not decode as what they claim.
  BundleWriter bad;
  bad.Add("assets/resproject/p/resources/x.png", std::string_view("not a png"));
  bad.Add("assets/resproject/p/resources/x.wav", std::string_view("RIFF...."));
  bad.Add("assets/resproject/p/resources/x.prefab", std::string_view("{\"objects\": 5}"));
  bad.Add("assets/resproject/p/resources/x.spriteatlas", AtlasJson("missing.png"));
  bad.Add("assets/resproject/p/resources/y.spriteatlas", AtlasJson("../../x.png"));
  bad.Write((dir_ / "bad.brelpak").string());
  auto b = AssetBundle::LoadFromFile((dir_ / "bad.brelpak").string());
  ASSERT_TRUE(b);
  for (auto kind : {AssetKind::Texture, AssetKind::Audio, AssetKind::Template, AssetKind::SpriteAtlas})
    EXPECT_EQ(b->LoadAsset("x", kind), nullptr) << AssetKindName(kind);
  EXPECT_EQ(b->LoadAsset("y", AssetKind::SpriteAtlas), nullptr);
}

// 200,000 nested "[" in an entry once overflowed the stack of whoever loaded the atlas (the
// resource manager's LoadSpriteAtlas, a bundle load): refused now, with the reason.
TEST_F(Bundles, DeeplyNestedJsonInAnEntryIsRefused) {
  const std::string deep(200000, '[');
  const std::string p = "assets/resproject/p/resources/";
  BundleWriter w;
  w.Add(p + "a.png", Picture(8, 8));
  w.Add(p + "a.spriteatlas", R"({"texture": "a.png", "sprites": [{"name": "x", "rect": )" + deep);
  w.Add(p + "b.spriteatlas", deep + std::string(200000, ']'));
  w.Add(p + "c.prefab", R"({"objects": [)" + deep);
  ASSERT_TRUE(w.Write((dir_ / "deep.brelpak").string()));
  auto b = AssetBundle::LoadFromFile((dir_ / "deep.brelpak").string());
  ASSERT_TRUE(b);
  for (auto [name, kind] : {std::pair{"a", AssetKind::SpriteAtlas}, {"b", AssetKind::SpriteAtlas}, {"c", AssetKind::Template}}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_EQ(b->LoadAsset(name, kind, &error), nullptr);
    EXPECT_NE(error.find("not valid JSON at line 1"), std::string::npos) << error;
    EXPECT_NE(error.find("nesting deeper than"), std::string::npos) << error;
  }
  EXPECT_TRUE(b->LoadAsset("a", AssetKind::Texture));
}

TEST_F(Bundles, InflatedSizeIsBoundedBySetting) {
  struct Restore {
    uint64_t old = AssetBundle::maxInflatedBytes();
    ~Restore() { AssetBundle::SetMaxInflatedBytes(old); }
  } restore;
  EXPECT_EQ(AssetBundle::maxInflatedBytes(), AssetBundle::kDefaultMaxInflatedBytes);
  const std::string p = "assets/resproject/p/resources/";
  BundleWriter w;
  w.Add(p + "a.txt", std::string(6000, 'a'));  // compresses to a few bytes: the size that counts is inflated
  w.Add(p + "b.txt", std::string(6000, 'b'));
  const std::string path = (dir_ / "big.brelpak").string();
  ASSERT_TRUE(w.Write(path));

  AssetBundle::SetMaxInflatedBytes(11999);
  std::string error;
  EXPECT_EQ(AssetBundle::LoadFromFile(path, &error), nullptr);
  EXPECT_NE(error.find("its entries inflate to more than 11999 bytes"), std::string::npos) << error;
  ASSERT_EQ(problems_.size(), 1u);
  EXPECT_NE(problems_[0].find("big.brelpak"), std::string::npos);

  AssetBundle::SetMaxInflatedBytes(12000);
  auto b = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->LoadAsset<TextAsset>("b", AssetKind::Text)->text(), std::string(6000, 'b'));
}

// An entry whose data inflates beyond the size its headers announce is refused, so the
// announced sizes really bound what a bundle costs.
TEST_F(Bundles, EntryLongerThanItAnnouncesIsRefused) {
  BundleWriter w;
  w.Add("assets/resproject/p/resources/a.txt", std::string(5000, 'a'));
  const std::string path = (dir_ / "forged.brelpak").string();
  ASSERT_TRUE(w.Write(path));
  std::string bytes = Slurp(path);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
  put32(22, 100);  // the local header's uncompressed size
  const size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  put32(central + 24, 100);  // the central directory's
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  auto b = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(b);
  std::string error;
  EXPECT_EQ(b->LoadAsset("a", AssetKind::Text, &error), nullptr);
  EXPECT_NE(error.find("inflates beyond the 100 bytes it announces"), std::string::npos) << error;
}

TEST_F(Bundles, WriterIsDeterministic) {
  BundleWriter a, b;
  a.Add("z.txt", std::string_view("zz"));
  a.Add("a.txt", std::string_view("aa"));
  b.Add("a.txt", std::string_view("aa"));
  b.Add("z.txt", std::string_view("zz"));
  ASSERT_TRUE(a.Write((dir_ / "a.zip").string()));
  ASSERT_TRUE(b.Write((dir_ / "b.zip").string()));
  EXPECT_EQ(Slurp(dir_ / "a.zip"), Slurp(dir_ / "b.zip"));
  BundleWriter empty;
  ASSERT_TRUE(empty.Write((dir_ / "e.zip").string()));
  auto e = AssetBundle::LoadFromFile((dir_ / "e.zip").string());
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->GetAllAssetNames().empty());
}

TEST_F(Bundles, LoadsInTheBackground) {
  Engine engine;
  const std::string path = WriteSample("bg_ui.brelpak");
  auto ok = AssetBundle::LoadFromFileAsync(path);
  auto bad = AssetBundle::LoadFromFileAsync((dir_ / "missing.brelpak").string());
  for (int i = 0; i < 500 && !(ok->isDone() && bad->isDone()); ++i) {
    engine.Step(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(ok->isDone());
  ASSERT_TRUE(ok->assetBundle());
  EXPECT_TRUE(ok->assetBundle()->LoadAsset<Texture2D>("star"));
  ASSERT_TRUE(bad->isDone());
  EXPECT_EQ(bad->assetBundle(), nullptr);
  EXPECT_NE(bad->error().find("missing.brelpak"), std::string::npos);
  ok->assetBundle()->Unload(true);
}

}  // namespace
