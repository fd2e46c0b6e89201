#include "web/AsyncImageDownload.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/web/web_request.h"

namespace web {

namespace fs = std::filesystem;

namespace {

void Show(const std::shared_ptr<eng::Texture2D>& tex, const ImageTarget& target) {
  if (!tex) return;
  const std::weak_ptr<eng::Object> none;
  const bool unset = !target.image.owner_before(none) && !none.owner_before(target.image);
  if (!unset && eng::IsNull(target.image.lock())) return;  // the image is gone
  auto sprite = eng::Sprite::Create(tex, eng::Rect{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())},
                                    eng::Vector2{0, 0});
  if (target.setSprite) target.setSprite(sprite);
  if (target.setColor) target.setColor(eng::Color{1, 1, 1, 1});
}

std::shared_ptr<eng::Texture2D> TextureOf(const eng::WebRequest& r) {
  auto h = std::dynamic_pointer_cast<eng::DownloadHandlerTexture>(r.downloadHandler());
  return h ? h->texture() : nullptr;
}

eng::Routine Download(std::string url, std::string address, std::string cacheFile, ImageTarget target) {
  auto request = eng::WebRequest::GetTexture(address, false);
  co_await request->SendWebRequest();
  if (request->result() != eng::WebRequestResult::Success) co_return;  // silently: the next call tries again
  auto tex = TextureOf(*request);
  request->Dispose();
  if (!tex) co_return;
  const eng::Bytes png = tex->EncodeToPNG();
  if (!png.empty()) AsyncImageDownload::WriteFileAtomically(cacheFile, png);
  Show(tex, target);
}

eng::Routine LoadFromCache(std::string url, std::string address, ImageTarget target) {
  auto request = eng::WebRequest::GetTexture(address, false);
  co_await request->SendWebRequest();
  if (request->result() != eng::WebRequestResult::Success) {
    eng::Log::Info("downloading new image:" + url + "\t" + request->error());
    co_return;
  }
  auto tex = TextureOf(*request);
  request->Dispose();
  Show(tex, target);
}

bool LeavesFolder(std::string_view url) {
  if (url.find('\0') != std::string_view::npos) return true;
  size_t start = 0;
  while (start <= url.size()) {
    size_t end = url.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = url.size();
    if (url.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

AsyncImageDownload::AsyncImageDownload() { SetFrameCallbacks(0); }

void AsyncImageDownload::Start() {
  const std::string data = app::AppConfig::DataPath();
  SavePath = data + "Android";
  LoadPath = "file:///" + data + "Android";
}

std::optional<std::string> AsyncImageDownload::CachePath(const std::string& url) const {
  const std::string path = SavePath + url;
  bool refused = LeavesFolder(url);
  // A drive-letter path ("C:/x", "C:\x") is absolute on the platforms that have drives.
  const bool driveLetter = url.size() >= 2 && url[1] == ':' && std::isalpha(static_cast<unsigned char>(url[0]));
  if (SavePath.empty()) refused = refused || fs::path(path).is_absolute() || driveLetter || url.starts_with('\\');
  if (refused) {
    eng::Log::Error("AsyncImageDownload: refused the image path \"" + url + "\": it leaves the cache folder \"" +
                    SavePath + "\"");
    return std::nullopt;
  }
  return path;
}

bool AsyncImageDownload::WriteFileAtomically(const std::string& path, const eng::Bytes& bytes) {
  static std::atomic<uint64_t> counter{0};
  const std::string tmp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(tmp, ec);
      eng::Log::Error("AsyncImageDownload: cannot write " + tmp);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    eng::Log::Error("AsyncImageDownload: cannot move the picture into place at " + path);
    return false;
  }
  return true;
}

void AsyncImageDownload::SetAsyncImage(const std::string& url, ImageTarget uiImage) {
  if (url.empty()) return;
  const auto path = CachePath(url);
  if (!path) return;
  std::error_code ec;
  const fs::path folder = fs::path(*path).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) {
    eng::Log::Error("AsyncImageDownload: cannot create the folder " + folder.string() + ": " + ec.message());
    return;
  }
  if (fs::exists(*path, ec))
    StartCoroutine(LoadFromCache(url, LoadPath + url, std::move(uiImage)));
  else
    StartCoroutine(Download(url, app::GameConfig::CdnResUrl + url, *path, std::move(uiImage)));
}

}  // namespace web
