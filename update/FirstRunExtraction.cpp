#include "update/FirstRunExtraction.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "content/ContentFileName.h"
#include "content/Md5Hasher.h"
#include "core/AppConfig.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/text.h"

namespace update {
namespace fs = std::filesystem;

namespace {

using eng::TrimAsciiSpace;

// Replaces `path` with `bytes` through a temporary name.
bool WriteReplacing(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string tmp = path + FirstRunExtraction::kTempSuffix;
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + tmp;
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      ::close(fd);
      error = "cannot write " + tmp;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  // The marker says that everything before it is on disk: its own bytes reach the disk before
  // its name does.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = "cannot write " + tmp;
    return false;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    error = "cannot move " + tmp + " into place: " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

FirstRunExtraction::FirstRunExtraction()
    : dataPath_(app::AppConfig::DataPath()),
      markerPath_(dataPath_ + "files.txt"),
      packagedManifest_(app::AppConfig::OsDir() + "/files.txt"),
      package_(app::AppConfig::AppContentPath()) {}

bool FirstRunExtraction::AlreadyDone() const {
  std::error_code ec;
  return fs::is_directory(dataPath_, ec) && fs::is_regular_file(markerPath_, ec);
}

bool FirstRunExtraction::PackageHasContent() { return package_.Exists(packagedManifest_); }

bool FirstRunExtraction::Begin() {
  std::string why;
  auto text = package_.Read(packagedManifest_, &why);
  if (!text) {
    eng::Log::Error("first-run extraction: " + why);
    return false;
  }
  manifestText_ = std::move(*text);
  // The writable folder is made anew. Its last component is always the app's folder name, so
  // whatever it is set to, this never empties anything but the app's own folder.
  const fs::path folder = fs::path(dataPath_).parent_path();
  std::error_code ec;
  if (folder.filename() == eng::AsciiLower(app::AppConfig::AppName)) {
    fs::remove_all(folder, ec);
    if (ec) eng::Log::Warning("first-run extraction: the writable folder was not emptied fully: " + ec.message());
  } else {
    eng::Log::Error("first-run extraction: the writable folder " + dataPath_ + " is not the app's folder; it is kept");
  }
  fs::create_directories(folder, ec);
  eng::Log::Info("正在解包文件:>files.txt");

  lines_.clear();
  next_ = copied_ = refused_ = failed_ = 0;
  std::string_view rest = manifestText_;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    std::string_view rec = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (TrimAsciiSpace(rec).empty()) continue;
    const size_t bar = rec.find('|');
    const std::string_view path = TrimAsciiSpace(rec.substr(0, bar));
    std::string_view md5;
    if (bar != std::string_view::npos) {
      md5 = rec.substr(bar + 1);
      md5 = TrimAsciiSpace(md5.substr(0, md5.find('|')));
    }
    std::string error;
    if (!content::IsSafeManifestPath(path, &error)) {
      eng::Log::Error("first-run extraction: line refused: " + error);
      ++refused_;
      continue;
    }
    // Content lies below the platform folder; anything else (the marker's own name, say) is no
    // content file.
    const std::string below = "/" + app::AppConfig::OsDir() + "/";
    if (path.compare(0, below.size(), below) != 0) {
      eng::Log::Error("first-run extraction: line refused: " + std::string(path) + " is not below " + below);
      ++refused_;
      continue;
    }
    if (md5.empty()) {
      eng::Log::Error("first-run extraction: line refused: " + std::string(path) + " has no MD5");
      ++refused_;
      continue;
    }
    lines_.push_back({std::string(path), std::string(md5)});
  }
  return true;
}

void FirstRunExtraction::CopyLine(const Line& line) {
  const std::string rel = line.path.substr(1);  // without its leading "/"
  const std::string name = line.path.substr(line.path.rfind('/') + 1);
  const std::string dest = dataPath_ + rel;
  eng::Log::Info("正在解包文件:>" + package_.root() + app::AppConfig::OsDir() + "/" + rel);
  std::error_code ec;
  fs::create_directories(fs::path(dest).parent_path(), ec);
  const std::string tmp = dest + kTempSuffix;
  std::string md5, why;
  if (!package_.CopyTo(app::AppConfig::OsDir() + "/" + rel, tmp, md5, &why)) {
    fs::remove(tmp, ec);
    eng::Log::Error("first-run extraction: " + why);
    ++failed_;
    return;
  }
  if (!content::SameMd5(md5, line.md5)) {
    // The diff downloads it: no MD5 is stored for a copy that does not have it.
    fs::remove(tmp, ec);
    eng::Log::Error("first-run extraction: the packaged " + rel + " has MD5 " + md5 + ", its manifest says " + line.md5);
    ++failed_;
    return;
  }
  fs::rename(tmp, dest, ec);
  if (ec) {
    fs::remove(tmp, ec);
    eng::Log::Error("first-run extraction: cannot move " + tmp + " into place");
    ++failed_;
    return;
  }
  eng::PlayerPrefs::SetString(name, line.md5);
  ++copied_;
}

bool FirstRunExtraction::CopySome(double budgetSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::duration<double>(budgetSeconds);
  do {
    if (next_ >= lines_.size()) return false;
    CopyLine(lines_[next_++]);
  } while (Clock::now() < until);
  return HasMore();
}

bool FirstRunExtraction::Finish() {
  eng::PlayerPrefs::Save();
  std::string why;
  if (!WriteReplacing(markerPath_, manifestText_, why)) {
    eng::Log::Error("first-run extraction: the marker is not written: " + why);
    return false;
  }
  eng::Log::Info("first-run extraction: " + std::to_string(copied_) + " files copied, " + std::to_string(failed_) +
                 " failed, " + std::to_string(refused_) + " lines refused");
  return true;
}

}  // namespace update
