// Asset bundles: zip archives whose entries are lower-case asset paths, for example
// "assets/resproject/lobby/resources/prefab/loginui.prefab".
//
// A bundle is loaded from a file, synchronously or in the background; it lists its asset names in
// lower case and loads an asset by name and kind. A name is the full asset path, or the file name
// with or without its extension (compared without regard to case); when several entries share a
// short name, the first one (in archive order) that the kind accepts is taken. Loaded assets are
// kept, so the same request gives the same object. Unload(true) destroys them too; Unload(false)
// leaves them to whoever holds them. Main thread only (the background load hands its result over
// through eng::MainThread).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_kind.h"
#include "engine/async_operation.h"
#include "engine/object.h"

namespace eng {

class ZipArchive;
namespace detail {
class AssetCache;
}

class AssetBundle : public Object {
 public:
  static constexpr uint64_t kDefaultMaxInflatedBytes = uint64_t{512} << 20;

  ~AssetBundle() override;

  // The most a bundle's entries may inflate to in all (a setting; kDefaultMaxInflatedBytes unless
  // set): a bundle announcing more is refused at load with a log line. Any thread.
  static uint64_t maxInflatedBytes();
  static void SetMaxInflatedBytes(uint64_t bytes);

  // Null, with an error in the device log (and in `error`), when the file is missing or is not a
  // bundle. The bundle's name is the file name, lower-cased.
  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
  // Opens the file on a background thread; the request finishes on the main thread (in a frame)
  // with the bundle, or with none after an error log line.
  static std::shared_ptr<class AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
  // Every bundle that is loaded and not unloaded.
  static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

  std::string_view TypeName() const override { return "AssetBundle"; }
  const std::string& path() const { return path_; }

  // The stored asset paths, lower-cased, in archive order. Empty after Unload.
  const std::vector<std::string>& GetAllAssetNames() const { return names_; }
  bool Contains(std::string_view name) const;

  // The asset, or null (`error` set) when there is no such entry or it does not load as `kind`
  // (a file that fails to decode is also logged as a warning).
  std::shared_ptr<Object> LoadAsset(std::string_view name, AssetKind kind = AssetKind::Any, std::string* error = nullptr);
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view name, AssetKind kind = AssetKind::Any) {
    return std::dynamic_pointer_cast<T>(LoadAsset(name, kind));
  }

  // Closes the bundle; with unloadAllLoadedObjects every asset loaded from it is destroyed too.
  // The bundle reads as null afterwards.
  void Unload(bool unloadAllLoadedObjects);
  // How many assets are loaded from it and kept.
  size_t loadedAssetCount() const;

  // The stored name an asset name resolves to for `kind`, or none.
  std::optional<std::string> Resolve(std::string_view name, AssetKind kind) const;

 protected:
  void OnKilled() override;

 private:
  friend class AssetBundleCreateRequest;
  AssetBundle() = default;
  static std::shared_ptr<AssetBundle> Make(const std::string& path, std::shared_ptr<ZipArchive> archive);

  std::string path_;
  std::shared_ptr<ZipArchive> archive_;
  std::vector<std::string> stored_;  // entry names as stored
  std::vector<std::string> names_;   // the same, lower-cased
  std::unique_ptr<detail::AssetCache> cache_;
};

class AssetBundleCreateRequest : public AsyncOperation {
 public:
  // The loaded bundle once isDone(); null when the load failed.
  std::shared_ptr<AssetBundle> assetBundle() const { return bundle_; }
  const std::string& error() const { return error_; }

 private:
  friend class AssetBundle;
  std::shared_ptr<AssetBundle> bundle_;
  std::string error_;
};

}  // namespace eng
