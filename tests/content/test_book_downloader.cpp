// The book downloader against nginx on loopback (and a hand-made peer for answers nginx does not
// give): the sample books, the two preparations and their order, the queue, StopDownLoad, the
// mends (refused "uri"s, the MD5 check, 416, error bodies, a book id that is also a module id) and
// resource lists it cannot read.
#include <gtest/gtest.h>

#include <fstream>

#include "canned_server.h"
#include "core/GameConfig.h"
#include "download_fixture.h"
#include "nginx_fixture.h"
#include "engine/text.h"
#include "tests/support/log_capture.h"

using namespace testing_content;

namespace {

namespace fs = std::filesystem;
const fs::path kBooks = fs::path(CONTENT_FIXTURES) / "books";

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Books : public DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    std::filesystem::create_directories(served());
  }
  void TearDown() override {
    DownloadFixture::TearDown();
    nginx_.reset();
  }
  // nginx on `root` and a book downloader on it.
  content::BookResDownLoadManager& Start(const fs::path& root, std::string limitRate = {}) {
    nginx_ = std::make_unique<NginxServer>(root, std::move(limitRate));
    std::string url = nginx_->url();
    url.pop_back();  // baseURL + "uri" ("/" first)
    return StartBooks(url);
  }
  fs::path Local(const std::string& uri) const { return saveDir() / uri.substr(1); }
  std::vector<std::string> Announced() const {
    std::vector<std::string> out;
    for (auto& e : events_)
      if (e.eventType == 7005) out.push_back(e.args[0].AsText());
    return out;
  }
  std::unique_ptr<NginxServer> nginx_;
};

TEST_F(Books, TheSampleBooksDownloadInSortOrderAndThenAreCurrent) {
  auto& m = Start(kBooks);
  const std::string list = ReadText(kBooks / "upload/books/101/res.json");
  EXPECT_TRUE(m.CheckNeedUpdate(101, list, true));
  EXPECT_TRUE(m.IsDownLoading(101));
  EXPECT_EQ(CountOf(7002), 0) << "prepared, not queued";
  m.StartDownLoad(101);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  EXPECT_EQ(Ids(), (std::vector<int32_t>{7002, 7007, 7005, 7007, 7005, 7007, 7005, 7003, 7004}));
  // "sort_id" 1, 2, 3; a size given as text counts like a number.
  EXPECT_EQ(Announced(), (std::vector<std::string>{"/upload/books/101/story.lua", "/upload/books/101/page1.txt",
                                                  "/upload/books/101/page2.txt"}));
  for (auto& uri : Announced()) {
    EXPECT_EQ(ReadText(Local(uri)), ReadText(kBooks / uri.substr(1))) << uri;
  }
  // The raw fraction, ending at 1.
  auto last = std::find_if(events_.rbegin(), events_.rend(), [](auto& e) { return e.eventType == 7001; });
  ASSERT_NE(last, events_.rend());
  EXPECT_DOUBLE_EQ(last->args[0].AsDouble(), 1.0);
  EXPECT_EQ(last->args[1].AsInt(), 101);
  // The drain stored each 7005's MD5 under its "uri", as the scripts do: nothing is left to fetch.
  EXPECT_FALSE(m.CheckNeedUpdate(101, list, true));
  EXPECT_FALSE(m.IsDownLoading(101));
  EXPECT_FALSE(m.CheckResNeedUpdate("/upload/books/101/page1.txt", content::Md5Hasher::Of(ReadText(kBooks / "upload/books/101/page1.txt"))));
  EXPECT_TRUE(m.CheckResNeedUpdate("/upload/books/101/page1.txt", "other"));
  EXPECT_TRUE(m.CheckResNeedUpdate("/upload/books/102/page1.txt", ""));
}

