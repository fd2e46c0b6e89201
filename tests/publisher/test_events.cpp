// Event collection, log capture and the predefined events: pushes reach the dev server in batches
// and wait on disk until it took them; a refused batch stays queued; the queue is bounded; a
// corrupt queue is set aside; a kill -9 loses no pushed record.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "publisher_fixture.h"
#include "sdk/publisher/EventJournal.h"

namespace pubtest {
namespace {

using app::EventCollectionHelper;
using app::ExperimentalEventCollectionHelper;
using pemvo::PemvoEventEscalation;
using pemvo::PemvoEventImportance;

class Events : public PublisherTest {
 protected:
  void SetUp() override {
    pemvo::PemvoSDKRunningTimeConfig::EVENT_BATCH = 50;
    pemvo::PemvoSDKRunningTimeConfig::EVENT_FLUSH_SECONDS = 0.1;
    pemvo::PemvoSDKRunningTimeConfig::EVENT_RETRY_SECONDS = 0.2;
    StartHub();
    Frames(3);
  }
  void Prepare() {
    EventCollectionHelper::Instance()->Init();
    ExperimentalEventCollectionHelper::Instance()->Init();
    ASSERT_TRUE(Until([] {
      return EventCollectionHelper::Instance()->hasPrepared && ExperimentalEventCollectionHelper::Instance()->hasPrepared;
    }));
  }
  std::string Journal() const { return dir.str() + "/data/pemvo/events.journal"; }
};

TEST_F(Events, PushedEventsReachTheServerInBatches) {
  // Before preparation a push is dropped silently.
  EventCollectionHelper::Instance()->Push("book_opened", "{}", PemvoEventImportance::Basic, PemvoEventEscalation::None);
  Prepare();
  auto* h = EventCollectionHelper::Instance();
  for (int i = 0; i < 120; ++i)
    h->Push("book_opened", R"({"book":)" + std::to_string(i) + "}", PemvoEventImportance::Basic, PemvoEventEscalation::None);
  h->PushWithUnLimit("custom_thing", R"({"a":1})", PemvoEventImportance::Crucial, PemvoEventEscalation::Level2);
  ASSERT_TRUE(Until([&] { return sdk->eventCount() == 121; })) << log.Joined();
  EXPECT_EQ(sdk->duplicateCount(), 0u);
  const auto names = sdk->eventNames();
  EXPECT_EQ(names.back(), "custom_thing");
  // The experimental collection is unlocked with the configured code; log lines go to /sdk/logs.
  auto* x = ExperimentalEventCollectionHelper::Instance();
  x->PushLog("a debug line", app::ECLogLevel::Debug);
  x->PushLog("a fatal line", app::ECLogLevel::Fatal);
  x->PushLog("not a level", static_cast<app::ECLogLevel>(9));
  x->PushWithUnLimit("experiment", "{}", PemvoEventImportance::Basic, PemvoEventEscalation::None);
  ASSERT_TRUE(Until([&] { return sdk->logCount() == 2 && sdk->eventCount() == 122; }));
  // A value that is not a JSON object is refused with a log line.
  h->Push("book_opened", "[1,2]", PemvoEventImportance::Basic, PemvoEventEscalation::None);
  EXPECT_TRUE(log.Contains("event book_opened dropped: its value is not a JSON object"));
  log.Clear();
  h->Push("deep", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}", PemvoEventImportance::Basic,
          PemvoEventEscalation::None);
  EXPECT_TRUE(log.Contains("event deep dropped: its value is not a JSON object"));
}

TEST_F(Events, AWrongUnlockCodeKeepsTheExperimentalCollectionLocked) {
  app::PemvoSDKConfig::ExperimentalUnlockCode = 1234567;
  Prepare();
  ExperimentalEventCollectionHelper::Instance()->PushLog("hidden", app::ECLogLevel::Info);
  Frames(20);
  EXPECT_EQ(sdk->logCount(), 0u);
  EXPECT_TRUE(log.Contains("stays locked"));
}

TEST_F(Events, RefusedBatchesStayQueuedAndARestartLosesNothing) {
  sdk->SetSwitchSpec("events=fail", nullptr);
  Prepare();
  for (int i = 0; i < 30; ++i)
    EventCollectionHelper::Instance()->Push("chapter_finished", "{}", PemvoEventImportance::Important, PemvoEventEscalation::None);
  ASSERT_TRUE(Until([&] { return log.Contains("upload to /sdk/events refused"); }));
  EXPECT_EQ(sdk->eventCount(), 0u);
  // "wrong": an answer without "accepted" is a refusal too.
  sdk->SetSwitchSpec("events=wrong", nullptr);
  Until([] { return false; }, 0.5);
  EXPECT_EQ(sdk->eventCount(), 0u);
  // The process ends (the queue is on disk); the next run sends what was left.
  engine->DestroyAll();
  engine.reset();
  pemvo::Runtime::Get().ResetForTests();
  app::GameManager::ResetForTests();
  app::PemvoSDKMgr::ResetForTests();
  EventCollectionHelper::ResetForTests();
  ExperimentalEventCollectionHelper::ResetForTests();
  engine = std::make_unique<eng::Engine>();
  sdk->ClearSwitches();
  StartHub();
  Frames(3);
  Prepare();
  ASSERT_TRUE(Until([&] { return sdk->eventCount() == 30; })) << log.Joined();
  EXPECT_EQ(sdk->duplicateCount(), 0u);
  EXPECT_TRUE(log.Contains("30 records of an earlier run wait for /sdk/events"));
}

TEST_F(Events, TheQueueIsBoundedOldestDroppedFirst) {
  pemvo::PemvoSDKRunningTimeConfig::EVENT_MAX_PENDING = 10;
  sdk->SetSwitchSpec("events=fail", nullptr);
  Prepare();
  for (int i = 0; i < 25; ++i)
    EventCollectionHelper::Instance()->PushWithUnLimit("e" + std::to_string(i), "{}", PemvoEventImportance::Basic,
                                                       PemvoEventEscalation::None);
  EXPECT_TRUE(log.Contains("is full: dropped the 1 oldest record(s)"));
  sdk->ClearSwitches();
  ASSERT_TRUE(Until([&] { return sdk->eventCount() == 10; }));
  Frames(10);
  const auto names = sdk->eventNames();
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names.front(), "e15");
  EXPECT_EQ(names.back(), "e24");
}

