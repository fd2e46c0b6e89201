// BookResDownLoadManager for scripts: BookResDownLoadManager.Instance (the process's book
// downloader) with the preparation (CheckResNeedUpdate, CheckNeedUpdate, AddZipUpdate,
// AddDownLoadModule), StartDownLoad, the polled notifications (GetQueueCnt, GetCurQueue, which
// raises on an empty queue), ResumeDownload, StopDownLoad, Abort, and its fields as properties.
// DownLoad (book id -> ResDownLoadItem) and DownLoadId are copies taken when read.
#include "content/BookResDownLoadManager.h"
#include "content/lua/ContentBindings.h"
#include "lua/binder/binder.h"

namespace shell_lua {

void OpenBookResDownLoadManager(lua::Binder& binder) {
  using content::BookResDownLoadManager;
  using M = BookResDownLoadManager;
  binder.Class<M>("BookResDownLoadManager")
      .StaticProperty<[] { return M::Instance(); }>("Instance")
      .Method<&M::Init>("Init")
      .Method<&M::CheckResNeedUpdate>("CheckResNeedUpdate")
      .Method<[](M& m, int32_t bookid, const std::string& jsonstr, bool addtodown) {
        return m.CheckNeedUpdate(bookid, jsonstr, addtodown);
      }>("CheckNeedUpdate")
      .Method<[](M& m, int32_t bookid, const std::string& jsonstr) { return m.AddZipUpdate(bookid, jsonstr); }>(
          "AddZipUpdate")
      .Method<&M::StartDownLoad>("StartDownLoad")
      // The worker's members through lambdas: the binder calls members of the bound class itself.
      .Method<[](M& m, int32_t moduleId) { m.AddDownLoadModule(moduleId); }>("AddDownLoadModule")
      .Method<&M::GetQueueCnt>("GetQueueCnt")
      .Method<&M::GetCurQueue>("GetCurQueue")
      .Method<[](M& m) { m.ResumeDownload(); }>("ResumeDownload")
      .Method<&M::StopDownLoad>("StopDownLoad")
      .Method<[](M& m) { m.Abort(); }>("Abort")
      .ReadOnly<[](M& m) { return m.ItemsSnapshot(); }>("DownLoad")
      .ReadOnly<[](M& m) { return m.QueueSnapshot(); }>("DownLoadId")
      .Property<[](M& m) { return m.baseURL(); }, [](M& m, std::string url) { m.SetBaseURL(std::move(url)); }>("baseURL")
      .ReadOnly<[](M& m) { return m.isDownLoadInit(); }>("isDownLoadInit")
      .Property<[](M& m) { return m.DownLoadSavePath(); },
                [](M& m, std::string path) { m.SetDownLoadSavePath(std::move(path)); }>("downLoadSavePath")
      .Property<[](M& m) { return m.DownLoadSavePath(); },
                [](M& m, std::string path) { m.SetDownLoadSavePath(std::move(path)); }>("DownLoadSavePath")
      .Property<[](M& m) { return m.CancleDownLoad.load(); }, [](M& m, bool v) { m.CancleDownLoad = v; }>("CancleDownLoad")
      .Property<[](M& m) { return m.MaxRetryCount.load(); }, [](M& m, int32_t v) { m.MaxRetryCount = v; }>("MaxRetryCount")
      .Property<[](M& m) { return m.CurRetryCount(); }, [](M& m, int32_t v) { m.SetCurRetryCount(v); }>("CurRetryCount")
      .Property<[](M& m) { return m.PauseDownLoad.load(); }, [](M& m, bool v) { m.PauseDownLoad = v; }>("PauseDownLoad")
      .Property<[](M& m) { return m.RetryTimeSpace.load(); }, [](M& m, int32_t v) { m.RetryTimeSpace = v; }>(
          "RetryTimeSpace");
}

}  // namespace shell_lua
