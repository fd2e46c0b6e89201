// Runs LoadConfigFiles.Init on a hostile manifest in a scratch data folder: the input is the stored
// "files.txt" (content_filestxt_fuzz, beside a small fixed module list) or the stored
// "gamelist.json" (content_gamelist_fuzz, beside a small fixed "files.txt"). Whatever the input,
// Init must come back, and what it built must hold together: only bare file names, every queued
// file listed, every module's file a queued one whose name ends with one of the module's names,
// and a module list that survives its own round trip.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_set>

#include "content/ContentEnv.h"
#include "content/ContentEnvLocal.h"
#include "content/ContentFileName.h"
#include "content/GameList.h"
#include "content/LoadConfigFiles.h"
#include "core/AppConfig.h"
#include "fuzz/content/scratch.h"

namespace {

namespace fs = std::filesystem;
using content::LoadConfigFiles;

#if FUZZ_FILES_TXT
constexpr const char* kFixedGameList =
    R"({"gameitem":[{"id":1,"loadscene":"s","luapackage":"p","file":[{"name":"a.brelpak","lua":1},)"
    R"({"name":"ui.brelpak","lua":0}]},{"id":2,"file":[{"name":"b_ui.brelpak"}]}]})";
#else
constexpr const char* kFixedFiles =
    "/Android/a.brelpak|x|10\n/Android/b_ui.brelpak|2|20\n/Android/lua_ui.brelpak|3|30\n/Android/c.brelpak|4|4\n";
#endif

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "manifest reader: %s\n", what);
    std::abort();
  }
}

// The scratch app, with an empty data folder but for one current file before each run.
struct Scratch : contentfuzz::Scratch {
  Scratch() : contentfuzz::Scratch("content_manifest_fuzz") {}
  // An empty data folder but for one current file ("a.brelpak", stored MD5 "x").
  void Reset() {
    std::error_code ec;
    fs::remove_all(root / "amorvale", ec);
    fs::create_directories(root / "amorvale" / "Android", ec);
    std::ofstream(root / "amorvale" / "Android" / "a.brelpak") << "a";
    content::env::ClearStore();
    content::env::SetString("a.brelpak", "x");
  }
};

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

void CheckTables(bool ok) {
  Check(ok || !LoadConfigFiles::LastError().empty(), "Init failed without saying why");
  for (const auto& [name, item] : LoadConfigFiles::fileListItems()) {
    Check(content::IsSafeBareFileName(name), "a listed name is not a bare name");
    Check(item && item->fileName == name, "a listed entry under another name");
  }
  std::unordered_set<const content::FileItem*> queued;
  for (const auto& f : LoadConfigFiles::updateFilesTxt()) {
    Check(LoadConfigFiles::fileListItems().count(f->fileName) == 1, "a queued file is not listed");
    queued.insert(f.get());
  }
  const auto modules = LoadConfigFiles::UpdateFilesSnapshot();
  const auto list = LoadConfigFiles::gamelist();
  Check(modules.empty() || list, "modules to download without a module list");
  for (const auto& [id, files] : modules) {
    const auto module = list->GetGameItem(id);
    Check(module != nullptr, "a module to download that the list does not have");
    for (const auto& f : files) {
      Check(queued.count(f.get()) == 1, "a module's file is not a queued one");
      bool matches = false;
      for (const auto& d : module->file) matches = matches || EndsWith(f->fileName, d->name);
      Check(matches, "a module's file matches none of its names");
    }
  }
  if (list) {
    const std::string text = list->ToString();
    const auto again = content::GameList::ToObject(text);
    Check(again && again->ToString() == text, "the module list does not survive its round trip");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  scratch.Reset();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
#if FUZZ_FILES_TXT
  content::env::SetString("files.txt", input);
  content::env::SetString("gamelist.json", kFixedGameList);
#else
  content::env::SetString("files.txt", kFixedFiles);
  content::env::SetString("gamelist.json", input);
#endif
  LoadConfigFiles::Reset();
  CheckTables(LoadConfigFiles::Init());
  return 0;
}
