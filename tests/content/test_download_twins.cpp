// The two downloaders on the one worker, side by side against the dev server: what they share
// (the order of the notifications, retries and the pause, one over-notice for several downloads,
// one failed attempt per bad answer of each fault kind) run as one test against both, and the
// table of their differences (progress value, where a file goes, partial files, files already in
// place, the stop rule) as one table with a row per downloader.
#include <gtest/gtest.h>

#include "devserver_downloads.h"

using namespace testing_content;

namespace {

namespace fs = std::filesystem;

// One downloader as the tests drive it. Downloads are numbered; each is a list of bare names.
struct Twin {
  const char* name;
  // Where the served copy of file `name` of download `id` lives on the server, with "/" first.
  std::string (*servedPath)(int id, const std::string& name);
  // Where its local copy goes, below the save folder DataPath + OsDir.
  std::string (*localPath)(int id, const std::string& name);
  // Starts the downloader on `baseUrl` with the downloads published (the server's files are
  // written by the test).
  content::DownloadWorker& (*start)(DownloadFixture& f, const std::string& baseUrl,
                                    const std::map<int, std::vector<ServedFile>>& downloads);
  // Prepares and queues download `id`.
  void (*queue)(DownloadFixture& f, int id);
  // What differs (the table of differences).
  double fullProgress;       // the value of the last 7001 of a whole download
  bool resumes;              // a version-marked partial file is continued with a range request
  bool checksCopyInPlace;    // a whole copy in place counts without a request
  bool initAfterAbortRuns;   // Init after Abort starts a fresh worker
};

// Resource lists of the book downloads, by id (the book twin keeps them between start and queue).
std::map<int, std::string>& BookLists() {
  static std::map<int, std::string> lists;
  return lists;
}

const Twin kTwins[] = {
    {"ResDownLoadManager",
     [](int, const std::string& name) { return "/Android/" + name; },
     [](int, const std::string& name) { return name; },
     [](DownloadFixture& f, const std::string& baseUrl, const std::map<int, std::vector<ServedFile>>& downloads)
         -> content::DownloadWorker& {
       std::string files, gamelist = "{\"gameitem\":[";
       for (auto& [id, list] : downloads) {
         gamelist += std::string(gamelist.back() == '[' ? "" : ",") + "{\"id\":" + std::to_string(id) + ",\"file\":[";
         for (size_t i = 0; i < list.size(); ++i) {
           files += "/Android/" + list[i].name + "|" + content::Md5Hasher::Of(list[i].bytes) + "|" +
                    std::to_string(list[i].bytes.size()) + "\n";
           gamelist += std::string(i ? "," : "") + "{\"name\":\"" + list[i].name + "\",\"lua\":0}";
         }
         gamelist += "]}";
       }
       content::env::SetString("files.txt", files);
       content::env::SetString("gamelist.json", gamelist + "]}");
       return f.StartManager(baseUrl + "/");
     },
     [](DownloadFixture& f, int id) { f.manager_->AddDownLoadModule(id); },
     0.9, true, true, false},
    {"BookResDownLoadManager",
     [](int id, const std::string& name) { return "/books/" + std::to_string(id) + "/" + name; },
     [](int id, const std::string& name) { return "books/" + std::to_string(id) + "/" + name; },
     [](DownloadFixture& f, const std::string& baseUrl, const std::map<int, std::vector<ServedFile>>& downloads)
         -> content::DownloadWorker& {
       BookLists().clear();
       for (auto& [id, list] : downloads) {
         std::vector<BookFile> book;
         for (size_t i = 0; i < list.size(); ++i)
           book.push_back({"/books/" + std::to_string(id) + "/" + list[i].name, list[i].bytes, static_cast<int>(i)});
         BookLists()[id] = ResourceList(book);
       }
       return f.StartBooks(baseUrl);
     },
     [](DownloadFixture& f, int id) {
       ASSERT_TRUE(f.books_->CheckNeedUpdate(id, BookLists()[id], true));
       f.books_->StartDownLoad(id);
     },
     1.0, false, false, true},
};

class Twins : public DevServerDownloads, public ::testing::WithParamInterface<size_t> {
 protected:
  const Twin& twin() const { return kTwins[GetParam()]; }
  // Serves the downloads and starts the downloader.
  content::DownloadWorker& Start(const std::map<int, std::vector<ServedFile>>& downloads) {
    for (auto& [id, list] : downloads)
      for (auto& f : list) WriteFile(served() / twin().servedPath(id, f.name).substr(1), f.bytes);
    auto& w = twin().start(*this, server_.baseUrl(), downloads);
    w.SetTimeouts({1000, 400, 400, 0});
    return w;
  }
  fs::path Local(int id, const std::string& name) const { return saveDir() / twin().localPath(id, name); }
  // The name a 7005 carries: the file name, or the book file's "uri".
  std::string Announced(int id, const std::string& name) const {
    return std::string(twin().name) == "ResDownLoadManager" ? name : twin().servedPath(id, name);
  }
  void ExpectLocalCopies(int id, const std::vector<ServedFile>& files) {
    for (auto& f : files) {
      EXPECT_TRUE(ReadFile(Local(id, f.name)) == f.bytes) << f.name;
      EXPECT_FALSE(fs::exists(Local(id, f.name + ".download"))) << f.name;
    }
  }
};

TEST_P(Twins, NotificationsOfOneDownloadInFileOrder) {
  const std::vector<ServedFile> files = {{"a.bin", Pattern(300000, 1)}, {"b.bin", Pattern(5000, 2)}, {"c.bin", Pattern(70000, 3)}};
  auto& w = Start({{7, files}});
  twin().queue(*this, 7);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  EXPECT_EQ(Ids(), (std::vector<int32_t>{7002, 7007, 7005, 7007, 7005, 7007, 7005, 7003, 7004}));
  ExpectLocalCopies(7, files);
  EXPECT_EQ(w.ConnectionsOpened(), 1);
  std::vector<std::string> announced;
  double last = 0;
  for (auto& e : events_) {
    if (e.eventType == 7002 || e.eventType == 7003) {
      EXPECT_EQ(e.args[0].AsInt(), 7);
    }
    if (e.eventType == 7005) {
      announced.push_back(e.args[0].AsText());
      EXPECT_EQ(*content::env::GetString(e.args[0].AsText()), e.args[1].AsText());
    }
    if (e.eventType == 7001) {
      EXPECT_GT(e.args[0].AsDouble(), last);
      last = e.args[0].AsDouble();
      EXPECT_EQ(e.args[1].AsInt(), 7);
      EXPECT_EQ(e.args[3].AsInt(), 375000);
    }
  }
  EXPECT_EQ(announced, (std::vector<std::string>{Announced(7, "a.bin"), Announced(7, "b.bin"), Announced(7, "c.bin")}));
  EXPECT_DOUBLE_EQ(last, twin().fullProgress);
  EXPECT_FALSE(w.IsDownLoading(7));
}

TEST_P(Twins, RetriesThenPausesThenResumes) {
  const std::vector<ServedFile> files = {{"late.bin", Pattern(10000, 4)}};
  auto& w = Start({{3, files}});
  const std::string path = twin().servedPath(3, "late.bin");
  server_.SetFault(path, {.status = 404});
  twin().queue(*this, 3);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 1; }));
  EXPECT_EQ(Ids(), (std::vector<int32_t>{7002, 7007, 7006, 7007, 7006, 7007, 7006, 7007, 7008}));
  EXPECT_TRUE(w.PauseDownLoad.load());
  EXPECT_EQ(w.CurRetryCount(), 4);
  EXPECT_FALSE(fs::exists(Local(3, "late.bin")));
  // Each resume gives one more attempt before the next pause.
  w.ResumeDownload();
  ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 2; }));
  EXPECT_EQ(CountOf(7007), 5);
  server_.ClearFaults();
  w.ResumeDownload();
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectLocalCopies(3, files);
  EXPECT_EQ(w.CurRetryCount(), 0);
}

