// The resource folder of the app package: assets addressed by their path below the folder without
// an extension ("Prefab/LoadingUI" is "Prefab/LoadingUI.prefab"), of the same kinds as bundles.
// The folder is Application::dataPath() + "/Resources" unless set. Loaded assets are kept, so the
// same request gives the same object. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/asset_kind.h"
#include "engine/async_operation.h"
#include "engine/object.h"

namespace eng {

class Resources {
 public:
  static void SetRoot(std::string folder);
  static std::string root();

  // Null when no file of that path and a kind-compatible extension exists, or it does not load.
  // Paths are relative; ".." and absolute paths find nothing.
  static std::shared_ptr<Object> Load(std::string_view path, AssetKind kind = AssetKind::Any);
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path, AssetKind kind = AssetKind::Any) {
    return std::dynamic_pointer_cast<T>(Load(path, kind));
  }
  // The file a path resolves to for `kind`, or none.
  static std::optional<std::string> Resolve(std::string_view path, AssetKind kind);

  // Drops every loaded asset (of the resource folder and of all bundles) that nothing else holds.
  // Finishes at once; returns the finished operation.
  static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
  // How many assets the last UnloadUnusedAssets dropped.
  static size_t lastUnloadedCount();

  // Forgets every asset loaded from the folder (tests).
  static void ResetForTests();
};

}  // namespace eng