TEST(EventJournal, ACorruptQueueIsSetAsideAndATornTailIsCut) {
  testsupport::TempDir dir("journal");
  const std::string path = dir.str() + "/q.journal";
  {
    pemvo::EventJournal j(path, 100);
    for (int i = 0; i < 5; ++i) j.Append("r" + std::to_string(i));
    j.Ack(2);
  }
  {
    // A torn last record (a write cut short): cut off, the rest kept.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    std::fwrite("\x20\x00\x00\x00\x01\x02", 1, 6, f);
    std::fclose(f);
    testsupport::LogCapture log;
    pemvo::EventJournal j(path, 100);
    EXPECT_EQ(j.Peek(10), (std::vector<std::string>{"r2", "r3", "r4"}));
    EXPECT_TRUE(j.setAsidePath().empty());
    EXPECT_TRUE(log.Contains("an unfinished last record (6 bytes) was cut off"));
    j.Append("r5");
  }
  {
    pemvo::EventJournal j(path, 100);
    EXPECT_EQ(j.pendingCount(), 4u);
  }
  // Damage in the middle: set aside, a fresh queue starts.
  std::string bytes = testsupport::ReadFile(path);
  bytes[12] ^= 0x55;
  testsupport::WriteFile(path, bytes);
  testsupport::LogCapture log;
  pemvo::EventJournal j(path, 100);
  EXPECT_EQ(j.pendingCount(), 0u);
  EXPECT_EQ(j.setAsidePath(), path + ".corrupt");
  EXPECT_TRUE(std::filesystem::exists(path + ".corrupt"));
  EXPECT_EQ(log.CountContaining("is corrupt", eng::LogLevel::Error), 1);
  j.Append("fresh");
  pemvo::EventJournal again(path + ".x", 100);  // a missing file: a new queue
  EXPECT_EQ(again.pendingCount(), 0u);
  // Not a queue at all.
  testsupport::WriteFile(dir.str() + "/text.journal", "hello world, not a queue");
  pemvo::EventJournal text(dir.str() + "/text.journal", 100);
  EXPECT_EQ(text.setAsidePath(), dir.str() + "/text.journal.corrupt");
}

TEST(EventJournal, CompactionKeepsOnlyTheWaitingRecords) {
  testsupport::TempDir dir("journal");
  const std::string path = dir.str() + "/q.journal";
  const std::string big(2000, 'x');
  {
    pemvo::EventJournal j(path, 100000);
    for (int i = 0; i < 700; ++i) j.Append(big + std::to_string(i));
    j.Ack(690);
    EXPECT_LT(std::filesystem::file_size(path), 100000u);  // rewritten
    j.Append("last");
  }
  pemvo::EventJournal j(path, 100000);
  ASSERT_EQ(j.pendingCount(), 11u);
  EXPECT_EQ(j.Peek(1)[0], big + "690");
  EXPECT_EQ(j.Peek(11)[10], "last");
}

