// The process that the kill test starts and kills: one run of the content flow's download part.
//   content_kill_child <data root> <base address> <module id>
// Reads the manifests from the settings store under <data root>, downloads the module and stores
// each finished file's MD5 (immediate save), as the main thread's relay does. Exit 0 when the
// module is done (or had nothing to fetch), 3 when the worker paused after its retries.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "content/LoadConfigFiles.h"
#include "content/ResDownLoadManager.h"
#include "engine/application.h"
#include "engine/settings_store.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string root = argv[1];
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  eng::Application::SetPersistentDataPath(root);
  eng::PlayerPrefs::SetStorePath(root + "/PlayerPrefs.sqlite");
  app::GameConfig::webAddress = argv[2];
  const int id = std::atoi(argv[3]);
  if (!content::LoadConfigFiles::Init()) return 4;
  if (!content::LoadConfigFiles::CheckNeedUpdate(id)) return 0;
  content::ResDownLoadManager m;
  m.waitSleepTime = 20;
  m.Init();
  m.AddDownLoadModule(id);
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
