#include "tools/pack/book_packer.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "content/ContentFileName.h"
#include "content/Md5Hasher.h"

namespace pack {
namespace fs = std::filesystem;

namespace {

struct BookError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw BookError("cannot read " + p.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw BookError("cannot write " + p.string());
}

void ParseJson(rapidjson::Document& doc, const std::string& text, const std::string& where) {
  doc.Parse(text.data(), text.size());
  if (doc.HasParseError())
    throw BookError(where + ": JSON does not parse at offset " + std::to_string(doc.GetErrorOffset()) + ": " +
                    rapidjson::GetParseError_En(doc.GetParseError()));
  if (!doc.IsObject()) throw BookError(where + ": not a JSON object");
}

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
    if (!e.is_regular_file()) throw BookError(where + "/" + name + ": a book folder holds files only");
    std::string why;
    if (!content::IsSafeBareFileName(name, &why)) throw BookError(where + "/" + name + ": " + why);
    files.push_back(name);
  }
  if (ec) throw BookError("cannot list " + dir.string() + ": " + ec.message());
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
  if (!fs::is_directory(src)) throw BookError("no book source folder " + o.source);
  rapidjson::Document app, tags;
  const std::string appText = ReadAll(src / "app.json"), tagText = ReadAll(src / "book-tag-list.json");
  ParseJson(app, appText, "app.json");
  ParseJson(tags, tagText, "book-tag-list.json");
  WriteAll(staging / "upload/book-app/app.json", appText);
  WriteAll(staging / "upload/book-app/book-tag-list.json", tagText);

  const rapidjson::Value& root = app;
  auto books = root.FindMember("books");
  if (books == root.MemberEnd() || !books->value.IsArray()) throw BookError("app.json: \"books\" must be an array");
  std::set<std::string> listed;
  for (const auto& b : books->value.GetArray()) {
    if (!b.IsObject() || !b.HasMember("id") || !b["id"].IsInt()) throw BookError("app.json: every book has an integer \"id\"");
    const std::string id = std::to_string(b["id"].GetInt());
    const std::string where = "app.json: book " + id;
    if (!listed.insert(id).second) throw BookError(where + " appears twice");
    const std::string prefix = "/upload/books/" + id + "/";
    if (Text(b, "res") != prefix + "res.json") throw BookError(where + ": \"res\" must be \"" + prefix + "res.json\"");
    if (!fs::is_directory(src / id)) throw BookError(where + ": no folder " + id + "/ beside app.json");
    const std::string cover = Text(b, "cover");
    if (!cover.empty() && (cover.rfind(prefix, 0) != 0 || !fs::is_regular_file(src / id / cover.substr(prefix.size()))))
      throw BookError(where + ": its cover " + cover + " is not a file of its folder");
    const std::string coverName = cover.empty() ? std::string() : cover.substr(prefix.size());

    rapidjson::StringBuffer sb;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(sb);
    w.SetIndent(' ', 1);
    w.StartObject();
    int n = 0;
    for (const auto& name : BookFiles(src / id, id)) {
      if (name == "res.json") throw BookError(id + "/res.json: the resource list is made by the build, not written by hand");
      const std::string bytes = ReadAll(src / id / name);
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) {
        rapidjson::Document d;
        ParseJson(d, bytes, id + "/" + name);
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
    if (n == 0) throw BookError(where + ": its folder has no files");
    WriteAll(staging / "upload/books" / id / "res.json", std::string(sb.GetString(), sb.GetSize()) + "\n");
  }
  for (const auto& e : fs::directory_iterator(src)) {
    if (!e.is_directory()) continue;
    const std::string name = e.path().filename().string();
    if (!name.empty() && name.front() != '.' && !listed.count(name))
      throw BookError(name + "/ is not a book of app.json");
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
  PackResult result;
  if (o.out.empty()) {
    result.error = "no output folder";
    return result;
  }
  const fs::path outPath = fs::absolute(o.out).lexically_normal();
  std::error_code ec;
  fs::create_directories(outPath.parent_path(), ec);
  std::string tmpl = (outPath.parent_path() / (outPath.filename().string() + ".books-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) {
    result.error = "cannot make a staging folder beside " + outPath.string();
    return result;
  }
  const fs::path staging(tmpl);
  try {
    Build(o, staging);
    const auto made = Owned(staging), had = Owned(outPath);
    std::vector<std::string> moves, removals;
    for (const auto& f : made) {
      FileChange::Kind kind = FileChange::Added;
      if (had.count(f)) kind = ReadAll(staging / f) == ReadAll(outPath / f) ? FileChange::Unchanged : FileChange::Changed;
      result.changes.push_back({kind, "cdn:" + f});
      if (kind != FileChange::Unchanged) moves.push_back(f);
    }
    for (const auto& f : had)
      if (!made.count(f)) {
        result.changes.push_back({FileChange::Removed, "cdn:" + f});
        removals.push_back(f);
      }
    std::sort(result.changes.begin(), result.changes.end(), [](auto& x, auto& y) { return x.path < y.path; });
    if (!o.dryRun) {
      for (const auto& f : moves) {
        fs::create_directories((outPath / f).parent_path());
        fs::rename(staging / f, outPath / f, ec);
        if (ec) {
          ec.clear();
          fs::copy_file(staging / f, outPath / f, fs::copy_options::overwrite_existing);
        }
      }
      for (const auto& f : removals) fs::remove(outPath / f, ec);
    }
    result.ok = true;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  fs::remove_all(staging, ec);
  return result;
}

}  // namespace pack
