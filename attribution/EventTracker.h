// What the trackers of every analytics service share: a tracker turns one core event into one
// event of its service, renaming the keys its rename map names and dropping the keys of its drop
// list; the rest keep their names. How the values are stored is each service's own
// (FacebookTrackers.h, FirebaseTrackers.h, AppsflyerTrackers.h).
//
// The tables are fixed per tracker; the core keys are usually few, so a look-up is a walk.
// Main thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "attribution/Dictionary.h"

namespace attribution {

struct KeyRename {
  std::string_view coreKey;
  std::string_view serviceKey;
};

// An event name to tracker table, in a fixed order.
template <class Tracker>
class TrackerTable {
 public:
  void Add(std::string name, std::unique_ptr<Tracker> tracker) { entries_.emplace_back(std::move(name), std::move(tracker)); }
  Tracker* Find(std::string_view name) const {
    for (const auto& [n, t] : entries_)
      if (n == name) return t.get();
    return nullptr;
  }
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  size_t size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<Tracker>>> entries_;
};

class EventTrackerCore {
 public:
  virtual ~EventTrackerCore() = default;

  // The tracker's name (its log tag) and its service event.
  virtual std::string_view TrackerName() const = 0;
  virtual std::string_view ServiceEventName() const = 0;
  virtual std::span<const KeyRename> MapParamsName() const = 0;
  virtual std::span<const std::string_view> DiscardParamsName() const = 0;

  // The service key of a core key: the renamed one, or the key itself.
  std::string MapPlatformKey(std::string_view key) const;
  // For each rename: an information line when customParams holds the core key, an error line when
  // it does not (a check aid only).
  void PrintCustomParams(std::string_view eventName, const DictionaryPtr& customParams) const;

 protected:
  // Calls fn(serviceKey, value) for each entry that is kept, in order.
  template <class Fn>
  void ForEachKept(const DictionaryPtr& customParams, Fn fn) const {
    if (!customParams) return;
    for (const auto& [key, value] : *customParams) {
      if (IsDropped(key)) continue;
      fn(MapPlatformKey(key), value);
    }
  }
  // Logs the drop.
  bool IsDropped(std::string_view key) const;
  // The "sends its service event" line.
  void LogSending() const;
  const ADValue* Param(const DictionaryPtr& customParams, std::string_view key) const {
    return customParams ? customParams->Find(key) : nullptr;
  }
};

}  // namespace attribution
