// The book side of the packer (pack --books): the resource lists it writes and what the book
// downloader makes of them, byte-for-byte repeatable output, refused sources, a rebuild that
// removes what the source no longer has; and the single bundles a content tree may ship.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <string>

#include "../content/temp_dir.h"
#include "content/Md5Hasher.h"
#include "core/AppConfig.h"
#include "tools/pack/book_packer.h"
#include "tools/pack/content_packer.h"

using namespace testing_content;
namespace fs = std::filesystem;

namespace {

// A catalogue of two books: 7 with a cover and three files, 9 with one file.
void WriteSource(const TempDir& src) {
  src.Write("app.json", R"({"books": [
    {"id": 7, "title": "Seven", "cover": "/upload/books/7/cover.png", "res": "/upload/books/7/res.json"},
    {"id": 9, "title": "Nine", "res": "/upload/books/9/res.json"}]})");
  src.Write("book-tag-list.json", R"({"tags": [{"id": 1, "name": "All", "books": [7, 9]}]})");
  src.Write("7/cover.png", "cover bytes");
  src.Write("7/b.png", Pattern(5000, 1));
  src.Write("7/a.wav", Pattern(300, 2));
  src.Write("7/story.json", R"({"start": "p1", "pages": {}})");
  src.Write("9/story.json", R"({"start": "p1", "pages": {}})");
}

pack::PackResult Books(const TempDir& src, const fs::path& out, bool dryRun = false) {
  pack::BookPackOptions o;
  o.source = src.str();
  o.out = out.string();
  o.dryRun = dryRun;
  return pack::PackBooks(o);
}

rapidjson::Document Json(const std::string& text) {
  rapidjson::Document d;
  d.Parse(text.c_str());
  return d;
}

}  // namespace

TEST(PackBooks, ResourceListsNameEveryFileButTheCoverInOrder) {
  TempDir src("books_src"), out("books_out");
  WriteSource(src);
  const auto r = Books(src, out.path());
  ASSERT_TRUE(r.ok) << r.error;

  EXPECT_EQ(ReadFile(out.path() / "upload/book-app/app.json"), ReadFile(src.path() / "app.json"));
  EXPECT_EQ(ReadFile(out.path() / "upload/books/7/cover.png"), "cover bytes");
  const auto list = Json(ReadFile(out.path() / "upload/books/7/res.json"));
  ASSERT_TRUE(list.IsObject());
  // The story document first, then by name; the cover is the image cache's, not the book's.
  const char* expected[] = {"story.json", "a.wav", "b.png"};
  ASSERT_EQ(list.MemberCount(), 3u);
  int i = 0;
  for (auto it = list.MemberBegin(); it != list.MemberEnd(); ++it, ++i) {
    const auto& e = it->value;
    const std::string uri = e["uri"].GetString();
    EXPECT_EQ(uri, std::string("/upload/books/7/") + expected[i]);
    EXPECT_EQ(e["sort_id"].GetInt(), i + 1);
    const std::string bytes = ReadFile(out.path() / uri.substr(1));
    EXPECT_EQ(e["size"].GetInt64(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(e["md5"].GetString(), content::Md5Hasher::Of(bytes));
  }
  EXPECT_EQ(Json(ReadFile(out.path() / "upload/books/9/res.json")).MemberCount(), 1u);
}

TEST(PackBooks, SameSourceSameBytesAndStaleFilesGo) {
  TempDir src("books_src"), a("books_a"), b("books_b");
  WriteSource(src);
  ASSERT_TRUE(Books(src, a.path()).ok);
  ASSERT_TRUE(Books(src, b.path()).ok);
  for (const char* f : {"upload/books/7/res.json", "upload/books/9/res.json", "upload/book-app/book-tag-list.json"})
    EXPECT_EQ(ReadFile(a.path() / f), ReadFile(b.path() / f)) << f;

  // Again into the same folder: nothing changes. Then a page goes and its file goes with it.
  auto again = Books(src, a.path());
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.Count(pack::FileChange::Unchanged), static_cast<int>(again.changes.size()));
  fs::remove(src.path() / "7/a.wav");
  auto rebuilt = Books(src, a.path());
  ASSERT_TRUE(rebuilt.ok) << rebuilt.error;
  EXPECT_EQ(rebuilt.Count(pack::FileChange::Removed), 1);
  EXPECT_EQ(rebuilt.Count(pack::FileChange::Changed), 1);  // 7's resource list
  EXPECT_FALSE(fs::exists(a.path() / "upload/books/7/a.wav"));
}

TEST(PackBooks, DryRunWritesNothing) {
  TempDir src("books_src"), out("books_out");
  WriteSource(src);
  const auto r = Books(src, out.path(), true);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.Count(pack::FileChange::Added), 9);  // two catalogue files, 5 + 2 of the books
  EXPECT_FALSE(fs::exists(out.path() / "upload"));
}

