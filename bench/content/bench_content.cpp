// The resumable downloader against the curl command line, both fetching the same files from nginx
// on loopback (curl in one process over one connection, `curl -s --config <list>`), and
// LoadConfigFiles.Init over a "files.txt" of 100,000 lines against a plain C++ reading of the same
// file into a hash map with a stat of every listed file.
//
//   BM_Download/0: a module of 1,000 files of 64 KiB     target: time <= 1.25 x curl's
//   BM_Download/1: a module of 4 files of 64 MiB          target: throughput >= 0.8 x curl's
//   BM_BookDownload: a book of 200 files of 1-200 KiB       target: time <= 1.25 x curl's
//   BM_BookCheck: CheckNeedUpdate of a 5,000-entry list, every file present and current
//                                                         target: time <= 2 x a plain RapidJSON + stat loop
//   BM_LoadConfigInit/0: no local copy yet (every file queued)   target: time <= 2 x the plain read's
//   BM_LoadConfigInit/1: every file present with its stored MD5  target: time <= 2 x the plain read's
//
// Init does more than its peer (the module list, the stored MD5s, two tables of entries); the
// peer does what any reader of the manifest must: read the lines and look at the disk.
//
// A third peer, curl followed by md5sum -c over the same files, shows the fetch with the check
// that the downloader makes before it counts a file as done (no target).
//
// The downloader's time runs from AddDownLoadModule to the module's 7004 as the main thread sees
// it, and includes the MD5 check of every file; curl's includes its process start. Local copies
// are removed between iterations, outside the timed part.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/support/report.h"
#include "content/BookResDownLoadManager.h"
#include "content/ContentEnv.h"
#include "content/LoadConfigFiles.h"
#include "content/Md5Hasher.h"
#include "content/ResDownLoadManager.h"
#include "engine/settings_store.h"
#include "engine/text.h"
#include "tests/content/content_env.h"
#include "tests/content/nginx_fixture.h"
#include "tests/content/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_content::NginxServer;
using testing_content::TempDir;

struct ModuleSpec {
  int id;
  const char* prefix;
  int files;
  size_t bytes;
};
constexpr ModuleSpec kModules[] = {{1, "small", 1000, 64 * 1024}, {2, "large", 4, size_t{64} << 20}};
constexpr int kManifestLines = 100000;

// Runs a program with its output thrown away; its exit status (-1 when it could not start).
int RunQuiet(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void WriteBytes(const fs::path& p, size_t n, uint32_t seed) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  std::string chunk(1 << 20, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t done = 0; done < n;) {
    const size_t k = std::min(chunk.size(), n - done);
    for (size_t i = 0; i < k; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      chunk[i] = static_cast<char>(x & 0xff);
    }
    out.write(chunk.data(), static_cast<std::streamsize>(k));
    done += k;
  }
}

void RemoveFolderContent(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator d(dir, ec), end; !ec && d != end; d.increment(ec)) fs::remove_all(d->path(), ec);
}

// The served folder, nginx, the app's writable folder and the curl lists: made once per process.
class World {
 public:
  static World& Get() {
    static World w;
    return w;
  }
  World() {
    std::string files, gamelist = "{\"gameitem\":[";
    for (const auto& m : kModules) {
      gamelist += std::string(m.id == 1 ? "" : ",") + "{\"id\":" + std::to_string(m.id) +
                  ",\"loadscene\":\"\",\"luapackage\":\"p\",\"file\":[";
      std::ofstream list(curlList(m.id));
      std::ofstream sums(md5List(m.id));
      for (int i = 0; i < m.files; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%04d_ui.brelpak", m.prefix, i);
        const fs::path servedFile = served_.path() / "Android" / name;
        WriteBytes(servedFile, m.bytes, static_cast<uint32_t>(m.id * 10000 + i));
        const auto md5 = content::Md5Hasher::OfFile(servedFile.string());
        files += std::string("/Android/") + name + "|" + md5.value_or("") + "|" + std::to_string(m.bytes) + "\n";
        sums << md5.value_or("") << "  " << (curlOut_.path() / name).string() << "\n";
        gamelist += std::string(i ? "," : "") + "{\"name\":\"" + name + "\",\"lua\":0}";
        list << "url = \"http://127.0.0.1:PORT/Android/" << name << "\"\n"
             << "output = \"" << (curlOut_.path() / name).string() << "\"\n";
      }
      gamelist += "]}";
    }
    gamelist += "]}";
    nginx_ = std::make_unique<NginxServer>(served_.path());
    for (const auto& m : kModules) {
      // The port is known only now.
      std::ifstream in(curlList(m.id));
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      text = eng::ReplaceAll(text, "PORT", std::to_string(nginx_->port()));
      std::ofstream(curlList(m.id), std::ios::trunc) << text;
    }
    files_ = std::move(files);
    gamelist_ = std::move(gamelist);
    Use();
    manager_ = std::make_unique<content::ResDownLoadManager>();
    manager_->Init();
  }
  // Points the app's folders and store at this world (the manifest benchmarks use their own).
  void Use() {
    testing_content::UseDataRoot(data_.path().string(), nginx_->url());
    content::env::SetString("files.txt", files_);
    content::env::SetString("gamelist.json", gamelist_);
    content::env::Save();
  }
  ~World() {
    manager_.reset();
    nginx_.reset();
  }