TEST_F(Books, PreparingChecksDiskAndStoredMd5s) {
  const std::vector<BookFile> files = {{"/b/1/a.png", Pattern(3000, 1), 2}, {"/b/1/b.png", Pattern(4000, 2), 1},
                                       {"/b/1/c.png", Pattern(5000, 3), 3}};
  const std::string list = PublishBook(files);
  auto& m = Start(served());
  // a: present and current; b: present, stored MD5 stale; c: missing.
  WriteFile(Local("/b/1/a.png"), "whatever");
  content::env::SetString("/b/1/a.png", content::Md5Hasher::Of(files[0].bytes));
  WriteFile(Local("/b/1/b.png"), files[1].bytes);
  content::env::SetString("/b/1/b.png", "old");
  EXPECT_TRUE(m.CheckNeedUpdate(1, list, false));
  EXPECT_FALSE(m.IsDownLoading(1)) << "without addtodown nothing is prepared";
  EXPECT_TRUE(m.CheckNeedUpdate(1, list, true));
  auto item = m.ItemSnapshot(1);
  ASSERT_TRUE(item);
  ASSERT_EQ(item->filesItem.size(), 2u);
  EXPECT_EQ(item->filesItem[0]->fileName, "/b/1/b.png");  // sort_id 1 before 3
  EXPECT_EQ(item->filesItem[1]->fileName, "/b/1/c.png");
  EXPECT_EQ(item->downLoadSize, 9000);
  // Prepared already: nothing changes, and it stays prepared until it is started or stopped.
  EXPECT_TRUE(m.CheckNeedUpdate(1, PublishBook({{"/b/1/z.png", "z"}}), true));
  EXPECT_EQ(m.ItemSnapshot(1)->filesItem.size(), 2u);
}

TEST_F(Books, ZipListsKeepTheirOrderAndAreCheckedForSizeOnly) {
  const std::vector<BookFile> files = {{"/z/one.bin", Pattern(2000, 4), 9}, {"/z/two.bin", Pattern(3000, 5), 1}};
  const std::string list = PublishBook(files);
  auto& m = Start(served());
  testsupport::LogCapture log;
  ASSERT_TRUE(m.AddZipUpdate(5, list));
  EXPECT_EQ(log.Count("需要更新                  /z/one.bin"), 1);
  // The right size with other bytes passes: a zip list carries no MD5.
  WriteFile(served() / "z/two.bin", Pattern(3000, 6));
  m.StartDownLoad(5);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  EXPECT_EQ(Announced(), (std::vector<std::string>{"/z/one.bin", "/z/two.bin"}));
  for (auto& e : events_) {
    if (e.eventType == 7005) {
      EXPECT_EQ(e.args[1].AsText(), "");
    }
  }
  EXPECT_EQ(ReadText(Local("/z/two.bin")), Pattern(3000, 6));
  EXPECT_FALSE(m.AddZipUpdate(6, "{}"));
}

TEST_F(Books, StartingTwiceOrUnpreparedIsDroppedQuietly) {
  const std::string list = PublishBook({{"/q/a.bin", Pattern(1000, 7)}});
  auto& m = Start(served());
  m.PauseDownLoad = true;
  m.StartDownLoad(404);  // never prepared
  ASSERT_TRUE(m.CheckNeedUpdate(2, list, true));
  m.StartDownLoad(2);
  m.StartDownLoad(2);
  // The worker may have dropped 404 already (the pause holds files, not the queue).
  const auto queued = m.QueueSnapshot();
  ASSERT_GE(queued.size(), 2u);
  EXPECT_EQ(std::vector<int32_t>(queued.end() - 2, queued.end()), (std::vector<int32_t>{2, 2}));
  m.ResumeDownload();
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  WaitFor([&] { return false; }, 0.1);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{7002, 7007, 7005, 7003, 7004}));
  EXPECT_TRUE(m.QueueSnapshot().empty());
}

