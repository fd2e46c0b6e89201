// AsyncImageDownload for scripts: SavePath, LoadPath, SetAsyncImage(url, image), CachePath(url), and
// the component type (AddComponent("AsyncImageDownload")).
//
// The engine has no UI image component yet, so the image a script passes is any table (or other
// value with settable fields; nil shows it nowhere) standing in for it: once the picture is loaded the component sets
// its fields `sprite` (the Sprite) and `color` (opaque white). A failure to set them is logged.
#include "web/AsyncImageDownload.h"

#include <exception>
#include <memory>
#include <string>

#include "engine/log.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "web/lua/WebBindings.h"

namespace shell_lua {

namespace {

template <class V>
void SetField(const std::shared_ptr<lua::LuaRef>& image, const char* field, V value) {
  try {
    image->Set(field, std::move(value));
  } catch (const std::exception& e) {
    eng::Log::Error(std::string("AsyncImageDownload.SetAsyncImage: cannot set the image's ") + field + ": " + e.what());
  }
}

web::ImageTarget TargetOf(std::shared_ptr<lua::LuaRef> image) {
  web::ImageTarget target;
  if (!image) return target;
  target.setSprite = [image](std::shared_ptr<eng::Sprite> sprite) { SetField(image, "sprite", std::move(sprite)); };
  target.setColor = [image](eng::Color color) { SetField(image, "color", color); };
  return target;
}

}  // namespace

void OpenAsyncImageDownload(lua::Binder& binder) {
  using web::AsyncImageDownload;
  binder.Class<AsyncImageDownload>("AsyncImageDownload")
      .Base<eng::Behaviour>()
      .Property<&AsyncImageDownload::SavePath>("SavePath")
      .Property<&AsyncImageDownload::LoadPath>("LoadPath")
      .Method<[](AsyncImageDownload& a, std::optional<std::string> url,
                 std::optional<std::shared_ptr<lua::LuaRef>> image) {
        if (url) a.SetAsyncImage(*url, TargetOf(image ? std::move(*image) : nullptr));
      }>("SetAsyncImage")
      .Method<&AsyncImageDownload::CachePath>("CachePath");
  lua::RegisterComponentType("AsyncImageDownload", [] { return std::make_shared<AsyncImageDownload>(); });
}

}  // namespace shell_lua