TEST_P(Twins, TwoDownloadsEndWithOneOverNotice) {
  const std::vector<ServedFile> one = {{"one.bin", Pattern(1000, 5)}}, two = {{"two.bin", Pattern(2000, 6)}};
  auto& w = Start({{1, one}, {2, two}});
  w.PauseDownLoad = true;  // queue both before the worker starts the first
  twin().queue(*this, 1);
  twin().queue(*this, 2);
  w.ResumeDownload();
  ASSERT_TRUE(WaitFor([&] { return CountOf(7003) == 2; }));
  WaitFor([&] { return false; }, 0.05);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{7002, 7007, 7005, 7003, 7002, 7007, 7005, 7003, 7004}));
  ExpectLocalCopies(1, one);
  ExpectLocalCopies(2, two);
}

// Each bad answer costs exactly one attempt (no retries are left, so the worker pauses at once),
// leaves nothing under the file's name, and the next attempt gets the whole file.
TEST_P(Twins, EachFaultCostsOneAttemptAndLeavesNothing) {
  struct Case {
    const char* what;
    devserver::Fault fault;
    bool corrupt;  // the served bytes are wrong (one byte flipped) instead
  };
  const Case cases[] = {
      {"cut mid-file", {.cutAfter = 100000}, false},
      {"stall", {.stall = true}, false},
      {"server error", {.status = 500}, false},
      {"announces more", {.lengthDelta = 5000}, false},
      {"announces less", {.lengthDelta = -5000}, false},
      {"corrupt byte", {}, true},
  };
  // Content file names are unique across the manifest: each download has its own.
  std::map<int, std::vector<ServedFile>> downloads;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i + 1);
    downloads[static_cast<int>(i) + 1] = {{"f" + n + ".bin", Pattern(300000, static_cast<uint32_t>(10 + i))},
                                          {"g" + n + ".bin", Pattern(20000, static_cast<uint32_t>(30 + i))}};
  }
  auto& w = Start(downloads);
  w.MaxRetryCount = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const int id = static_cast<int>(i) + 1;
    const auto& files = downloads[id];
    const std::string fName = files[0].name;
    const std::string path = twin().servedPath(id, fName);
    std::string wrong = files[0].bytes;
    wrong[150000] ^= 0x40;
    if (c.corrupt) WriteFile(served() / path.substr(1), wrong);
    else server_.SetFault(path, c.fault);
    events_.clear();
    twin().queue(*this, id);
    ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 1; }));
    EXPECT_FALSE(fs::exists(Local(id, fName)));
    EXPECT_EQ(CountOf(7005), 0);
    server_.ClearFaults();
    WriteFile(served() / path.substr(1), files[0].bytes);
    w.ResumeDownload();
    ASSERT_TRUE(WaitFor([&] { return CountOf(7003) == 1 || CountOf(7008) > 1; }));
    ASSERT_EQ(CountOf(7008), 1) << "the attempt after the bad answer failed too";
    ExpectLocalCopies(id, files);
  }
}

