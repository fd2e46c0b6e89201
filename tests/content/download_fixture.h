// Shared set-up of the downloader tests: a served folder, the app's writable folder in a temporary
// place, manifests for a module or resource lists for a book, and a drain of the worker's
// notifications (a 7005's MD5 is stored under its file name or "uri", as the main thread does).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "content/BookResDownLoadManager.h"
#include "content/ContentEnv.h"
#include "content/LoadConfigFiles.h"
#include "content/Md5Hasher.h"
#include "content/ResDownLoadManager.h"
#include "content_env.h"
#include "temp_dir.h"

namespace testing_content {

struct ServedFile {
  std::string name;
  std::string bytes;
};

// One file of a book: its "uri" (its path on the server and below the save folder), its bytes, its
// "sort_id"; without an MD5 its entry carries none.
struct BookFile {
  std::string uri;
  std::string bytes;
  int sortid = 0;
  bool withMd5 = true;
};

// A book's resource list (a JSON object whose member values are the entries, in this order).
inline std::string ResourceList(const std::vector<BookFile>& files) {
  std::string json = "{";
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[i];
    json += std::string(i ? "," : "") + "\"e" + std::to_string(i) + "\":{\"uri\":\"" + f.uri + "\"," +
            (f.withMd5 ? "\"md5\":\"" + content::Md5Hasher::Of(f.bytes) + "\"," : std::string()) +
            "\"size\":" + std::to_string(f.bytes.size()) + ",\"sort_id\":" + std::to_string(f.sortid) + "}";
  }
  return json + "}";
}

class DownloadFixture : public ::testing::Test {
 public:  // the tests' tables of downloaders drive it from outside
  void SetUp() override {
    content::LoadConfigFiles::Reset();
    UseDataRoot(data_.path().string());
  }
  void TearDown() override {
    if (manager_) manager_->Abort();
    manager_.reset();
    if (books_) books_->Abort();
    books_.reset();
    content::LoadConfigFiles::Reset();
    content::env::ClearStore();
    eng::PlayerPrefs::Close();
  }

  std::filesystem::path served() const { return served_.path(); }
  std::filesystem::path saveDir() const { return data_.path() / "amorvale" / "Android"; }

  // Puts the files on the server and their manifests in the store: module id -> its files.
  void Publish(const std::map<int, std::vector<ServedFile>>& modules) {
    std::string files, gamelist = "{\"gameitem\":[";
    bool firstModule = true;
    for (auto& [id, list] : modules) {
      if (!firstModule) gamelist += ",";
      firstModule = false;
      gamelist += "{\"id\":" + std::to_string(id) + ",\"loadscene\":\"\",\"luapackage\":\"p\",\"file\":[";
      for (size_t i = 0; i < list.size(); ++i) {
        auto& f = list[i];
        WriteFile(served() / "Android" / f.name, f.bytes);
        files += "/Android/" + f.name + "|" + content::Md5Hasher::Of(f.bytes) + "|" + std::to_string(f.bytes.size()) + "\n";
        gamelist += std::string(i ? "," : "") + "{\"name\":\"" + f.name + "\",\"lua\":0}";
      }
      gamelist += "]}";
    }
    gamelist += "]}";
    content::env::SetString("files.txt", files);
    content::env::SetString("gamelist.json", gamelist);
  }

  content::ResDownLoadManager& StartManager(const std::string& baseUrl, int waitMs = 20) {
    app::GameConfig::webAddress = baseUrl;
    EXPECT_TRUE(content::LoadConfigFiles::Init());
    manager_ = std::make_unique<content::ResDownLoadManager>();
    manager_->waitSleepTime = waitMs;
    manager_->Init();
    return *manager_;
  }

  // Puts a book's files on the server under their "uri" and returns its resource list.
  std::string PublishBook(const std::vector<BookFile>& files) {
    for (auto& f : files) WriteFile(served() / f.uri.substr(1), f.bytes);
    return ResourceList(files);
  }

  // A book downloader on `baseUrl` (the server's address, "uri" follows it); its notifications are
  // the ones drained from now on.
  content::BookResDownLoadManager& StartBooks(const std::string& baseUrl, int waitMs = 20) {
    books_ = std::make_unique<content::BookResDownLoadManager>();
    books_->waitSleepTime = waitMs;
    books_->SetBaseURL(baseUrl);
    books_->Init();
    drainFrom_ = books_.get();
    return *books_;
  }

  // Drains the notifications into events_ until `done` holds or `seconds` pass.
  bool WaitFor(const std::function<bool()>& done, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      Drain();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void Drain() {
    content::DownloadWorker* from = drainFrom_ ? drainFrom_ : manager_.get();
    if (!from) return;
    auto& q = from->NotifyQueue();
    while (q.Count() > 0) {
      auto item = q.Get<content::ResQueueItem>();
      // The main thread's part of a finished file: its MD5 goes into the store.
      if (item.eventType == 7005) content::env::SetString(item.args[0].AsText(), item.args[1].AsText());
      events_.push_back(std::move(item));
    }
  }
  int CountOf(int32_t id) const {
    int n = 0;
    for (auto& e : events_)
      if (e.eventType == id) ++n;
    return n;
  }
  // The ids without progress notices.
  std::vector<int32_t> Ids(bool withProgress = false) const {
    std::vector<int32_t> out;
    for (auto& e : events_)
      if (withProgress || e.eventType != 7001) out.push_back(e.eventType);
    return out;
  }
  bool Over() const { return CountOf(7004) > 0; }

  void ExpectServedCopies(const std::vector<ServedFile>& files) {
    for (auto& f : files) {
      EXPECT_EQ(ReadFile(saveDir() / f.name), f.bytes) << f.name;
      EXPECT_FALSE(std::filesystem::exists(saveDir() / (f.name + ".download"))) << f.name;
      EXPECT_FALSE(std::filesystem::exists(saveDir() / (f.name + ".download.md5"))) << f.name;
    }
  }

  TempDir data_;
  TempDir served_;
  std::unique_ptr<content::ResDownLoadManager> manager_;
  std::unique_ptr<content::BookResDownLoadManager> books_;
  content::DownloadWorker* drainFrom_ = nullptr;  // none: the resource downloader's queue
  std::vector<content::ResQueueItem> events_;
};

}  // namespace testing_content
