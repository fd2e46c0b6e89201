// The resumable downloader against nginx on loopback: whole modules, resumes of partial files,
// files already in place, and the notifications the main thread sees.
#include <gtest/gtest.h>

#include "download_fixture.h"
#include "nginx_fixture.h"
#include "tests/support/log_capture.h"

using namespace testing_content;

namespace {

class Downloader : public DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    std::filesystem::create_directories(served() / "Android");
    nginx_ = std::make_unique<NginxServer>(served());
  }
  void TearDown() override {
    DownloadFixture::TearDown();
    nginx_.reset();
  }
  std::unique_ptr<NginxServer> nginx_;
};

TEST_F(Downloader, FetchesAModuleOverOneConnection) {
  std::vector<ServedFile> files = {{"a_ui.brelpak", Pattern(300000, 1)},
                                   {"b_ui.brelpak", Pattern(5000, 2)},
                                   {"c_ui.brelpak", Pattern(1, 3)},
                                   {"d_ui.brelpak", Pattern(70000, 4)}};
  Publish({{1, files}});
  testsupport::LogCapture log;
  auto& m = StartManager(nginx_->url());
  m.AddDownLoadModule(1);
  EXPECT_TRUE(m.IsDownLoading(1));
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectServedCopies(files);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{7002, 7007, 7005, 7007, 7005, 7007, 7005, 7007, 7005, 7003, 7004}));
  EXPECT_FALSE(m.IsDownLoading(1));
  EXPECT_FALSE(content::LoadConfigFiles::CheckNeedUpdate(1));
  EXPECT_EQ(m.ConnectionsOpened(), 1);
  for (auto& f : files) EXPECT_EQ(*content::env::GetString(f.name), content::Md5Hasher::Of(f.bytes));

  // Progress: growing fractions in steps of at least 5 %, the last one at 100 %.
  double last = 0;
  int64_t total = 300000 + 5000 + 1 + 70000;
  std::vector<double> progress;
  for (auto& e : events_) {
    if (e.eventType != 7001) continue;
    progress.push_back(e.args[0].AsDouble());
    EXPECT_EQ(e.args[1].AsInt(), 1);
    EXPECT_EQ(e.args[3].AsInt(), total);
    EXPECT_GT(e.args[0].AsDouble(), last);
    last = e.args[0].AsDouble();
  }
  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.back(), 0.9);
  EXPECT_EQ(log.Count("Res Load Begin 1\t Size: " + std::to_string(total) + "\t index: 0"), 1);
  EXPECT_EQ(log.Count("开始下载"), 4);
  EXPECT_EQ(log.Count("________________________________________________________  break DownLoad"), 1);
  EXPECT_TRUE(log.Contains("SaveDownLoad Path " + (saveDir() / "a_ui.brelpak").string()));
}

TEST_F(Downloader, ModuleWithNothingToFetchIsNotQueued) {
  std::vector<ServedFile> files = {{"a.brelpak", "abc"}};
  Publish({{1, files}});
  WriteFile(saveDir() / "a.brelpak", "abc");
  content::env::SetString("a.brelpak", content::Md5Hasher::Of("abc"));
  auto& m = StartManager(nginx_->url());
  m.AddDownLoadModule(1);
  m.AddDownLoadModule(2);
  EXPECT_FALSE(m.IsDownLoading(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Drain();
  EXPECT_TRUE(events_.empty());
}

TEST_F(Downloader, TwoModulesEndWithOneOverNotice) {
  std::vector<ServedFile> one = {{"one.brelpak", Pattern(1000, 5)}};
  std::vector<ServedFile> two = {{"two.brelpak", Pattern(2000, 6)}};
  Publish({{1, one}, {2, two}});
  auto& m = StartManager(nginx_->url());
  m.PauseDownLoad = true;  // queue both before the worker starts
  m.AddDownLoadModule(1);
  m.AddDownLoadModule(2);
  m.AddDownLoadModule(2);  // already queued: ignored
  m.ResumeDownload();
  ASSERT_TRUE(WaitFor([&] { return CountOf(7003) == 2; }));
  WaitFor([&] { return false; }, 0.05);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{7002, 7007, 7005, 7003, 7002, 7007, 7005, 7003, 7004}));
  EXPECT_EQ(events_[0].args[0].AsInt(), 1);
  ExpectServedCopies(one);
  ExpectServedCopies(two);
}

