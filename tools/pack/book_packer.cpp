#include "tools/pack/book_packer.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "content/ContentFileName.h"
#include "content/Md5Hasher.h"
#include "tools/pack/pack_files.h"

namespace pack {
namespace fs = std::filesystem;

namespace {

// Every regular file below `root` (relative, sorted); dot files skipped.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return out;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name.front() == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) out.insert(fs::relative(it->path(), root).generic_string());
  }
  return out;
}

// A book's files in the order of its resource list: the story document first, then by name.
std::vector<std::string> BookFiles(const fs::path& dir, const std::string& where) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.empty() && name.front() == '.') continue;
    if (!e.is_regular_file()) throw PackError(where + "/" + name + ": a book folder holds files only");
    std::string why;
    if (!content::IsSafeBareFileName(name, &why)) throw PackError(where + "/" + name + ": " + why);
    files.push_back(name);
  }
  if (ec) throw PackError("cannot list " + dir.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    if ((a == "story.json") != (b == "story.json")) return a == "story.json";
    return a < b;
  });
  return files;
}

std::string Text(const rapidjson::Value& obj, const char* key) {
  auto it = obj.FindMember(key);
  return it != obj.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
}

void Build(const BookPackOptions& o, const fs::path& staging) {
  const fs::path src(o.source);
  if (!fs::is_directory(src)) throw PackError("no book source folder " + o.source);
  rapidjson::Document app, tags;
  const std::string appText = ReadAll(src / "app.json"), tagText = ReadAll(src / "book-tag-list.json");
  ParseJson(app, appText, "app.json");
  RequireObject(app, "app.json");
  ParseJson(tags, tagText, "book-tag-list.json");
  RequireObject(tags, "book-tag-list.json");
  WriteAll(staging / "upload/book-app/app.json", appText);
  WriteAll(staging / "upload/book-app/book-tag-list.json", tagText);

  const rapidjson::Value& root = app;
  auto books = root.FindMember("books");
  if (books == root.MemberEnd() || !books->value.IsArray()) throw PackError("app.json: \"books\" must be an array");
  std::set<std::string> listed;
  for (const auto& b : books->value.GetArray()) {
    if (!b.IsObject() || !b.HasMember("id") || !b["id"].IsInt()) throw PackError("app.json: every book has an integer \"id\"");
    const std::string id = std::to_string(b["id"].GetInt());
    const std::string where = "app.json: book " + id;
    if (!listed.insert(id).second) throw PackError(where + " appears twice");
    const std::string prefix = "/upload/books/" + id + "/";
    if (Text(b, "res") != prefix + "res.json") throw PackError(where + ": \"res\" must be \"" + prefix + "res.json\"");
    if (!fs::is_directory(src / id)) throw PackError(where + ": no folder " + id + "/ beside app.json");
    const std::string cover = Text(b, "cover");
    if (!cover.empty() && (cover.rfind(prefix, 0) != 0 || !fs::is_regular_file(src / id / cover.substr(prefix.size()))))
      throw PackError(where + ": its cover " + cover + " is not a file of its folder");
    const std::string coverName = cover.empty() ? std::string() : cover.substr(prefix.size());

    rapidjson::StringBuffer sb;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(sb);
    w.SetIndent(' ', 1);
    w.StartObject();
    int n = 0;
    for (const auto& name : BookFiles(src / id, id)) {
      if (name == "res.json") throw PackError(id + "/res.json: the resource list is made by the build, not written by hand");
      const std::string bytes = ReadAll(src / id / name);
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) {
        rapidjson::Document d;
        ParseJson(d, bytes, id + "/" + name);
        RequireObject(d, id + "/" + name);
      }
      WriteAll(staging / "upload/books" / id / name, bytes);
      if (name == coverName) continue;
      ++n;
      w.Key(("r" + std::to_string(n)).c_str());
      w.StartObject();
      w.Key("uri");
      w.String((prefix + name).c_str());
      w.Key("md5");
      w.String(content::Md5Hasher::Of(bytes).c_str());
      w.Key("size");
      w.Int64(static_cast<int64_t>(bytes.size()));
      w.Key("sort_id");
      w.Int(n);
      w.EndObject();
    }
    w.EndObject();
    if (n == 0) throw PackError(where + ": its folder has no files");
    WriteAll(staging / "upload/books" / id / "res.json", std::string(sb.GetString(), sb.GetSize()) + "\n");
  }
  for (const auto& e : fs::directory_iterator(src)) {
    if (!e.is_directory()) continue;
    const std::string name = e.path().filename().string();
    if (!name.empty() && name.front() != '.' && !listed.count(name))
      throw PackError(name + "/ is not a book of app.json");
  }
}

// What a build owns in the output: the two catalogue files and everything below upload/books/.
std::set<std::string> Owned(const fs::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  for (const char* f : {"upload/book-app/app.json", "upload/book-app/book-tag-list.json"})
    if (fs::is_regular_file(root / f, ec)) out.insert(f);
  for (const auto& f : FilesBelow(root / "upload/books")) out.insert("upload/books/" + f);
  return out;
}

}  // namespace

PackResult PackBooks(const BookPackOptions& o) {
  return RunStaged(o.out, ".books", o.dryRun, [&o](const fs::path& staging, const fs::path& out) {
    Build(o, staging);
    return std::vector<OutputArea>{{"cdn:", staging, out, Owned}};
  });
}

}  // namespace pack
