// Shared set-up of the downloader tests: a served folder, the app's writable folder in a temporary
// place, manifests for a module, and a drain of the worker's notifications.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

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

class DownloadFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    content::LoadConfigFiles::Reset();
    UseDataRoot(data_.path().string());
  }
  void TearDown() override {
    if (manager_) manager_->Abort();
    manager_.reset();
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
    auto& q = manager_->NotifyQueue();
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
  std::vector<content::ResQueueItem> events_;
};

}  // namespace testing_content
