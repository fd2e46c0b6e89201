// The remote configuration: fetched by name from the service, kept as the last good copy under the
// SDK's folder, and handed out fresh (with the server's time) or, when the fetch fails, times out
// or brings a document that does not check out, as the cached copy (with the client's time).
//
// The served document: {"name": text, "serverTime": Unix seconds, "config": {the raw configuration},
// "maintenance": {"State": "0"|"1", "StartAt": seconds|null, "EndAt": seconds|null, "Message": text}}
// ("maintenance" optional). The cached copy is that document as it was served.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sdk/publisher/PemvoTypes.h"

namespace pemvo {

class PemvoAppConfLoader final : public eng::Object {
 public:
  using AppConfDelegate = std::function<void(AppConfPtr conf, TimePtr serverTime)>;
  using BackupAppConfDelegate = std::function<void(BackupPtr backup, TimePtr clientTime, PemvoErrorPtr error)>;

  explicit PemvoAppConfLoader(std::string gameId) : gameId_(std::move(gameId)) {}
  std::string_view TypeName() const override { return "PemvoAppConfLoader"; }

  // Answers exactly one of the two callbacks, in a later frame.
  void LoadPrimaryConfig(const std::string& name, AppConfDelegate appConfDelegate,
                         BackupAppConfDelegate backupAppConfDelegate);
  // The cached copy of `name` (none when there is none or it does not check out).
  static AppConfPtr LoadCached(const std::string& name);

  // Parses a served document; none (with `error`) when it does not check out.
  static AppConfPtr Parse(const std::string& name, const std::string& text, int64_t* serverTime, std::string* error);
  static std::string CachePath(const std::string& name);

  // Drops answers of calls still in flight (the facade was uninitialised).
  void Cancel() { ++generation_; }

 private:
  std::string gameId_;
  int generation_ = 0;
};

}  // namespace pemvo