TEST_F(Books, StopForgetsEverythingButTheWaitingNotices) {
  const std::string bytes = Pattern(30 << 20, 8);
  const std::string list = PublishBook({{"/s/big.bin", bytes}});
  auto& m = Start(served(), "4m");  // the big file takes seconds: it is stopped midway
  ASSERT_TRUE(m.CheckNeedUpdate(3, list, true));
  ASSERT_TRUE(m.CheckNeedUpdate(4, PublishBook({{"/s/other.bin", "x"}}), true));
  m.StartDownLoad(3);
  // Wait for progress without draining it.
  for (int i = 0; i < 2000 && m.GetQueueCnt() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const int waiting = m.GetQueueCnt();
  ASSERT_GE(waiting, 3);
  m.PauseDownLoad = true;
  m.SetCurRetryCount(2);
  m.StopDownLoad();
  EXPECT_FALSE(m.isDownLoadInit());
  EXPECT_TRUE(m.ItemsSnapshot().empty());
  EXPECT_TRUE(m.QueueSnapshot().empty());
  EXPECT_FALSE(m.PauseDownLoad.load());
  EXPECT_EQ(m.CurRetryCount(), 0);
  EXPECT_GE(m.GetQueueCnt(), waiting);
  EXPECT_EQ(m.GetCurQueue().eventType, 7002);
  // A stopped file never stands under the book's path; Init starts a fresh worker.
  EXPECT_FALSE(fs::exists(Local("/s/big.bin")));
  m.Init();
  EXPECT_TRUE(m.isDownLoadInit());
  ASSERT_TRUE(m.CheckNeedUpdate(4, PublishBook({{"/s/other.bin", "x"}}), true));
  m.StartDownLoad(4);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7003) == 1; }));
  EXPECT_EQ(ReadText(Local("/s/other.bin")), "x");
  EXPECT_THROW(
      {
        while (m.GetQueueCnt() > 0) m.GetCurQueue();
        m.GetCurQueue();
      },
      std::out_of_range);
}

// A "uri" that is not a clean path below the save folder is never written: its file fails.
TEST_F(Books, UnsafeUrisAreRefusedAndNothingIsWritten) {
  auto& m = Start(served());
  m.MaxRetryCount = 0;
  WriteFile(data_.path() / "victim.txt", "keep");
  const char* uris[] = {"relative/a.bin", "/a/../../../victim.txt", "/a\\b.bin", "/C:/a.bin", "/a//b.bin", "/./a.bin"};
  int id = 10;
  for (const char* uri : uris) {
    SCOPED_TRACE(uri);
    testsupport::LogCapture log;
    events_.clear();
    const std::string list = "{\"e\":{\"uri\":\"" + eng::ReplaceAll(uri, "\\", "\\\\") + "\",\"size\":4}}";
    ASSERT_TRUE(m.CheckNeedUpdate(id, list, true));
    m.StartDownLoad(id);
    ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 1; }));
    EXPECT_TRUE(log.Contains("book file refused"));
    EXPECT_EQ(CountOf(7005), 0);
    m.StopDownLoad();
    m.Init();
    ++id;
  }
  // A NUL inside the "uri".
  events_.clear();
  ASSERT_TRUE(m.CheckNeedUpdate(id, std::string("{\"e\":{\"uri\":\"/a\\u0000.bin\",\"size\":4}}"), true));
  m.StartDownLoad(id);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 1; }));
  EXPECT_EQ(ReadText(data_.path() / "victim.txt"), "keep");
  size_t written = 0;
  for (auto& e : fs::recursive_directory_iterator(data_.path()))
    if (e.is_regular_file() && e.path().filename() != "victim.txt" && e.path().extension() != ".sqlite" &&
        e.path().string().find("PlayerPrefs") == std::string::npos)
      ++written;
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(m.CheckResNeedUpdate("/a/../../../victim.txt", ""));
}

TEST_F(Books, AWrongMd5IsAFailedAttempt) {
  const std::string good = Pattern(20000, 9);
  std::string bad = good;
  bad[100] ^= 1;
  const std::string list = PublishBook({{"/m/p.bin", good}});
  WriteFile(served() / "m/p.bin", bad);
  auto& m = Start(served());
  testsupport::LogCapture log;
  ASSERT_TRUE(m.CheckNeedUpdate(1, list, true));
  m.StartDownLoad(1);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7006) >= 1; }));
  EXPECT_EQ(CountOf(7005), 0);
  EXPECT_FALSE(fs::exists(Local("/m/p.bin")));
  EXPECT_TRUE(log.Contains(":::下载出错了：资源MD5不一致 /m/p.bin"));
  WriteFile(served() / "m/p.bin", good);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  EXPECT_EQ(ReadText(Local("/m/p.bin")), good);
}

