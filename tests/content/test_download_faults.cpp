// The downloader through faults: the dev server's (cuts, error statuses, stalls, wrong lengths,
// Range ignored), a wrong body, and answers only a hand-made peer gives (a partial answer from the
// wrong offset, 416, a body that stops). Every file must end byte-identical.
#include <gtest/gtest.h>

#include "canned_server.h"
#include "devserver_downloads.h"
#include "tests/support/log_capture.h"

using namespace testing_content;

namespace {

constexpr content::DownloadTimeouts kShort{1000, 400, 400};

class Faults : public DevServerDownloads {
 protected:
  content::ResDownLoadManager& Start() {
    auto& m = StartManager(server_.baseUrl() + "/");
    m.SetTimeouts(kShort);
    return m;
  }
  devserver::Fault FaultOf(std::function<void(devserver::Fault&)> f) {
    devserver::Fault fault;
    f(fault);
    return fault;
  }
};

// One fault on the file: the first attempt fails (7006), the fault is lifted, the file arrives.
struct FaultCase {
  const char* what;
  std::function<void(devserver::Fault&)> fault;
  const char* logged;  // a part of the error line
};

const std::vector<FaultCase>& FaultCases() {
  static const std::vector<FaultCase> cases = {
      {"cut mid-file", [](devserver::Fault& f) { f.cutAfter = 100000; }, ":::下载出错了："},
      {"server error", [](devserver::Fault& f) { f.status = 500; }, "HTTP status 500"},
      {"stall", [](devserver::Fault& f) { f.stall = true; }, "no response within 400 ms"},
      {"announces more", [](devserver::Fault& f) { f.lengthDelta = 5000; }, ":::下载出错了："},
      {"announces less", [](devserver::Fault& f) { f.lengthDelta = -5000; }, ":::下载出错了：资源大小不一致"},
  };
  return cases;
}

TEST_F(Faults, RecoverAfterEachFault) {
  const auto& cases = FaultCases();
  int module = 1;
  std::map<int, std::vector<ServedFile>> modules;
  for (size_t i = 0; i < std::size(cases); ++i) {
    modules[module] = {{"f" + std::to_string(module) + ".brelpak", Pattern(300000, static_cast<uint32_t>(module))}};
    ++module;
  }
  Publish(modules);
  auto& m = Start();
  module = 1;
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto& file = modules[module][0];
    server_.SetFault("/Android/" + file.name, FaultOf(c.fault));
    testsupport::LogCapture log;
    events_.clear();
    m.AddDownLoadModule(module);
    ASSERT_TRUE(WaitFor([&] { return CountOf(7006) >= 1; }));
    server_.ClearFaults();
    ASSERT_TRUE(WaitFor([&] { return CountOf(7003) == 1; }));
    ExpectServedCopies({file});
    EXPECT_EQ(CountOf(7007), CountOf(7006) + 1);
    EXPECT_EQ(CountOf(7005), 1);
    EXPECT_GE(log.CountContaining(c.logged, eng::LogLevel::Error), 1);
    EXPECT_EQ(*content::env::GetString(file.name), content::Md5Hasher::Of(file.bytes));
    ++module;
  }
}

// One bad answer costs one attempt: whatever it left on its connection (bytes past its announced
// length, a stalled answer) never reaches the next attempt, which opens a fresh connection. With no
// retries left the worker pauses at the first failure, so the fault is lifted before any retry.
TEST_F(Faults, OneBadAnswerCostsOneAttempt) {
  const auto& cases = FaultCases();
  std::map<int, std::vector<ServedFile>> modules;
  for (size_t i = 0; i < cases.size(); ++i) {
    const int id = static_cast<int>(i) + 1;
    modules[id] = {{"g" + std::to_string(id) + ".brelpak", Pattern(300000, static_cast<uint32_t>(50 + id))},
                   {"h" + std::to_string(id) + ".brelpak", Pattern(20000, static_cast<uint32_t>(70 + id))}};
  }
  Publish(modules);
  auto& m = Start();
  m.MaxRetryCount = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const int id = static_cast<int>(i) + 1;
    const auto& files = modules[id];
    server_.SetFault("/Android/" + files[0].name, FaultOf(c.fault));
    events_.clear();
    m.AddDownLoadModule(id);
    ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 1; }));
    server_.ClearFaults();
    m.ResumeDownload();
    ASSERT_TRUE(WaitFor([&] { return CountOf(7003) == 1 || CountOf(7008) > 1; }));
    ASSERT_EQ(CountOf(7008), 1) << "the attempt after the bad answer failed too";
    EXPECT_EQ(CountOf(7005), 2);
    ExpectServedCopies(files);
  }
}

TEST_F(Faults, ErrorsUseUpTheRetriesThenPauseUntilResumed) {
  const std::string bytes = Pattern(20000, 40);
  Publish({{1, {{"e.brelpak", bytes}}}});
  server_.SetFault("/Android/e.brelpak", FaultOf([](devserver::Fault& f) { f.status = 500; }));
  auto& m = Start();
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 1; }));
  EXPECT_EQ(CountOf(7006), 3);
  EXPECT_EQ(CountOf(7007), 4);
  EXPECT_FALSE(std::filesystem::exists(saveDir() / "e.brelpak"));
  EXPECT_FALSE(std::filesystem::exists(saveDir() / "e.brelpak.download"));
  server_.ClearFaults();
  m.ResumeDownload();
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectServedCopies({{"e.brelpak", bytes}});
}