TEST(EventJournal, AKillDashNineLosesNoAppendedRecord) {
  testsupport::TempDir dir("journal");
  const std::string path = dir.str() + "/q.journal";
  const std::string writer = PUBLISHER_JOURNAL_WRITER;
  ASSERT_TRUE(std::filesystem::exists(writer)) << writer;
  for (int round = 0; round < 3; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::execl(writer.c_str(), writer.c_str(), path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Let it write a while, then kill it mid-stream.
    std::FILE* in = ::fdopen(fds[0], "r");
    long last = -1, v;
    const long stopAt = 2000 + round * 1500;
    while (std::fscanf(in, "%ld", &v) == 1) {
      last = v;
      if (v >= stopAt) break;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::fclose(in);
    ASSERT_GE(last, stopAt);
    pemvo::EventJournal j(path, 1 << 30);
    // Every record whose Append returned (and was reported) is there, in order; later ones may be.
    ASSERT_GE(j.pendingCount(), static_cast<size_t>(last + 1)) << "round " << round;
    const auto all = j.Peek(static_cast<size_t>(last + 1));
    for (long i = 0; i <= last; ++i) ASSERT_EQ(all[static_cast<size_t>(i)], "record " + std::to_string(i));
    j.Ack(j.pendingCount());
  }
}

TEST_F(Events, PredefinedEventsFromZephkitConfig) {
  auto list = EventCollectionHelper::Instance()->LoadPredefinedEvents();
  ASSERT_EQ(list.size(), 5u);  // the shipped sample
  EXPECT_EQ(list[0]->Name, "app_launch");
  EXPECT_EQ(list[4]->Importance, PemvoEventImportance::Crucial);

  struct Case {
    const char* name;
    const char* text;  // null: no ZephkitConfig at all
    std::vector<std::string> names;
    const char* line;
  };
  const Case cases[] = {
      {"an unknown importance stops the reading",
       R"({"EventCollection":{"events":[{"name":"a","importance":"basic"},{"name":"b","importance":"crucial"},
          {"name":"c","importance":"urgent"},{"name":"d","importance":"important"}]}})",
       {"a", "b"}, R"({"name":"c","importance":"urgent"}, Importance 配置异常 ,请检测 Resources ZephkitConfig.txt 配置)"},
      {"an event without a name is skipped",
       R"({"EventCollection":{"events":[{"importance":"basic"},{"name":"b","importance":"important"}]}})", {"b"},
       "请检测 Resources ZephkitConfig.txt 配置"},
      {"no section", R"({"Other":{}})", {}, "ZephkitConfig has no EventCollection"},
      {"not JSON", "{{{", {}, "ZephkitConfig is not a JSON object"},
      {"missing", nullptr, {}, "^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^zephkitConfigResources == null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir res("zephkit");
    if (c.text) testsupport::WriteFile(res.path() / "ZephkitConfig.txt", c.text);
    eng::Resources::ResetForTests();
    eng::Resources::SetRoot(res.str());
    log.Clear();
    auto got = EventCollectionHelper::Instance()->LoadPredefinedEvents();
    std::vector<std::string> names;
    for (auto& e : got) names.push_back(e->Name);
    EXPECT_EQ(names, c.names);
    EXPECT_TRUE(log.Contains(c.line)) << log.Joined();
  }
}

TEST_F(Events, PemvoLogLevels) {
  const std::pair<int, std::vector<std::string>> cases[] = {
      {1, {"d 1", "w 2", "e 3", "Exception: x"}},
      {3, {"e 3", "Exception: x"}},
      {4, {}},
  };
  for (const auto& [level, lines] : cases) {
    app::PemvoLog::SetLevel(level);
    log.Clear();
    app::PemvoLog::Debug("d {0}", {"1"});
    app::PemvoLog::Warning("w {0}", {"2"});
    app::PemvoLog::Error("e {0}", {"3"});
    app::PemvoLog::Exception("x");
    EXPECT_EQ(log.texts(), lines) << "level " << level;
  }
}

TEST_F(Events, GameLogCapturesErrorsAndRaisesAnEventForEveryMessage) {
  auto gameLog = app::GameManager::Instance()->GameLog();
  ASSERT_NE(gameLog, nullptr);
  int raised = 0;
  app::GameEvent::RegisterEvent("test", app::GameEventType::G_GameLog, [&](const eng::ValueArray& a) {
    ++raised;
    EXPECT_TRUE(a.empty());
  });
  gameLog->ClearLog();
  eng::Log::Warning("a warning");
  eng::Log::Info("a plain message");
  app::PemvoLog::Exception("boom");
  EXPECT_EQ(raised, 3);
  ASSERT_EQ(gameLog->errorLog.size(), 1u);
  EXPECT_EQ(gameLog->errorLog[0].condition, "Exception: boom");
  EXPECT_EQ(gameLog->errorLog[0].type, app::GameLogData::LogType::Error);
  // A listener that logs does not raise the event again from inside itself.
  app::GameEvent::RegisterEvent("chatty", app::GameEventType::G_GameLog, [](const eng::ValueArray&) { eng::Log::Info("seen"); });
  raised = 0;
  eng::Log::Info("one more");
  EXPECT_EQ(raised, 1);
  // Messages of other threads are captured on the main thread.
  gameLog->ClearLog();
  std::thread([] { eng::Log::Error("from a worker"); }).join();
  EXPECT_TRUE(gameLog->errorLog.empty());
  Frame();
  ASSERT_EQ(gameLog->errorLog.size(), 1u);
  EXPECT_EQ(gameLog->errorLog[0].condition, "from a worker");
}

}  // namespace
}  // namespace pubtest
