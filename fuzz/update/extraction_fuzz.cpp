// The first-run extraction of a hostile packaged "files.txt" (the input) in a scratch app: a
// package with two real files beside the manifest, and things outside the writable folder that
// a line could try to reach. Whatever the input: the extraction comes back, nothing outside the
// writable folder changes, and every file it stored an MD5 for has that MD5.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "content/Md5Hasher.h"
#include "engine/application.h"
#include "engine/settings_store.h"
#include "update/FirstRunExtraction.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "extraction: %s\n", what.c_str());
    std::abort();
  }
}

void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct World {
  World() {
    std::error_code ec;
    std::string tmpl = (fs::is_directory("/dev/shm", ec) ? "/dev/shm/" : "/tmp/") + std::string("extract_fuzz_XXXXXX");
    if (!::mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    eng::Application::SetPlatform(eng::RuntimePlatform::Android);
    eng::Application::SetDataPath((root / "app").string());
    eng::Application::SetPersistentDataPath((root / "data").string());
    eng::PlayerPrefs::SetStorePath(":memory:");
    Write(root / "app/StreamingAssets/Android/Android/a.brelpak", "alpha");
    Write(root / "app/StreamingAssets/Android/Android/b.brelpak", "beta");
    Write(root / "outside.txt", "keep");
    Write(root / "data/keep.txt", "keep");
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World w;
  std::error_code ec;
  Write(w.root / "app/StreamingAssets/Android/files.txt", std::string(reinterpret_cast<const char*>(data), size));
  eng::PlayerPrefs::DeleteAll();
  {
    update::FirstRunExtraction x;
    if (x.Begin()) {
      while (x.CopySome(0)) {
      }
      x.Finish();
    }
  }
  Check(Read(w.root / "outside.txt") == "keep", "a file outside the writable folder changed");
  Check(Read(w.root / "data/keep.txt") == "keep", "a file beside the writable folder changed");
  for (const auto& top : fs::directory_iterator(w.root, ec)) {
    const std::string name = top.path().filename().string();
    Check(name == "app" || name == "data" || name == "outside.txt", "something was written at " + top.path().string());
  }
  for (const auto& e : fs::directory_iterator(w.root / "data", ec)) {
    const std::string name = e.path().filename().string();
    Check(name == "amorvale" || name == "keep.txt", "something was written at " + e.path().string());
  }
  for (const auto& e : fs::recursive_directory_iterator(w.root / "data" / "amorvale", ec)) {
    if (!e.is_regular_file(ec) || e.path().filename() == "files.txt") continue;
    const std::string name = e.path().filename().string();
    if (eng::PlayerPrefs::HasKey(name))
      // The stored MD5 keeps the manifest's spelling (the diff compares it with the manifest as
      // written); it must be the file's in any case of its hex digits.
      Check(content::SameMd5(eng::PlayerPrefs::GetString(name), content::Md5Hasher::Of(Read(e.path()))),
            "a stored MD5 is not its file's");
  }
  return 0;
}