  std::string curlList(int id) const { return (lists_.path() / ("curl_" + std::to_string(id) + ".txt")).string(); }
  std::string md5List(int id) const { return (lists_.path() / ("md5_" + std::to_string(id) + ".txt")).string(); }
  fs::path saveDir() const { return data_.path() / "amorvale" / "Android"; }
  fs::path curlOut() const { return curlOut_.path(); }
  content::ResDownLoadManager& manager() { return *manager_; }

 private:
  TempDir served_, data_, curlOut_, lists_;
  std::string files_, gamelist_;
  std::unique_ptr<NginxServer> nginx_;
  std::unique_ptr<content::ResDownLoadManager> manager_;
};

const ModuleSpec& Spec(int64_t index) { return kModules[index]; }

void SetBytes(benchmark::State& state, const ModuleSpec& m) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * m.files * static_cast<int64_t>(m.bytes));
  state.SetLabel(std::to_string(m.files) + " x " + std::to_string(m.bytes >> 10) + " KiB");
}

// One timed download: `start` queues it; the time runs to the 7004 the main thread sees. False
// (the run marked failed) when a file failed or the count of 7005 is not `files`.
bool TimeDownload(benchmark::State& state, content::DownloadWorker& worker, int files, const std::function<void()>& start) {
  auto& q = worker.NotifyQueue();
  q.Clear();
  int done = 0;
  bool over = false, failed = false;
  const auto begin = Clock::now();
  start();
  while (!over && !failed) {
    while (q.Count() > 0) {
      const auto item = q.Get<content::ResQueueItem>();
      if (item.eventType == 7005) ++done;
      if (item.eventType == 7004) over = true;
      if (item.eventType == 7006 || item.eventType == 7008) failed = true;
    }
    if (!over && !failed) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
  if (failed || done != files) {
    state.SkipWithError("the download failed");
    worker.ResumeDownload();
    return false;
  }
  return true;
}

// One timed run of curl over the list (one process, one connection); false (the run marked
// failed) when curl failed.
bool TimeCurl(benchmark::State& state, const std::string& list) {
  const auto start = Clock::now();
  const int rc = RunQuiet({"curl", "-s", "-f", "--config", list});
  state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  if (rc != 0) state.SkipWithError("curl failed");
  return rc == 0;
}

void BM_Download(benchmark::State& state) {
  auto& w = World::Get();
  const ModuleSpec& m = Spec(state.range(0));
  auto& manager = w.manager();
  w.Use();
  for (auto _ : state) {
    RemoveFolderContent(w.saveDir());
    if (!content::LoadConfigFiles::Init() || !content::LoadConfigFiles::CheckNeedUpdate(m.id)) {
      state.SkipWithError("the module has nothing to download");
      return;
    }
    if (!TimeDownload(state, manager, m.files, [&] { manager.AddDownLoadModule(m.id); })) return;
  }
  SetBytes(state, m);
}

void BM_CurlCommandLine(benchmark::State& state) {
  auto& w = World::Get();
  const ModuleSpec& m = Spec(state.range(0));
  for (auto _ : state) {
    RemoveFolderContent(w.curlOut());
    if (!TimeCurl(state, w.curlList(m.id))) return;
  }
  std::error_code ec;
  if (static_cast<int64_t>(fs::file_size(w.curlOut() / (std::string(m.prefix) + "0000_ui.brelpak"), ec)) !=
      static_cast<int64_t>(m.bytes)) {
    state.SkipWithError("curl wrote a wrong file");
  }
  SetBytes(state, m);
}

// The same, then md5sum checking every file: what the downloader does besides fetching.
void BM_CurlThenMd5sum(benchmark::State& state) {
  auto& w = World::Get();
  const ModuleSpec& m = Spec(state.range(0));
  for (auto _ : state) {
    RemoveFolderContent(w.curlOut());
    const auto start = Clock::now();
    const int rc = RunQuiet({"sh", "-c", "curl -s -f --config '" + w.curlList(m.id) + "' && md5sum --quiet -c '" + w.md5List(m.id) + "'"});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (rc != 0) {
      state.SkipWithError("curl or md5sum failed");
      return;
    }
  }
  SetBytes(state, m);
}

// "files.txt" of 100,000 lines in the settings store and as a file for the plain reader.
class Manifest {
 public:
  static Manifest& Get() {
    static Manifest m;
    return m;
  }
  Manifest() {
    std::string files, gamelist = "{\"gameitem\":[";
    for (int i = 0; i < kManifestLines; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "proj%03d_ui_%06d.brelpak", i / 1000, i);
      char md5[40];
      std::snprintf(md5, sizeof md5, "%08x%08x%08x%08x", i * 2654435761u, i ^ 0x5bd1e995, i * 40503u, ~i);
      names_.push_back(name);
      md5s_.push_back(md5);
      files += std::string("/Android/") + name + "|" + md5 + "|" + std::to_string(1000 + (i * 7919) % 900000) + "\n";
      if (i % 1000 == 0) gamelist += std::string(i ? "]}," : "") + "{\"id\":" + std::to_string(i / 1000 + 1) +
                                     ",\"loadscene\":\"\",\"luapackage\":\"p\",\"file\":[";
      gamelist += std::string(i % 1000 ? "," : "") + "{\"name\":\"" + name + "\",\"lua\":0}";
    }
    gamelist += "]}]}";
    path_ = (dir_.path() / "files.txt").string();
    std::ofstream(path_) << files;
    files_ = std::move(files);
    gamelist_ = std::move(gamelist);
  }
  // The app's writable folder: empty (first run) or holding every file with its stored MD5.
  void Prepare(bool current) {
    const fs::path root = Root(current);
    testing_content::UseDataRoot(root.string());
    content::env::SetString("files.txt", files_);
    content::env::SetString("gamelist.json", gamelist_);
    const fs::path android = root / "amorvale" / "Android";
    fs::create_directories(android);
    if (current) {
      for (int i = 0; i < kManifestLines; ++i) {
        if (!fs::exists(android / names_[i])) std::ofstream(android / names_[i]).put('x');
        content::env::SetString(names_[i], md5s_[i]);
      }
    }
    content::env::Save();
  }
  const std::string& path() const { return path_; }
  fs::path Root(bool current) const { return dir_.path() / (current ? "current" : "empty"); }
  // The app's writable folder (DataPath without its final "/").
  std::string DataFolder(bool current) const { return (Root(current) / "amorvale").string(); }

 private:
  TempDir dir_;
  std::string path_, files_, gamelist_;
  std::vector<std::string> names_, md5s_;
};

