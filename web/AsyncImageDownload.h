// AsyncImageDownload: shows a picture of the content server in an on-screen image and keeps a local
// copy, so that each picture is downloaded once.
//
// A picture is named by a relative path `url`: its cache file is SavePath + url, its download
// address GameConfig::CdnResUrl + url (plain concatenation; the path normally starts with "/").
// Cache files hold PNG data whatever their extension. The cache is never cleaned or revalidated.
//
// Two guards on the cache files: a `url` whose cache path would leave the cache folder (a ".."
// component, or an absolute path while SavePath is still empty) is refused with a log line; and a
// PNG is written to a temporary file that is then renamed into place, so a crash mid-write never
// leaves a broken cache file behind (one that would be shown as unreadable from then on).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/media/sprite.h"
#include "engine/media/texture2d.h"
#include "engine/object.h"

namespace web {

// Where a loaded picture goes: the image component (once it is gone nothing is shown) and how to
// set its sprite and colour.
// TODO(engine/ui): an overload of SetAsyncImage that takes the engine's UI image directly once the
// UI layer has one; until then callers adapt their image with these three members.
struct ImageTarget {
  std::weak_ptr<eng::Object> image;  // empty: always shown
  std::function<void(std::shared_ptr<eng::Sprite>)> setSprite;
  std::function<void(eng::Color)> setColor;
};

class AsyncImageDownload : public eng::Behaviour {
 public:
  // The cache folder (AppConfig::DataPath() + "Android") and the same as a file URL; set before the
  // component's first frame, empty until then. Scripts may read and replace them.
  std::string SavePath;
  std::string LoadPath;

  AsyncImageDownload();
  std::string_view TypeName() const override { return "AsyncImageDownload"; }
  void Start() override;

  // Shows the picture `url` in `uiImage` once it is loaded; returns at once, reports nothing.
  void SetAsyncImage(const std::string& url, ImageTarget uiImage);

  // The cache file of `url`, or none (logged) when it would leave the cache folder.
  std::optional<std::string> CachePath(const std::string& url) const;

  // Writes `bytes` to a temporary file beside `path` and renames it into place. False (logged) on
  // failure; an existing file is then left as it was.
  static bool WriteFileAtomically(const std::string& path, const eng::Bytes& bytes);
};

}  // namespace web
