// The loaded assets of one bundle or of the resource folder: decoding by kind, one object per
// (stored name, kind), and the sweep that drops every asset nothing else holds any more.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/assets/asset_kind.h"
#include "engine/object.h"
#include "engine/value.h"

namespace eng::detail {

class AssetCache {
 public:
  // Reads a stored file by its name; none (error set) when it cannot.
  using Reader = std::function<std::optional<Bytes>(const std::string& name, std::string& error)>;

  // `owner` names the bundle or folder in messages; with lowerCaseNames, names built from inside
  // the data (an atlas's texture) are lower-cased like the stored names.
  AssetCache(std::string owner, Reader reader, bool lowerCaseNames);
  ~AssetCache();
  AssetCache(const AssetCache&) = delete;
  AssetCache& operator=(const AssetCache&) = delete;

  // The asset stored under `name`, loaded as `kind` (Any: by its extension). Null with `error`.
  std::shared_ptr<Object> Load(const std::string& name, AssetKind kind, std::string* error);

  // Forgets every loaded asset; with killAssets they are destroyed too (they read as null).
  void Clear(bool killAssets);
  // Drops the assets only this cache holds; returns how many went.
  size_t SweepUnused();
  // SweepUnused over every cache alive, until nothing more goes.
  static size_t SweepAll();

  size_t loadedCount() const { return loaded_.size(); }

 private:
  std::shared_ptr<Object> Decode(const std::string& name, AssetKind kind, std::string& error);

  std::string owner_;
  Reader reader_;
  bool lowerCaseNames_;
  std::map<std::pair<std::string, AssetKind>, std::shared_ptr<Object>> loaded_;
};

}  // namespace eng::detail
