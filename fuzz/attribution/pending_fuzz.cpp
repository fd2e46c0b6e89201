// A stored pending-task list of any bytes: Restore never crashes, removes the list, and keeps an
// unreadable one aside unchanged; a Store after it writes a list of one task that reads back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "attribution/DateTimeHelper.h"
#include "attribution/PendingSendTask.h"
#include "engine/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    eng::PlayerPrefs::SetStorePath(":memory:");
    attribution::DateTimeHelper::SetClock([] { return int64_t{1718000000}; });
    return true;
  }();
  (void)ready;
  using attribution::PendingSendTask;
  eng::PlayerPrefs::DeleteAll();
  const std::string text(reinterpret_cast<const char*>(data), size);
  eng::PlayerPrefs::SetString(PendingSendTask::kKey, text);
  const auto tasks = PendingSendTask::Restore();
  if (eng::PlayerPrefs::HasKey(PendingSendTask::kKey)) std::abort();
  for (const auto& t : tasks)
    if (!t.params) std::abort();
  if (eng::PlayerPrefs::HasKey(PendingSendTask::kBadKey) && eng::PlayerPrefs::GetString(PendingSendTask::kBadKey) != text)
    std::abort();
  PendingSendTask::Store("uninstall", attribution::Dictionary::Make({{"token", "t"}}));
  const auto again = PendingSendTask::Restore();
  if (again.size() != 1 || again[0].name != "uninstall") std::abort();
  return 0;
}