TEST_F(Faults, WrongBodyOfTheRightSizeIsRefused) {
  const std::string bytes = Pattern(50000, 41);
  Publish({{1, {{"w.brelpak", bytes}}}});
  std::string wrong = bytes;
  wrong[25000] ^= 0x20;
  WriteFile(served() / "Android/w.brelpak", wrong);
  testsupport::LogCapture log;
  auto& m = Start();
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7006) >= 1; }));
  EXPECT_EQ(CountOf(7005), 0);
  EXPECT_FALSE(std::filesystem::exists(saveDir() / "w.brelpak"));
  EXPECT_EQ(log.CountContaining(":::下载出错了：资源MD5不一致 w.brelpak", eng::LogLevel::Error), CountOf(7006));
  WriteFile(served() / "Android/w.brelpak", bytes);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectServedCopies({{"w.brelpak", bytes}});
}

TEST_F(Faults, RangeIgnoredRestartsFromTheFirstByte) {
  const std::string bytes = Pattern(120000, 42);
  Publish({{1, {{"r.brelpak", bytes}}}});
  WriteFile(saveDir() / "r.brelpak.download", bytes.substr(0, 70000));
  WriteFile(saveDir() / "r.brelpak.download.md5", content::Md5Hasher::Of(bytes));
  server_.SetFault("/Android/r.brelpak", FaultOf([](devserver::Fault& f) { f.ignoreRange = true; }));
  testsupport::LogCapture log;
  auto& m = Start();
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectServedCopies({{"r.brelpak", bytes}});
  EXPECT_EQ(CountOf(7006), 0);
  EXPECT_TRUE(log.Contains("answered with the whole file"));
  auto item = std::find_if(events_.rbegin(), events_.rend(), [](auto& e) { return e.eventType == 7001; });
  ASSERT_NE(item, events_.rend());
  EXPECT_EQ(item->args[2].AsInt(), 120000) << "the module's byte count is not counted twice";
}

// Answers of a hand-made peer, against a partial file of 60000 bytes.
class OddPeers : public DownloadFixture {
 protected:
  void Prepare() {
    Publish({{1, {{"o.brelpak", bytes_}}}});
    WriteFile(saveDir() / "o.brelpak.download", bytes_.substr(0, 60000));
    WriteFile(saveDir() / "o.brelpak.download.md5", content::Md5Hasher::Of(bytes_));
  }
  static std::string Whole(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }
  const std::string bytes_ = Pattern(100000, 43);
};

TEST_F(OddPeers, PartialAnswerFromTheWrongOffset) {
  Prepare();
  CannedServer peer([&](const std::string& req, const CannedServer::Send& send) {
    const long long start = RangeStartOf(req);
    if (start < 0) return (void)send(Whole(bytes_));
    const std::string body = bytes_.substr(50000);
    send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 50000-99999/100000\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  });
  testsupport::LogCapture log;
  auto& m = StartManager(peer.url());
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectServedCopies({{"o.brelpak", bytes_}});
  EXPECT_EQ(CountOf(7006), 0);
  const auto reqs = peer.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(RangeStartOf(reqs[0]), 60000);
  EXPECT_EQ(RangeStartOf(reqs[1]), -1);
  EXPECT_TRUE(log.Contains("answered from byte 50000 instead of 60000"));
}

TEST_F(OddPeers, RangeNotSatisfiableStartsOver) {
  Prepare();
  CannedServer peer([&](const std::string& req, const CannedServer::Send& send) {
    if (RangeStartOf(req) >= 0)
      return (void)send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */100\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot here!");
    send(Whole(bytes_));
  });
  auto& m = StartManager(peer.url());
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return Over(); }));
  ExpectServedCopies({{"o.brelpak", bytes_}});
  EXPECT_EQ(CountOf(7006), 0);
  EXPECT_EQ(CountOf(7005), 1);
  EXPECT_EQ(peer.requests().size(), 2u);
}

TEST_F(OddPeers, ErrorBodiesNeverReachTheFile) {
  Publish({{1, {{"o.brelpak", bytes_}}}});
  CannedServer peer([&](const std::string&, const CannedServer::Send& send) {
    const std::string body(100000, 'E');  // as long as the file: only the status tells
    send("HTTP/1.1 503 Busy\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + body);
  });
  auto& m = StartManager(peer.url());
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7008) == 1; }));
  EXPECT_FALSE(std::filesystem::exists(saveDir() / "o.brelpak"));
  EXPECT_FALSE(std::filesystem::exists(saveDir() / "o.brelpak.download"));
  EXPECT_EQ(CountOf(7005), 0);
}

TEST_F(OddPeers, BodyThatStopsHitsTheReadTimeout) {
  Publish({{1, {{"o.brelpak", bytes_}}}});
  std::atomic<int> calls{0};
  CannedServer* self = nullptr;
  CannedServer peer([&](const std::string&, const CannedServer::Send& send) {
    if (calls++ == 0) {
      send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + bytes_.substr(0, 30000));
      while (!self->stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return;
    }
    send(Whole(bytes_));
  });
  self = &peer;
  testsupport::LogCapture log;
  auto& m = StartManager(peer.url());
  m.SetTimeouts(kShort);
  m.AddDownLoadModule(1);
  ASSERT_TRUE(WaitFor([&] { return CountOf(7006) == 1; }));
  EXPECT_TRUE(log.Contains("no data for 400 ms"));
  m.Abort();  // the peer's first answer is still hanging; nothing more is needed from it
}

}  // namespace
