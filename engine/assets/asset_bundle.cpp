#include "engine/assets/asset_bundle.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "engine/assets/asset_cache.h"
#include "engine/assets/zip_archive.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/text.h"

namespace eng {
namespace {

std::atomic<uint64_t> gMaxInflatedBytes{AssetBundle::kDefaultMaxInflatedBytes};

// Never destroyed: bundles held by other statics unregister during exit.
std::set<AssetBundle*>& Loaded() {
  static auto* loaded = new std::set<AssetBundle*>();
  return *loaded;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One background thread that opens bundle files for LoadFromFileAsync; joined at exit.
class BundleOpener {
 public:
  static BundleOpener& Get() {
    static BundleOpener opener;
    return opener;
  }
  void Add(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    cv_.notify_one();
  }
  ~BundleOpener() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::thread thread_;
  bool stop_ = false;
};

}  // namespace

AssetBundle::~AssetBundle() { Loaded().erase(this); }

uint64_t AssetBundle::maxInflatedBytes() { return gMaxInflatedBytes.load(std::memory_order_relaxed); }
void AssetBundle::SetMaxInflatedBytes(uint64_t bytes) { gMaxInflatedBytes.store(bytes, std::memory_order_relaxed); }

std::shared_ptr<AssetBundle> AssetBundle::Make(const std::string& path, std::shared_ptr<ZipArchive> archive) {
  std::shared_ptr<AssetBundle> b(new AssetBundle());
  b->path_ = path;
  b->SetName(AsciiLower(FileNameOf(path)));
  b->stored_ = archive->names();
  for (auto& n : b->stored_) b->names_.push_back(AsciiLower(n));
  ZipArchive* raw = archive.get();
  b->archive_ = std::move(archive);
  b->cache_ = std::make_unique<detail::AssetCache>(
      "bundle " + b->name(), [raw](const std::string& name, std::string& error) { return raw->Read(name, error); }, true);
  Loaded().insert(b.get());
  return b;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
  std::string why;
  auto archive = ZipArchive::Open(path, why, maxInflatedBytes());
  if (!archive) {
    const std::string text = "AssetBundle: cannot load " + path + ": " + why;
    Log::Error(text);
    if (error) *error = text;
    return nullptr;
  }
  return Make(path, std::shared_ptr<ZipArchive>(std::move(archive)));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  auto request = std::make_shared<AssetBundleCreateRequest>();
  BundleOpener::Get().Add([request, path] {
    auto why = std::make_shared<std::string>();
    std::shared_ptr<ZipArchive> archive(ZipArchive::Open(path, *why, maxInflatedBytes()).release());
    MainThread::Post([request, path, archive, why] {
      if (!archive) {
        request->error_ = "AssetBundle: cannot load " + path + ": " + *why;
        Log::Error(request->error_);
      } else {
        request->bundle_ = Make(path, archive);
      }
      request->Finish();
    });
  });
  return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<std::shared_ptr<AssetBundle>> out;
  for (auto* b : Loaded())
    if (b->IsAlive()) out.push_back(std::static_pointer_cast<AssetBundle>(b->shared_from_this()));
  return out;
}

bool AssetBundle::Contains(std::string_view name) const {
  const std::string lower = AsciiLower(name);
  for (auto& n : names_)
    if (n == lower) return true;
  return false;
}

std::optional<std::string> AssetBundle::Resolve(std::string_view name, AssetKind kind) const {
  const std::string lower = AsciiLower(name);
  // The full path first, then the file name with its extension, then without.
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == lower) return stored_[i];
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < names_.size(); ++i) {
      const std::string& n = names_[i];
      const size_t slash = n.rfind('/');
      std::string_view base = slash == std::string::npos ? std::string_view(n) : std::string_view(n).substr(slash + 1);
      if (pass == 1) {
        const size_t dot = base.rfind('.');
        if (dot == std::string_view::npos) continue;
        base = base.substr(0, dot);
      }
      if (base == lower && (kind == AssetKind::Any || KindAcceptsExtension(kind, ExtensionOf(n)))) return stored_[i];
    }
  }
  return std::nullopt;
}

std::shared_ptr<Object> AssetBundle::LoadAsset(std::string_view name, AssetKind kind, std::string* error) {
  if (!IsAlive() || !cache_) {
    if (error) *error = "the bundle is unloaded";
    return nullptr;
  }
  auto stored = Resolve(name, kind);
  if (!stored) {
    if (error) *error = "bundle " + this->name() + " has no asset " + std::string(name);
    return nullptr;
  }
  std::string why;
  auto obj = cache_->Load(*stored, kind, &why);
  if (!obj) {
    Log::Warning("AssetBundle: " + why);
    if (error) *error = why;
  }
  return obj;
}

size_t AssetBundle::loadedAssetCount() const { return cache_ ? cache_->loadedCount() : 0; }

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (cache_) cache_->Clear(unloadAllLoadedObjects);
  Object::DestroyImmediate(shared_from_this());
}

void AssetBundle::OnKilled() {
  if (cache_) cache_->Clear(false);
  cache_.reset();
  archive_.reset();
  names_.clear();
  stored_.clear();
  Loaded().erase(this);
}

}  // namespace eng
