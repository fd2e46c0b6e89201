// Tasks that must reach the analytics adapters at the next start of the attribution core (the
// uninstall-tracking token), kept in the settings store under "pending_tasks" as one JSON array:
//
//   [{"name":"uninstall","timestamp":1718000000,"value":{"token":"..."}}, ...]
//
// Store appends a task and saves at once; the list is written as one value in one commit of the
// store, so a crash leaves the old list or the new one, never a part of one.
//
// A stored text that is not such a list is never dropped: it is moved to "pending_tasks.bad"
// (".bad.1", ... when taken) in the same commit, with an error line, and the list starts anew.
// Restore does the same; an element that is not a task (no "name" text, "timestamp" integer (or
// text of digits) or "value" object) is skipped with an error line, and the whole text is set
// aside as well.
//
// Restore gives the tasks ordered by time stamp (numerically), one per time stamp (a later task
// of the same second replaces the earlier one), and removes the stored list; the removal is made
// durable by the caller's next save, after it has run the tasks (a crash in between runs them
// again at the next start). Main thread.
#pragma once

#include <string>
#include <vector>

#include "attribution/Dictionary.h"
#include "attribution/LocalStorage.h"

namespace attribution {

struct PendingTask {
  std::string timeStamp;  // the stored time stamp as decimal text
  std::string name;
  DictionaryPtr params;   // never null
};

class PendingSendTask {
 public:
  static constexpr const char* kKey = "pending_tasks";
  static constexpr const char* kBadKey = "pending_tasks.bad";
  static inline LocalStorage profile;

  // `paramsData` none: the task has no parameters. Values: texts, booleans, integers, finite
  // numbers and dictionaries are stored; a value JSON cannot hold (NaN, an infinity) is left out
  // with an error line naming its key.
  static void Store(const std::string& eventName, const DictionaryPtr& paramsData);
  static std::vector<PendingTask> Restore();
};

}  // namespace attribution
