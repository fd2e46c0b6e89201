// The process that the kill tests start and kill: one run of a download, as the app makes it.
//   content_kill_child <data root> <base address> <module id>
//   content_kill_child <data root> <base address> <book id> book <resource list file>
// A module: reads the manifests from the settings store under <data root> and downloads the module
// with the resource downloader. A book: prepares the book from its resource list with the book
// downloader (only what is missing or out of date) and downloads it. Either way each finished
// file's MD5 is stored under its name or "uri" (immediate save), as the main thread does. Exit 0
// when the download is done (or had nothing to fetch), 3 when the worker paused after its retries.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "content/BookResDownLoadManager.h"
#include "content/LoadConfigFiles.h"
#include "content/ResDownLoadManager.h"
#include "engine/application.h"
#include "engine/settings_store.h"

namespace {

// Drains the worker's notifications until the download is over; the exit status.
int Follow(content::DownloadWorker& m) {
  for (;;) {
    auto& q = m.NotifyQueue();
    while (q.Count() > 0) {
      auto item = q.Get<content::ResQueueItem>();
      if (item.eventType == 7005) {
        eng::PlayerPrefs::SetString(item.args[0].AsText(), item.args[1].AsText());
        eng::PlayerPrefs::Save();
      } else if (item.eventType == 7004) {
        m.Abort();
        eng::PlayerPrefs::Close();
        return 0;
      } else if (item.eventType == 7008) {
        m.Abort();
        return 3;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool book = argc == 6 && std::string(argv[4]) == "book";
  if (argc != 4 && !book) return 2;
  const std::string root = argv[1];
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  eng::Application::SetPersistentDataPath(root);
  eng::PlayerPrefs::SetStorePath(root + "/PlayerPrefs.sqlite");
  app::GameConfig::webAddress = argv[2];
  const int id = std::atoi(argv[3]);
  if (book) {
    std::ifstream in(argv[5], std::ios::binary);
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    content::BookResDownLoadManager m;
    m.waitSleepTime = 20;
    std::string base = argv[2];
    if (!base.empty() && base.back() == '/') base.pop_back();
    m.SetBaseURL(base);
    m.Init();
    if (!m.CheckNeedUpdate(id, list, true)) return 0;
    m.StartDownLoad(id);
    return Follow(m);
  }
  if (!content::LoadConfigFiles::Init()) return 4;
  if (!content::LoadConfigFiles::CheckNeedUpdate(id)) return 0;
  content::ResDownLoadManager m;
  m.waitSleepTime = 20;
  m.Init();
  m.AddDownLoadModule(id);
  return Follow(m);
}