// The differences, one row per downloader.

TEST_P(Twins, APartialFileIsResumedOrFetchedWhole) {
  const std::string bytes = Pattern(400000, 40);
  Start({{1, {{"p.bin", bytes}}}});
  // What an earlier process left: the first 300000 bytes, marked with the version they belong to.
  WriteFile(Local(1, "p.bin.download"), bytes.substr(0, 300000));
  WriteFile(Local(1, "p.bin.download.md5"), content::Md5Hasher::Of(bytes));
  server_.ClearRequests();
  twin().queue(*this, 1);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectLocalCopies(1, {{"p.bin", bytes}});
  bool ranged = false;
  for (auto& r : server_.requests())
    for (auto& [k, v] : r.headers) ranged = ranged || (k == "Range" && v == "bytes=300000-");
  EXPECT_EQ(ranged, twin().resumes);
  EXPECT_FALSE(fs::exists(Local(1, "p.bin.download.md5")));
}

TEST_P(Twins, AWholeCopyInPlaceIsCheckedOrFetchedAgain) {
  const std::string bytes = Pattern(5000, 41);
  auto& w = Start({{1, {{"w.bin", bytes}}}});
  // The copy appears once the download is prepared (as when a module is marked again), before
  // the worker reaches the file.
  w.PauseDownLoad = true;
  twin().queue(*this, 1);
  WriteFile(Local(1, "w.bin"), bytes);
  w.ResumeDownload();
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  const size_t asked = server_.requestCount(twin().servedPath(1, "w.bin"));
  EXPECT_EQ(asked, twin().checksCopyInPlace ? 0u : 1u);
  EXPECT_EQ(CountOf(7005), 1);
  ExpectLocalCopies(1, {{"w.bin", bytes}});
}

TEST_P(Twins, InitAfterAbortStartsAWorkerOrNot) {
  const std::string bytes = Pattern(3000, 42);
  auto& w = Start({{1, {{"x.bin", bytes}}}});
  w.Abort();
  EXPECT_EQ(w.isDownLoadInit(), !twin().initAfterAbortRuns);
  if (twin().initAfterAbortRuns) books_->Init();
  else manager_->Init();
  twin().queue(*this, 1);
  const bool done = WaitFor([&] { return Over(); }, twin().initAfterAbortRuns ? 20 : 0.2);
  EXPECT_EQ(done, twin().initAfterAbortRuns);
  EXPECT_EQ(fs::exists(Local(1, "x.bin")), twin().initAfterAbortRuns);
}

INSTANTIATE_TEST_SUITE_P(BothDownloaders, Twins, ::testing::Range<size_t>(0, std::size(kTwins)),
                         [](const ::testing::TestParamInfo<size_t>& p) { return std::string(kTwins[p.param].name); });

}  // namespace
