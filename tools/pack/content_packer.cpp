#include "tools/pack/content_packer.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "content/ContentFileName.h"
#include "content/GameList.h"
#include "content/ManifestSignature.h"
#include "content/Md5Hasher.h"
#include "content/ScriptScramble.h"
#include "engine/assets/bundle_writer.h"
#include "engine/text.h"
#include "tools/pack/pack_files.h"

namespace pack {
namespace fs = std::filesystem;

int PackResult::Count(FileChange::Kind k) const {
  return static_cast<int>(std::count_if(changes.begin(), changes.end(), [k](const FileChange& c) { return c.kind == k; }));
}

namespace {

constexpr const char* kManifests[] = {"files.txt", "version.json", "gamelist.json", "spriteAtlas.txt"};

// Regular files below `root`, as sorted relative paths with "/" separators; dot files are skipped.
std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name.front() == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink()) throw PackError("symbolic links are not packed: " + it->path().string());
    if (it->is_regular_file()) out.push_back(fs::relative(it->path(), root).generic_string());
  }
  if (ec) throw PackError("cannot list " + root.string() + ": " + ec.message());
  std::sort(out.begin(), out.end());
  return out;
}

// Sorted child names of a folder (dot entries skipped).
std::vector<fs::directory_entry> Children(const fs::path& dir) {
  std::vector<fs::directory_entry> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name.front() != '.') out.push_back(*it);
  }
  if (ec) throw PackError("cannot list " + dir.string() + ": " + ec.message());
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.path().filename() < b.path().filename(); });
  return out;
}

void CheckName(const std::string& name, const std::string& what) {
  std::string why;
  if (!content::IsSafeBareFileName(name, &why)) throw PackError(what + ": " + why);
}