void BM_LoadConfigInit(benchmark::State& state) {
  auto& m = Manifest::Get();
  const bool current = state.range(0) == 1;
  m.Prepare(current);
  for (auto _ : state) {
    // Init runs once per process: the tables of the last iteration are freed outside the timing.
    content::LoadConfigFiles::Reset();
    const auto start = Clock::now();
    const bool ok = content::LoadConfigFiles::Init();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!ok || content::LoadConfigFiles::fileListItems().size() != kManifestLines ||
        content::LoadConfigFiles::updateFilesTxt().size() != (current ? 0u : size_t{kManifestLines})) {
      state.SkipWithError("Init gave the wrong tables");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kManifestLines);
  state.SetLabel(current ? "every file current" : "nothing local");
  // Back to the downloader's world for later benchmarks.
  content::LoadConfigFiles::Reset();
}

// The peer: a plain reading of the same "files.txt" into a hash map of name -> (MD5, size), and a
// stat of each listed file below the same folder.
void BM_PlainManifestRead(benchmark::State& state) {
  auto& m = Manifest::Get();
  const bool current = state.range(0) == 1;
  m.Prepare(current);
  const std::string folder = m.DataFolder(current);
  for (auto _ : state) {
    const auto start = Clock::now();
    std::ifstream in(m.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unordered_map<std::string, std::pair<std::string, int64_t>> files;
    size_t present = 0;
    std::string local;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string_view line(text.data() + at, end - at);
      at = end + 1;
      const size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
      if (bar1 == std::string_view::npos || bar2 == std::string_view::npos) continue;
      const std::string_view path = line.substr(0, bar1);
      const std::string_view name = path.substr(path.rfind('/') + 1);
      files[std::string(name)] = {std::string(line.substr(bar1 + 1, bar2 - bar1 - 1)),
                                  std::strtoll(std::string(line.substr(bar2 + 1)).c_str(), nullptr, 10)};
      local.assign(folder).append(path);
      struct stat st {};
      if (::stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++present;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (files.size() != kManifestLines || present != (current ? size_t{kManifestLines} : 0u)) {
      state.SkipWithError("the plain read gave the wrong tables");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kManifestLines);
  state.SetLabel(current ? "every file current" : "nothing local");
}

// ---- books ----

constexpr int kBookFiles = 200;
constexpr int kCheckEntries = 5000;

// A book of 200 files of 1-200 KiB served by nginx, the curl list for the same files, and a
// 5,000-entry resource list whose files are all present and current: made once per process.
class BookWorld {
 public:
  static BookWorld& Get() {
    static BookWorld w;
    return w;
  }
  BookWorld() {
    std::ofstream curl(curlList_);
    list_ = "{";
    for (int i = 0; i < kBookFiles; ++i) {
      char uri[64];
      std::snprintf(uri, sizeof uri, "/books/1/page%03d.bin", i);
      const size_t bytes = size_t{1024} * (1 + (static_cast<size_t>(i) * 37) % 200);
      WriteBytes(served_.path() / (uri + 1), bytes, static_cast<uint32_t>(5000 + i));
      const auto md5 = content::Md5Hasher::OfFile((served_.path() / (uri + 1)).string()).value_or("");
      list_ += std::string(i ? "," : "") + "\"p" + std::to_string(i) + "\":{\"uri\":\"" + uri + "\",\"md5\":\"" + md5 +
               "\",\"size\":" + std::to_string(bytes) + ",\"sort_id\":" + std::to_string(i) + "}";
      curlFiles_.push_back(uri);
    }
    list_ += "}";
    nginx_ = std::make_unique<NginxServer>(served_.path());
    base_ = nginx_->url();
    base_.pop_back();
    for (auto& uri : curlFiles_)
      curl << "url = \"" << base_ << uri << "\"\noutput = \"" << (curlOut_.path() / uri.substr(1)).string() << "\"\n";
    curl << "create-dirs\n";
    // The check list: tiny files, each present with its stored MD5.
    Use();
    check_ = "{";
    const fs::path save = data_.path() / "amorvale" / "Android";
    for (int i = 0; i < kCheckEntries; ++i) {
      char uri[64];
      std::snprintf(uri, sizeof uri, "/books/2/%02d/item%05d.png", i % 50, i);
      char md5[40];
      std::snprintf(md5, sizeof md5, "%08x%08x%08x%08x", i * 2654435761u, i ^ 0x5bd1e995, i * 40503u, ~i);
      fs::create_directories((save / (uri + 1)).parent_path());
      std::ofstream(save / (uri + 1)).put('x');
      content::env::SetString(uri, md5);
      check_ += std::string(i ? "," : "") + "\"c" + std::to_string(i) + "\":{\"uri\":\"" + uri + "\",\"md5\":\"" + md5 +
                "\",\"size\":1,\"sort_id\":" + std::to_string(i) + "}";
    }
    check_ += "}";
    content::env::Save();
    manager_ = std::make_unique<content::BookResDownLoadManager>();
    manager_->SetBaseURL(base_);
    manager_->Init();
  }
  ~BookWorld() {
    manager_.reset();
    nginx_.reset();
  }
  void Use() { testing_content::UseDataRootKeepingStore(data_.path().string()); }
  content::BookResDownLoadManager& manager() { return *manager_; }
  const std::string& list() const { return list_; }
  const std::string& checkList() const { return check_; }
  std::string curlList() const { return curlList_; }
  fs::path bookDir() const { return data_.path() / "amorvale" / "Android" / "books" / "1"; }
  fs::path saveDir() const { return data_.path() / "amorvale" / "Android"; }
  fs::path curlOut() const { return curlOut_.path(); }

 private:
  TempDir served_, data_, curlOut_, lists_;
  std::string curlList_ = (lists_.path() / "curl_book.txt").string();
  std::string list_, check_, base_;
  std::vector<std::string> curlFiles_;
  std::unique_ptr<NginxServer> nginx_;
  std::unique_ptr<content::BookResDownLoadManager> manager_;
};

// From StartDownLoad to the book's 7004 as the main thread sees it (MD5 checks included); the
// local copies go between iterations, outside the timed part.
void BM_BookDownload(benchmark::State& state) {
  auto& w = BookWorld::Get();
  w.Use();
  auto& m = w.manager();
  for (auto _ : state) {
    std::error_code ec;
    fs::remove_all(w.bookDir(), ec);
    if (!m.CheckNeedUpdate(1, w.list(), true)) {
      state.SkipWithError("the book has nothing to download");
      return;
    }
    if (!TimeDownload(state, m, kBookFiles, [&] { m.StartDownLoad(1); })) return;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBookFiles);
}

void BM_BookCurl(benchmark::State& state) {
  auto& w = BookWorld::Get();
  for (auto _ : state) {
    RemoveFolderContent(w.curlOut());
    if (!TimeCurl(state, w.curlList())) return;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBookFiles);
}

void BM_BookCheck(benchmark::State& state) {
  auto& w = BookWorld::Get();
  w.Use();
  auto& m = w.manager();
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool needed = m.CheckNeedUpdate(2, w.checkList(), false);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (needed) {
      state.SkipWithError("CheckNeedUpdate found files to download");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCheckEntries);
}

// The peer: the same list parsed with RapidJSON and each entry's file looked at.
void BM_BookCheckPlain(benchmark::State& state) {
  auto& w = BookWorld::Get();
  const std::string save = w.saveDir().string();
  for (auto _ : state) {
    const auto start = Clock::now();
    rapidjson::Document doc;
    doc.Parse(w.checkList().data(), w.checkList().size());
    size_t present = 0;
    std::string local;
    const rapidjson::Document& read = doc;
    for (const auto& m : read.GetObject()) {
      local.assign(save).append(m.value["uri"].GetString());
      struct stat st {};
      if (::stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++present;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (present != kCheckEntries) {
      state.SkipWithError("the plain loop missed files");
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCheckEntries);
}

BENCHMARK(BM_Download)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CurlCommandLine)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CurlThenMd5sum)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadConfigInit)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainManifestRead)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BookDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BookCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BookCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BookCheckPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv, {.repetitions = 3});
  report.Run();
  report.Time("1,000 x 64 KiB: time, downloader / curl", "BM_Download/0", "BM_CurlCommandLine/0", 1.25);
  report.Throughput("4 x 64 MiB: throughput, downloader / curl", "BM_Download/1", "BM_CurlCommandLine/1", 0.8);
  report.Time("1,000 x 64 KiB: time, downloader / (curl + md5sum)", "BM_Download/0", "BM_CurlThenMd5sum/0",
              report.kNoTarget);
  report.Throughput("4 x 64 MiB: throughput, downloader / (curl + md5sum)", "BM_Download/1", "BM_CurlThenMd5sum/1",
                    report.kNoTarget);
  report.Time("files.txt 100,000 lines, nothing local: Init / plain", "BM_LoadConfigInit/0", "BM_PlainManifestRead/0", 2);
  report.Time("files.txt 100,000 lines, all current: Init / plain", "BM_LoadConfigInit/1", "BM_PlainManifestRead/1", 2);
  report.Time("book of 200 x 1-200 KiB: time, book downloader / curl", "BM_BookDownload", "BM_BookCurl", 1.25);
  report.Time("CheckNeedUpdate, 5,000 entries all current: time / RapidJSON + stat", "BM_BookCheck", "BM_BookCheckPlain", 2);
  return report.Finish();
}