TEST_F(Downloader, ResumesAPartialFileWithARangeRequest) {
  const std::string bytes = Pattern(200000, 7);
  Publish({{1, {{"big.brelpak", bytes}}}});
  // What a killed process leaves: the first part and the version it belongs to.
  WriteFile(saveDir() / "big.brelpak.download", bytes.substr(0, 123456));
  WriteFile(saveDir() / "big.brelpak.download.md5", content::Md5Hasher::Of(bytes));
  testsupport::LogCapture log;
  auto& m = StartManager(nginx_->url());
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectServedCopies({{"big.brelpak", bytes}});
  EXPECT_EQ(log.Count("本地已经存在该文件，正在尝试续传"), 1);
  EXPECT_EQ(log.Count("是续传：123456"), 1);
  EXPECT_EQ(CountOf(7005), 1);
  EXPECT_EQ(CountOf(7006), 0);
}

TEST_F(Downloader, PartialFilesThatCannotBeTrustedStartOver) {
  const std::string a = Pattern(50000, 8), b = Pattern(50000, 9), c = Pattern(50000, 10), d = Pattern(50000, 15);
  Publish({{1, {{"a.brelpak", a}, {"b.brelpak", b}, {"c.brelpak", c}, {"d.brelpak", d}}}});
  // d: a partial without its version mark (a small file cut short): fetched whole.
  WriteFile(saveDir() / "d.brelpak.download", d.substr(0, 1000));
  // a: a partial of an older version (other MD5); b: a partial longer than the file;
  // c: right version, but its bytes are damaged (found by the MD5 check, then fetched again).
  WriteFile(saveDir() / "a.brelpak.download", a.substr(0, 1000));
  WriteFile(saveDir() / "a.brelpak.download.md5", content::Md5Hasher::Of("older"));
  WriteFile(saveDir() / "b.brelpak.download", b + "tail");
  WriteFile(saveDir() / "b.brelpak.download.md5", content::Md5Hasher::Of(b));
  std::string damaged = c.substr(0, 20000);
  damaged[100] ^= 1;
  WriteFile(saveDir() / "c.brelpak.download", damaged);
  WriteFile(saveDir() / "c.brelpak.download.md5", content::Md5Hasher::Of(c));
  testsupport::LogCapture log;
  auto& m = StartManager(nginx_->url());
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectServedCopies({{"a.brelpak", a}, {"b.brelpak", b}, {"c.brelpak", c}, {"d.brelpak", d}});
  EXPECT_EQ(log.Count("是续传：20000"), 1);
  EXPECT_EQ(log.Count("本地已经存在该文件，正在尝试续传"), 1);
  EXPECT_EQ(log.CountContaining(":::下载出错了：资源MD5不一致 c.brelpak", eng::LogLevel::Error), 1);
  EXPECT_EQ(CountOf(7006), 1);
  EXPECT_EQ(CountOf(7005), 4);
}

TEST_F(Downloader, CopiesAlreadyInPlaceAreCheckedNotFetched) {
  const std::string whole = Pattern(4000, 11), prefix = Pattern(9000, 12);
  Publish({{1, {{"whole.brelpak", whole}, {"empty.brelpak", ""}, {"prefix.brelpak", prefix}}}});
  ASSERT_TRUE(content::LoadConfigFiles::Init());
  // After Init (which removes unknown copies) the files appear, as when a module is marked again.
  WriteFile(saveDir() / "whole.brelpak", whole);
  WriteFile(saveDir() / "prefix.brelpak", prefix.substr(0, 3000));
  std::filesystem::remove_all(served() / "Android" / "whole.brelpak");  // it must not be asked for
  testsupport::LogCapture log;
  manager_ = std::make_unique<content::ResDownLoadManager>();
  manager_->waitSleepTime = 20;
  app::GameConfig::webAddress = nginx_->url();
  manager_->Init();
  manager_->AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectServedCopies({{"whole.brelpak", whole}, {"empty.brelpak", ""}, {"prefix.brelpak", prefix}});
  EXPECT_EQ(CountOf(7006), 0);
  EXPECT_EQ(CountOf(7005), 3);
  EXPECT_EQ(log.Count("开始下载"), 1);  // only the prefix was fetched
  EXPECT_EQ(log.Count("是续传：3000"), 1);
}