// Answers only a hand-made peer gives: 416 (no range is ever asked, so it is an error) and an error
// answer whose body is as long as the file.
TEST_F(Books, A416OrAnErrorBodyIsAFailureAndNeverReachesTheFile) {
  const std::string bytes = Pattern(5000, 10);
  const std::string list = ResourceList({{"/o/p.bin", bytes}});
  struct Case {
    const char* what;
    std::string answer;
  };
  const Case cases[] = {
      {"416", "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */5000\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
      {"error body", "HTTP/1.1 503 Busy\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" + std::string(5000, 'E')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CannedServer peer([&](const std::string&, const CannedServer::Send& send) { send(c.answer); });
    std::string url = peer.url();
    url.pop_back();
    auto& m = StartBooks(url);
    m.MaxRetryCount = 0;
    testsupport::LogCapture log;
    events_.clear();
    ASSERT_TRUE(m.CheckNeedUpdate(1, list, true));
    m.StartDownLoad(1);
    ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 1; }));
    EXPECT_EQ(CountOf(7005), 0);
    EXPECT_FALSE(log.Contains("已经下载成功的跳过"));
    EXPECT_FALSE(fs::exists(Local("/o/p.bin")));
    EXPECT_FALSE(fs::exists(Local("/o/p.bin.download")));
    books_->Abort();
  }
}

// A book whose id is also a module id: finishing the book leaves the module's list alone.
TEST_F(Books, ABookSharingAModuleIdLeavesTheModuleToDownload) {
  Publish({{1, {{"ui.brelpak", "ui"}}}});
  ASSERT_TRUE(content::LoadConfigFiles::Init());
  ASSERT_TRUE(content::LoadConfigFiles::CheckNeedUpdate(1));
  const std::string list = PublishBook({{"/k/a.bin", "a"}});
  auto& m = Start(served());
  ASSERT_TRUE(m.CheckNeedUpdate(1, list, true));
  m.StartDownLoad(1);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  EXPECT_TRUE(content::LoadConfigFiles::CheckNeedUpdate(1));
  // A module through the book downloader does leave it (fetched from the hot-update address).
  app::GameConfig::webAddress = nginx_->url();
  events_.clear();
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  EXPECT_FALSE(content::LoadConfigFiles::CheckNeedUpdate(1));
  EXPECT_EQ(ReadText(saveDir() / "ui.brelpak"), "ui");  // where the resource downloader puts it
}

// Lists it cannot read answer false; entries it cannot use are left out with a log line; values
// that do not parse count as 0.
TEST_F(Books, BadResourceLists) {
  auto& m = Start(served());
  struct Case {
    const char* what;
    std::string json;
    bool answer;
    const char* logged;
  };
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const Case cases[] = {
      {"not JSON", "{\"e\":", false, "the resource list is refused: JSON does not parse"},
      {"not an object", "[{\"uri\":\"/x\"}]", false, "not a JSON object"},
      {"deeply nested", deep, false, "not a JSON object"},
      {"empty", "{}", false, nullptr},
      {"entry not an object", "{\"a\":5}", false, "is not an object; left out"},
      {"no uri", "{\"a\":{\"md5\":\"x\"}}", false, "has no text \"uri\"; left out"},
      {"uri not text", "{\"a\":{\"uri\":7}}", false, "has no text \"uri\"; left out"},
      {"size of the wrong kind", "{\"a\":{\"uri\":\"/w/a\",\"size\":[1],\"sort_id\":{}}}", true, "is neither text nor a number"},
  };
  int id = 50;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture log;
    EXPECT_EQ(m.CheckNeedUpdate(id, c.json, true), c.answer);
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged));
    }
    ++id;
  }
  // Sizes and sort ids as text, numbers, fractions, negatives and garbage.
  ASSERT_TRUE(m.CheckNeedUpdate(90, R"({"a":{"uri":"/v/a","size":" 12 ","sort_id":"-3"},)"
                                    R"("b":{"uri":"/v/b","size":1.5,"sort_id":2.0},)"
                                    R"("c":{"uri":"/v/c","size":"x1","sort_id":99999999999},)"
                                    R"("d":{"uri":"/v/d","size":-4,"sort_id":"7"}})",
                                true));
  auto item = m.ItemSnapshot(90);
  ASSERT_TRUE(item);
  std::vector<std::pair<std::string, int64_t>> got;
  for (auto& f : item->filesItem) got.emplace_back(f->fileName, f->fileSize);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int64_t>>{{"/v/a", 12}, {"/v/c", 0}, {"/v/b", 0}, {"/v/d", 0}}));
}

}  // namespace