std::string BaseName(const std::string& rel) {
  const size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

std::string ExtensionOf(const std::string& rel) {
  const std::string base = BaseName(rel);
  const size_t dot = base.rfind('.');
  return dot == std::string::npos ? std::string() : eng::AsciiLower(base.substr(dot + 1));
}

struct Bundle {
  std::string name;  // file name, "<...>.brelpak"
  bool lua = false;
  eng::BundleWriter writer;
  std::map<std::string, std::string> shortNames;  // lower-cased file name -> source (scripts)
};

struct Module {
  int32_t id = 0;
  std::string loadscene, luapackage;
  std::vector<std::string> files;  // bundle file names, in order
  std::vector<int32_t> luaFlags;
};

class Builder {
 public:
  explicit Builder(const PackOptions& o) : o_(o) {}

  void Build(const fs::path& stagingOut, const fs::path& stagingApp) {
    const fs::path src(o_.source);
    if (!fs::is_directory(src)) throw PackError("no source folder " + o_.source);
    CheckName(o_.platform, "platform");
    ScanScripts(src / "scripts");
    ScanAssets(src / "assets");
    ReadContentJson(src / "content.json");

    // Bundles, then the manifests over them.
    std::map<std::string, std::pair<std::string, int64_t>> sums;  // name -> md5, size
    for (auto& [name, b] : bundles_) {
      const fs::path file = stagingOut / o_.platform / name;
      fs::create_directories(file.parent_path());
      std::string error;
      if (!b.writer.Write(file.string(), &error)) throw PackError(error);
      const std::string bytes = ReadAll(file);
      sums[name] = {content::Md5Hasher::Of(bytes), static_cast<int64_t>(bytes.size())};
    }
    auto line = [&](const std::string& name) {
      return "/" + o_.platform + "/" + name + "|" + sums[name].first + "|" + std::to_string(sums[name].second) + "\n";
    };
    std::string files;
    for (auto& [name, s] : sums) files += line(name);
    WriteAll(stagingOut / "files.txt", files);
    WriteAll(stagingOut / "version.json", version_);
    WriteAll(stagingOut / "gamelist.json", GameListJson());
    std::string atlases;
    for (auto& [atlas, bundle] : atlases_) atlases += atlas + "|" + bundle + "\n";
    WriteAll(stagingOut / "spriteAtlas.txt", atlases);
    if (!o_.signKey.empty()) {
      for (const char* manifest : kManifests) {
        std::string error;
        auto sig = content::ManifestSignature::Sign(o_.signKey, ReadAll(stagingOut / manifest), &error);
        if (!sig) throw PackError("cannot sign " + std::string(manifest) + ": " + error);
        WriteAll(stagingOut / (std::string(manifest) + std::string(content::ManifestSignature::kSuffix)), *sig + "\n");
      }
    }

    if (!stagingApp.empty()) {
      std::set<std::string> shipped;
      for (int32_t id : packaged_)
        for (auto& m : modules_)
          if (m.id == id) shipped.insert(m.files.begin(), m.files.end());
      shipped.insert(packagedBundles_.begin(), packagedBundles_.end());
      std::string packagedFiles;
      for (auto& name : shipped) {
        packagedFiles += line(name);
        const fs::path to = stagingApp / o_.platform / o_.platform / name;
        fs::create_directories(to.parent_path());
        fs::copy_file(stagingOut / o_.platform / name, to, fs::copy_options::overwrite_existing);
      }
      WriteAll(stagingApp / o_.platform / "files.txt", packagedFiles);
    }
  }

 private:
  Bundle& NewBundle(const std::string& name, bool lua, const std::string& from) {
    CheckName(name, "bundle name from " + from);
    auto [it, added] = bundles_.try_emplace(name);
    if (!added) throw PackError("two sources make the bundle " + name + " (the second is " + from + ")");
    it->second.name = name;
    it->second.lua = lua;
    return it->second;
  }

  void AddScript(Bundle& b, const fs::path& file, const std::string& rel) {
    const std::string shortName = eng::AsciiLower(BaseName(rel));
    auto [it, added] = b.shortNames.emplace(shortName, rel);
    if (!added)
      throw PackError("scripts " + it->second + " and " + rel + " share the file name " + shortName + " in bundle " + b.name);
    std::string bytes = ReadAll(file);
    if (ExtensionOf(rel) == "lua") {
      std::string error;
      auto scrambled = content::ScrambleScript(bytes, o_.key, o_.head, &error);
      if (!scrambled) throw PackError("script " + rel + ": " + error);
      bytes = std::move(*scrambled);
    }
    b.writer.Add("assets/resproject/lua/resources/" + eng::AsciiLower(rel), std::string_view(bytes));
  }

  void ScanScripts(const fs::path& dir) {
    if (!fs::exists(dir)) return;
    for (auto& e : Children(dir)) {
      const std::string top = e.path().filename().string();
      if (e.is_directory()) {
        Bundle& b = NewBundle(eng::AsciiLower(top) + ".brelpak", true, "scripts/" + top);
        scriptBundles_[top] = b.name;
        for (auto& rel : FilesBelow(e.path())) AddScript(b, e.path() / rel, top + "/" + rel);
      } else if (e.is_regular_file()) {
        const std::string stem = top.substr(0, top.find('.'));
        Bundle& b = NewBundle(eng::AsciiLower(stem) + ".brelpak", true, "scripts/" + top);
        scriptBundles_[stem] = b.name;
        AddScript(b, e.path(), top);
      }
    }
  }

  void ScanAssets(const fs::path& dir) {
    if (!fs::exists(dir)) return;
    for (auto& p : Children(dir)) {
      const std::string project = p.path().filename().string();
      if (!p.is_directory()) throw PackError("assets/" + project + " is not a project folder");
      if (project.find('_') != std::string::npos)
        throw PackError("project folder assets/" + project + " must not contain \"_\" (bundle names split there)");
      for (auto& k : Children(p.path())) {
        const std::string kind = k.path().filename().string();
        if (!k.is_directory()) throw PackError("assets/" + project + "/" + kind + " is not a kind folder");
        const std::string bundleBase = eng::AsciiLower(project) + "_" + eng::AsciiLower(kind);
        Bundle& b = NewBundle(bundleBase + ".brelpak", false, "assets/" + project + "/" + kind);
        assetBundles_.insert(bundleBase);
        std::map<std::string, std::string> stored;
        for (auto& rel : FilesBelow(k.path())) {
          const std::string where = "assets/" + project + "/" + kind + "/" + rel;
          const std::string entry = "assets/resproject/" + eng::AsciiLower(project) + "/resources/" + eng::AsciiLower(rel);
          auto [it, added] = stored.emplace(entry, where);
          if (!added) throw PackError(it->second + " and " + where + " differ only in case");
          const std::string bytes = ReadAll(k.path() / rel);
          const std::string ext = ExtensionOf(rel);
          if (ext == "prefab" || ext == "spriteatlas" || ext == "json") {
            rapidjson::Document doc;
            ParseJson(doc, bytes, where, JsonSyntax::Relaxed);
            if (ext == "spriteatlas") AddAtlas(doc, b.name, rel, where, k.path());
          }
          b.writer.Add(entry, std::string_view(bytes));
        }
      }
    }
  }

  void AddAtlas(const rapidjson::Document& doc, const std::string& bundle, const std::string& rel, const std::string& where,
                const fs::path& kindDir) {
    auto tex = doc.IsObject() ? doc.FindMember("texture") : doc.MemberEnd();
    if (!doc.IsObject() || tex == doc.MemberEnd() || !tex->value.IsString())
      throw PackError(where + ": a sprite atlas names its \"texture\"");
    const std::string texture = tex->value.GetString();
    const fs::path folder = fs::path(rel).parent_path();
    if (texture.find("..") != std::string::npos || !fs::is_regular_file(kindDir / folder / texture))
      throw PackError(where + ": its texture " + texture + " is not beside it");
    std::string atlas = BaseName(rel);
    atlas = atlas.substr(0, atlas.rfind('.'));
    atlases_.emplace(atlas, bundle);
  }

  static std::string TextOf(const rapidjson::Value& v) {
    if (v.IsString()) return v.GetString();
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    v.Accept(w);
    return sb.GetString();
  }

  void ReadContentJson(const fs::path& path) {
    rapidjson::Document doc;
    ParseJson(doc, ReadAll(path), "content.json", JsonSyntax::Relaxed);
    RequireObject(doc, "content.json");
    // Read through const values: rapidjson's non-const member iterators compare ambiguously in C++20.
    const rapidjson::Value& root = doc;

    // version.json: the known keys in a fixed order, each kept as given.
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    w.StartObject();
    auto version = root.FindMember("version");
    if (version != root.MemberEnd()) {
      if (!version->value.IsObject()) throw PackError("content.json: \"version\" is not an object");
      for (const char* key : {"resVersion", "netVersion", "shareVersion", "clearCache"}) {
        auto it = version->value.FindMember(key);
        if (it == version->value.MemberEnd()) continue;
        if (std::string(key) == "resVersion" && !it->value.IsString())
          throw PackError("content.json: \"resVersion\" must be a text");
        if (it->value.IsObject() || it->value.IsArray()) throw PackError(std::string("content.json: \"") + key + "\" must be a value");
        w.Key(key);
        it->value.Accept(w);
      }
    }
    w.EndObject();
    version_ = sb.GetString();

    auto modules = root.FindMember("modules");
    if (modules == root.MemberEnd() || !modules->value.IsArray()) throw PackError("content.json: \"modules\" must be an array");
    std::set<int32_t> ids;
    int index = 0;
    for (auto& m : modules->value.GetArray()) {
      const std::string where = "content.json: modules[" + std::to_string(index++) + "]";
      if (!m.IsObject()) throw PackError(where + " is not an object");
      Module mod;
      auto id = m.FindMember("id");
      if (id == m.MemberEnd() || !id->value.IsInt()) throw PackError(where + ": \"id\" must be a 32-bit integer");
      mod.id = id->value.GetInt();
      if (!ids.insert(mod.id).second) throw PackError(where + ": module id " + std::to_string(mod.id) + " appears twice");
      for (auto [key, target] : {std::pair{"loadscene", &mod.loadscene}, std::pair{"luapackage", &mod.luapackage}}) {
        auto it = m.FindMember(key);
        if (it == m.MemberEnd()) continue;
        if (!it->value.IsString()) throw PackError(where + ": \"" + key + "\" must be a text");
        *target = it->value.GetString();
      }
      auto list = [&](const char* key) {
        std::vector<std::string> out;
        auto it = m.FindMember(key);
        if (it == m.MemberEnd()) return out;
        if (!it->value.IsArray()) throw PackError(where + ": \"" + key + "\" must be an array of names");
        for (auto& v : it->value.GetArray()) {
          if (!v.IsString()) throw PackError(where + ": \"" + key + "\" must be an array of names");
          CheckName(v.GetString(), where + ": \"" + key + "\"");
          out.push_back(v.GetString());
        }
        return out;
      };
      for (auto& s : list("scripts")) {
        auto it = scriptBundles_.find(s);
        if (it == scriptBundles_.end()) throw PackError(where + ": no script folder or file " + s + " under scripts/");
        mod.files.push_back(it->second);
        mod.luaFlags.push_back(1);
      }
      for (auto& a : list("assets")) {
        const std::string base = eng::AsciiLower(a);
        if (!assetBundles_.count(base)) throw PackError(where + ": no asset bundle " + a + " (assets/<project>/<kind>/)");
        mod.files.push_back(base + ".brelpak");
        mod.luaFlags.push_back(0);
      }
      modules_.push_back(std::move(mod));
    }

    auto packaged = root.FindMember("packaged");
    if (packaged == root.MemberEnd()) {
      if (ids.count(1)) packaged_.push_back(1);
    } else {
      if (!packaged->value.IsArray())
        throw PackError("content.json: \"packaged\" must be an array of module ids and bundle names");
      for (auto& v : packaged->value.GetArray()) {
        if (v.IsString()) {
          // One bundle of a module ("framework.brelpak"): the app ships that file alone.
          const std::string name = eng::AsciiLower(v.GetString());
          if (!bundles_.count(name)) throw PackError("content.json: \"packaged\" names an unknown bundle " + name);
          packagedBundles_.push_back(name);
          continue;
        }
        if (!v.IsInt() || !ids.count(v.GetInt())) throw PackError("content.json: \"packaged\" names an unknown module");
        packaged_.push_back(v.GetInt());
      }
    }
  }

  std::string GameListJson() const {
    content::GameList list;
    for (auto& m : modules_) {
      auto item = std::make_shared<content::GameItem>();
      item->id = m.id;
      item->loadscene = m.loadscene;
      item->luapackage = m.luapackage;
      for (size_t i = 0; i < m.files.size(); ++i) {
        auto d = std::make_shared<content::FileDetail>();
        d->name = m.files[i];
        d->lua = m.luaFlags[i];
        item->file.push_back(d);
      }
      list.gameitem.push_back(item);
    }
    return list.ToString();
  }

  const PackOptions& o_;
  std::map<std::string, Bundle> bundles_;
  std::map<std::string, std::string> scriptBundles_;  // top-level script name -> bundle file
  std::set<std::string> assetBundles_;                // "<project>_<kind>"
  std::multimap<std::string, std::string> atlases_;   // atlas name -> bundle
  std::vector<Module> modules_;
  std::vector<int32_t> packaged_;
  std::vector<std::string> packagedBundles_;
  std::string version_;
};

// The files a build owns in an output folder: the manifests and the content folder's files.
std::set<std::string> OwnedFiles(const fs::path& root, const std::vector<std::string>& tops, const std::string& contentDir) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto& t : tops)
    if (fs::is_regular_file(root / t, ec)) out.insert(t);
  if (fs::is_directory(root / contentDir, ec))
    for (auto& e : fs::directory_iterator(root / contentDir, ec))
      if (e.is_regular_file()) out.insert(contentDir + "/" + e.path().filename().string());
  return out;
}

}  // namespace

PackResult Pack(const PackOptions& o) {
  return RunStaged(o.out, ".staging", o.dryRun, [&o](const fs::path& staging, const fs::path& out) {
    // The manifests and their signatures (a build without a key removes signatures left by an
    // earlier signed build, which would no longer match).
    std::vector<std::string> tops;
    for (const char* m : kManifests) {
      tops.push_back(m);
      tops.push_back(std::string(m) + std::string(content::ManifestSignature::kSuffix));
    }
    const auto owned = [](std::vector<std::string> files, std::string contentDir) {
      return [files = std::move(files), contentDir = std::move(contentDir)](const fs::path& root) {
        return OwnedFiles(root, files, contentDir);
      };
    };
    std::vector<OutputArea> areas;
    areas.push_back({"out:", staging / "out", out, owned(tops, o.platform)});
    if (!o.appContent.empty())
      areas.push_back({"app:", staging / "app", fs::absolute(o.appContent).lexically_normal(),
                       owned({o.platform + "/files.txt"}, o.platform + "/" + o.platform)});
    Builder(o).Build(areas[0].staging, areas.size() > 1 ? areas[1].staging : fs::path());
    return areas;
  });
}

}  // namespace pack
