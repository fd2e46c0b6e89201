// What the content build and the book build share: reading and writing whole files, parsing JSON
// with the place named in the error, and staging a build beside its output folder so that an error
// touches nothing in it. Every failure throws PackError, which the entry points turn into
// PackResult::error.
#pragma once

#include <rapidjson/document.h>

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/pack/content_packer.h"

namespace pack {

struct PackError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ReadAll(const std::filesystem::path& p);
// Creates the parent folders; replaces the file.
void WriteAll(const std::filesystem::path& p, const std::string& bytes);

enum class JsonSyntax { Strict, Relaxed };  // Relaxed: comments and trailing commas allowed
void ParseJson(rapidjson::Document& doc, const std::string& text, const std::string& where,
               JsonSyntax syntax = JsonSyntax::Strict);
void RequireObject(const rapidjson::Value& value, const std::string& where);

// One output folder of a build: what the build staged for it, where it goes, and which files
// below a root the build owns (files it owns that the build no longer makes are removed).
struct OutputArea {
  std::string label;  // the prefix of its changes' paths ("out:", "app:", "cdn:")
  std::filesystem::path staging, target;
  std::function<std::set<std::string>(const std::filesystem::path& root)> owned;
};

// Makes a staging folder beside `out` ("<out><suffix>-XXXXXX"), runs `build` into it (given the
// staging folder and `out` made absolute), then lists
// every area's changes (sorted by path) and, unless `dryRun`, moves the changed files into place
// and removes the files no longer made. The staging folder is removed in every case.
PackResult RunStaged(const std::string& out, const std::string& suffix, bool dryRun,
                     const std::function<std::vector<OutputArea>(const std::filesystem::path& staging, const std::filesystem::path& out)>& build);

}  // namespace pack
