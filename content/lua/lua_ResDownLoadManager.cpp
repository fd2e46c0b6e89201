// ResDownLoadManager for scripts: ResDownLoadManager.Instance (the process's worker) with Init,
// AddDownLoadModule, IsDownLoading, ResumeDownload, Abort, AddNotify, the retry settings and
// NotifyQueue (a GameQueue whose Get gives the oldest ResQueueItem, or nil when it is empty).
#include "content/GameQueue.h"
#include "content/ResDownLoadManager.h"
#include "content/ResQueueItem.h"
#include "lua/binder/binder.h"
#include "content/lua/ContentBindings.h"

namespace shell_lua {

namespace {
using content::GameQueue;
using content::ResDownLoadManager;
using content::ResQueueItem;

std::optional<ResQueueItem> NextItem(GameQueue& q) {
  // Count and Get are two steps: another reader may empty the queue between them.
  if (q.Count() == 0) return std::nullopt;
  try {
    return q.Get<ResQueueItem>();
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}
}  // namespace

void OpenResDownLoadManager(lua::Binder& binder) {
  binder.Class<GameQueue>("GameQueue")
      .ReadOnly<[](const GameQueue& q) { return q.Count(); }>("Count")
      .Method<&GameQueue::Clear>("Clear")
      .Method<[](GameQueue& q, const ResQueueItem& item) { q.Add(item); }>("Add")
      .Method<&NextItem>("Get");

  binder.Class<ResDownLoadManager>("ResDownLoadManager")
      .StaticProperty<[] { return ResDownLoadManager::Instance(); }>("Instance")
      .Method<&ResDownLoadManager::Init>("Init")
      // The worker's members through lambdas: the binder calls members of the bound class itself.
      .Method<[](ResDownLoadManager& m, int32_t moduleId) { m.AddDownLoadModule(moduleId); }>("AddDownLoadModule")
      .Method<[](ResDownLoadManager& m, int32_t pid) { return m.IsDownLoading(pid); }>("IsDownLoading")
      .Method<[](ResDownLoadManager& m) { m.ResumeDownload(); }>("ResumeDownload")
      .Method<[](ResDownLoadManager& m) { m.Abort(); }>("Abort")
      .Method<[](ResDownLoadManager& m, int32_t type, std::optional<eng::ValueArray> args) {
        m.AddNotify(type, args ? std::move(*args) : eng::ValueArray{});
      }>("AddNotify")
      .ReadOnly<[](ResDownLoadManager& m) -> GameQueue& { return m.NotifyQueue(); }>("NotifyQueue")
      .Property<[](ResDownLoadManager& m) { return m.DownLoadSavePath(); },
                [](ResDownLoadManager& m, std::string path) { m.SetDownLoadSavePath(std::move(path)); }>("DownLoadSavePath")
      .Property<[](ResDownLoadManager& m) { return m.waitSleepTime.load(); },
                [](ResDownLoadManager& m, int32_t v) { m.waitSleepTime = v; }>("waitSleepTime")
      .Property<[](ResDownLoadManager& m) { return m.MaxRetryCount.load(); },
                [](ResDownLoadManager& m, int32_t v) { m.MaxRetryCount = v; }>("MaxRetryCount")
      .Property<[](ResDownLoadManager& m) { return m.RetryTimeSpace.load(); },
                [](ResDownLoadManager& m, int32_t v) { m.RetryTimeSpace = v; }>("RetryTimeSpace")
      .Property<[](ResDownLoadManager& m) { return m.PauseDownLoad.load(); },
                [](ResDownLoadManager& m, bool v) { m.PauseDownLoad = v; }>("PauseDownLoad")
      .ReadOnly<[](ResDownLoadManager& m) { return m.isDownLoadInit(); }>("isDownLoadInit")
      .ReadOnly<[](ResDownLoadManager& m) { return m.curDownLoadId(); }>("curDownLoadId")
      .ReadOnly<[](ResDownLoadManager& m) { return m.CurRetryCount(); }>("CurRetryCount");
}

}  // namespace shell_lua