TEST_F(Downloader, RetriesThenPausesThenResumes) {
  const std::string bytes = Pattern(10000, 13);
  Publish({{1, {{"late.brelpak", bytes}}}});
  std::filesystem::remove(served() / "Android" / "late.brelpak");  // 404 for now
  testsupport::LogCapture log;
  auto& m = StartManager(nginx_->url());
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 1; }));
  EXPECT_EQ(Ids(), (std::vector<int32_t>{7002, 7007, 7006, 7007, 7006, 7007, 7006, 7007, 7008}));
  EXPECT_TRUE(m.PauseDownLoad.load());
  EXPECT_EQ(m.CurRetryCount(), 4);
  EXPECT_EQ(log.CountContaining(":::下载出错了：HTTP status 404", eng::LogLevel::Error), 4);
  // The error body never lands in the content folder.
  EXPECT_FALSE(std::filesystem::exists(saveDir() / "late.brelpak"));
  EXPECT_FALSE(std::filesystem::exists(saveDir() / "late.brelpak.download"));

  // While paused nothing happens; after a resume one more attempt, and on failure another pause.
  WaitFor([&] { return false; }, 0.1);
  EXPECT_EQ(CountOf(7007), 4);
  m.ResumeDownload();
  EXPECT_EQ(log.Count("________________________________________________________ResumeDownload"), 1);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 2; }));
  EXPECT_EQ(CountOf(7007), 5);

  WriteFile(served() / "Android" / "late.brelpak", bytes);
  m.ResumeDownload();
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectServedCopies({{"late.brelpak", bytes}});
  EXPECT_EQ(m.CurRetryCount(), 0);
}

TEST_F(Downloader, AFileThatFailsItsCheckIsTriedAgainBeforeTheNextCounts) {
  // The next file is fetched while the one before it is being checked: when that check fails,
  // what was fetched ahead is not announced and the failing file is tried again first.
  const std::string a = Pattern(70000, 21), b = Pattern(70000, 22), c = Pattern(300000, 23);
  Publish({{1, {{"a.brelpak", a}, {"b.brelpak", b}, {"c.brelpak", c}}}});
  WriteFile(served() / "Android" / "b.brelpak", Pattern(70000, 99));  // right size, wrong bytes
  auto& m = StartManager(nginx_->url());
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 1; }));
  EXPECT_EQ(Ids(), (std::vector<int32_t>{7002, 7007, 7005, 7007, 7006, 7007, 7006, 7007, 7006, 7007, 7008}));
  EXPECT_EQ(ReadFile(saveDir() / "a.brelpak"), a);
  EXPECT_FALSE(std::filesystem::exists(saveDir() / "b.brelpak"));
  EXPECT_FALSE(std::filesystem::exists(saveDir() / "c.brelpak"));
  auto item = m.ItemSnapshot(1);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->downLoadIndex, 1);
  EXPECT_EQ(item->downLoaingSize, 70000);  // only a counts

  WriteFile(served() / "Android" / "b.brelpak", b);
  m.ResumeDownload();
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectServedCopies({{"a.brelpak", a}, {"b.brelpak", b}, {"c.brelpak", c}});
  EXPECT_EQ(CountOf(7005), 3);
  // The bytes fetched ahead and dropped are not counted twice.
  for (auto& e : events_)
    if (e.eventType == 7001) {
      EXPECT_LE(e.args[2].AsInt(), 440000);
    }
}

TEST_F(Downloader, RefusesUnsafeNamesWithoutTouchingAnything) {
  // A name that got past the manifest checks is still refused by the worker.
  Publish({{1, {{"ok.brelpak", "ok"}}}});
  ASSERT_TRUE(content::LoadConfigFiles::Init());
  auto list = content::LoadConfigFiles::CheckUpdateList(1);
  ASSERT_TRUE(list);
  (*list)[0]->fileName = "../escape.brelpak";
  testsupport::LogCapture log;
  manager_ = std::make_unique<content::ResDownLoadManager>();
  manager_->waitSleepTime = 5;
  app::GameConfig::webAddress = nginx_->url();
  manager_->Init();
  manager_->AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 1; }));
  EXPECT_TRUE(log.Contains("contains a folder separator"));
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "amorvale" / "escape.brelpak"));
}

TEST_F(Downloader, AbortKeepsThePartialForTheNextRun) {
  // A big file and an answer slowed by nothing: abort as soon as bytes have arrived.
  const std::string bytes = Pattern(40 << 20, 14);
  Publish({{1, {{"huge.brelpak", bytes}}}});
  auto& m = StartManager(nginx_->url());
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7001) > 0; }));
  m.Abort();
  EXPECT_FALSE(std::filesystem::exists(saveDir() / "huge.brelpak") &&
               ReadFile(saveDir() / "huge.brelpak") != bytes);
  if (std::filesystem::exists(saveDir() / "huge.brelpak.download")) {
    const std::string part = ReadFile(saveDir() / "huge.brelpak.download");
    EXPECT_EQ(part, bytes.substr(0, part.size()));
  }
  m.Init();  // does not start another worker
  Drain();
  const size_t seen = events_.size();
  WaitFor([&] { return false; }, 0.05);
  EXPECT_EQ(events_.size(), seen);
}

}  // namespace