TEST(PackBooks, RefusedSourcesLeaveTheOutputAlone) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> spoil;
    const char* error;
  };
  const Case cases[] = {
      {"res elsewhere", [](const TempDir& s) {
         s.Write("app.json", R"({"books": [{"id": 7, "res": "/upload/books/8/res.json"}, {"id": 9, "res": "/upload/books/9/res.json"}]})");
       }, "\"res\" must be"},
      {"no folder", [](const TempDir& s) { fs::remove_all(s.path() / "9"); }, "no folder 9/"},
      {"stray folder", [](const TempDir& s) { s.Write("12/p.png", "x"); }, "12/ is not a book"},
      {"hand-written list", [](const TempDir& s) { s.Write("7/res.json", "{}"); }, "made by the build"},
      {"missing cover", [](const TempDir& s) { fs::remove(s.path() / "7/cover.png"); }, "cover"},
      {"subfolder", [](const TempDir& s) { s.Write("7/more/p.png", "x"); }, "files only"},
      {"broken story", [](const TempDir& s) { s.Write("9/story.json", "{"); }, "9/story.json"},
      {"catalogue not JSON", [](const TempDir& s) { s.Write("book-tag-list.json", "[1,"); }, "book-tag-list.json"},
      {"duplicate id", [](const TempDir& s) {
         s.Write("app.json", R"({"books": [{"id": 9, "res": "/upload/books/9/res.json"}, {"id": 9, "res": "/upload/books/9/res.json"}]})");
       }, "twice"},
  };
  for (const auto& c : cases) {
    TempDir src("books_src"), out("books_out");
    WriteSource(src);
    ASSERT_TRUE(Books(src, out.path()).ok);
    const std::string before = ReadFile(out.path() / "upload/books/7/res.json");
    c.spoil(src);
    const auto r = Books(src, out.path());
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    EXPECT_EQ(ReadFile(out.path() / "upload/books/7/res.json"), before) << c.name;
    EXPECT_TRUE(fs::exists(out.path() / "upload/books/9/story.json")) << c.name;
  }
}

// "packaged" may name single bundles besides whole modules: the app ships those files alone.
TEST(Pack, PackagedBundlesShipAlone) {
  TempDir src("pack_src"), out("pack_out"), app("pack_app");
  src.Write("content.json", R"({"modules": [
    {"id": 1, "scripts": ["FrameWork", "Lobby"], "assets": []},
    {"id": 2, "scripts": ["Extra"], "assets": []}],
    "packaged": ["framework.brelpak", 2]})");
  src.Write("scripts/FrameWork/Base.lua", "return 1");
  src.Write("scripts/Lobby/Lobby.lua", "return 2");
  src.Write("scripts/Extra/Extra.lua", "return 3");
  pack::PackOptions o;
  o.source = src.str();
  o.out = out.str();
  o.appContent = app.str();
  o.key.assign(app::AppConfig::EncryptKey.begin(), app::AppConfig::EncryptKey.end());
  o.head.assign(app::AppConfig::EncryptHead.begin(), app::AppConfig::EncryptHead.end());
  const auto r = pack::Pack(o);
  ASSERT_TRUE(r.ok) << r.error;
  const std::string shipped = ReadFile(app.path() / "Android/files.txt");
  EXPECT_NE(shipped.find("/Android/framework.brelpak|"), std::string::npos);
  EXPECT_NE(shipped.find("/Android/extra.brelpak|"), std::string::npos);
  EXPECT_EQ(shipped.find("lobby.brelpak"), std::string::npos);
  EXPECT_FALSE(fs::exists(app.path() / "Android/Android/lobby.brelpak"));

  src.Write("content.json", R"({"modules": [{"id": 1, "scripts": ["FrameWork"], "assets": []}], "packaged": ["nothing.brelpak"]})");
  const auto bad = pack::Pack(o);
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("unknown bundle nothing.brelpak"), std::string::npos) << bad.error;
}
