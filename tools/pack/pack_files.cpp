/*
 * Reads and writes whole files, parses JSON, and swaps a finished build into its output folder.
 * RunStaged makes a temporary folder beside the output, lets the caller's function fill it, and
 * passes the areas it returns to Apply, which compares staged files with present ones before it
 * moves or deletes anything. The helpers throw on failure; RunStaged catches the exception, puts
 * its text in the result and then clears the staging folder.
 */
#include "tools/pack/pack_files.h"

#include <rapidjson/error/en.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace pack {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw PackError("cannot read " + p.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw PackError("cannot write " + p.string());
}

void ParseJson(rapidjson::Document& doc, const std::string& text, const std::string& where, JsonSyntax syntax) {
  if (syntax == JsonSyntax::Relaxed)
    doc.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(text.data(), text.size());
  else
    doc.Parse(text.data(), text.size());
  if (doc.HasParseError())
    throw PackError(where + ": JSON does not parse at offset " + std::to_string(doc.GetErrorOffset()) + ": " +
                    rapidjson::GetParseError_En(doc.GetParseError()));
}

void RequireObject(const rapidjson::Value& value, const std::string& where) {
  if (!value.IsObject()) throw PackError(where + ": not a JSON object");
}

namespace {

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // Sizes come first so that files of different length need no reading. On error file_size returns
  // the largest value, which looks like a mismatch when one call fails; when both fail, ec is what
  // gives false.
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  return ReadAll(a) == ReadAll(b);
}

void Apply(const std::vector<OutputArea>& areas, bool dryRun, std::vector<FileChange>& changes) {
  struct Move {
    fs::path from, to;
  };
  std::vector<Move> moves;
  std::vector<fs::path> removals;
  for (const auto& a : areas) {
    // Both sets must hold paths relative to their root, since the names are joined to staging and
    // to target. With made {a, b} and had {b, c}, a is Added, b is compared and c is Removed.
    const auto made = a.owned(a.staging);
    const auto had = a.owned(a.target);
    for (const auto& f : made) {
      const fs::path target = a.target / f;
      FileChange::Kind kind = FileChange::Added;
      if (had.count(f)) kind = SameBytes(a.staging / f, target) ? FileChange::Unchanged : FileChange::Changed;
      changes.push_back({kind, a.label + f});
      if (kind != FileChange::Unchanged) moves.push_back({a.staging / f, target});
    }
    for (const auto& f : had)
      if (!made.count(f)) {
        changes.push_back({FileChange::Removed, a.label + f});
        removals.push_back(a.target / f);
      }
  }
  std::sort(changes.begin(), changes.end(), [](auto& x, auto& y) { return x.path < y.path; });
  if (dryRun) return;
  std::error_code ec;
  for (const auto& m : moves) {
    fs::create_directories(m.to.parent_path());
    // Rename replaces an existing file but cannot cross file systems, and an area's target may lie
    // on another one; then the bytes are copied and the staged original goes with the staging
    // folder.
    fs::rename(m.from, m.to, ec);
    if (ec) {
      ec.clear();
      fs::copy_file(m.from, m.to, fs::copy_options::overwrite_existing);
    }
  }
  // Removals follow the moves, so an exception while moving leaves the outdated files in place.
  for (const auto& r : removals) fs::remove(r, ec);
}

}  // namespace

PackResult RunStaged(const std::string& out, const std::string& suffix, bool dryRun,
                     const std::function<std::vector<OutputArea>(const fs::path& staging, const fs::path& out)>& build) {
  PackResult result;
  if (out.empty()) {
    result.error = "no output folder";
    return result;
  }
  const fs::path outPath = fs::absolute(out).lexically_normal();
  std::error_code ec;
  fs::create_directories(outPath.parent_path(), ec);
  std::string tmpl = (outPath.parent_path() / (outPath.filename().string() + suffix + "-XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) {
    result.error = "cannot make a staging folder beside " + outPath.string();
    return result;
  }
  const fs::path staging(tmpl);
  try {
    Apply(build(staging, outPath), dryRun, result.changes);
    result.ok = true;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  fs::remove_all(staging, ec);
  return result;
}

}  // namespace pack
