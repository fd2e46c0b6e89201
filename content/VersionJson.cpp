#include "content/VersionJson.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace content {
namespace {

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

std::string VersionJson::MajorVersionOf(std::string_view resVersion) {
  const size_t dot = resVersion.find('.');
  return std::string(dot == std::string_view::npos ? resVersion : resVersion.substr(0, dot));
}

std::optional<VersionJson> VersionJson::Parse(std::string_view text, std::string* error) {
  // Numbers are kept as the digits the document wrote ("netVersion": 3.10 stays "3.10"); the
  // iterative parser bounds the stack whatever the nesting.
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(text.data(), text.size());
  if (doc.HasParseError()) {
    SetError(error, "version.json does not parse at offset " + std::to_string(doc.GetErrorOffset()) + ": " +
                        rapidjson::GetParseError_En(doc.GetParseError()));
    return std::nullopt;
  }
  if (!doc.IsObject()) {
    SetError(error, "version.json is not a JSON object");
    return std::nullopt;
  }
  const rapidjson::Value& root = doc;
  VersionJson v;
  struct Key {
    const char* name;
    std::string* target;
    bool* present;
  } keys[] = {{"resVersion", &v.resVersion, &v.hasResVersion},
              {"netVersion", &v.netVersion, &v.hasNetVersion},
              {"shareVersion", &v.shareVersion, &v.hasShareVersion},
              {"clearCache", &v.clearCache, &v.hasClearCache}};
  for (const Key& k : keys) {
    auto it = root.FindMember(k.name);
    if (it == root.MemberEnd()) continue;
    const rapidjson::Value& value = it->value;
    if (value.IsObject() || value.IsArray()) {
      SetError(error, std::string("version.json: \"") + k.name + "\" holds an " + (value.IsObject() ? "object" : "array"));
      return std::nullopt;
    }
    if (k.target == &v.resVersion && !value.IsString()) {
      SetError(error, "version.json: \"resVersion\" is not a text");
      return std::nullopt;
    }
    if (value.IsString()) k.target->assign(value.GetString(), value.GetStringLength());  // numbers too (kept as text)
    else if (value.IsBool()) *k.target = value.GetBool() ? "true" : "false";
    else k.target->clear();  // null
    *k.present = true;
  }
  return v;
}

std::optional<int64_t> DottedVersionNumber(std::string_view version) {
  int64_t n = 0;
  bool digits = false;
  for (char c : version) {
    if (c == '.') continue;
    if (c < '0' || c > '9') return std::nullopt;
    if (n > (INT64_MAX - (c - '0')) / 10) return std::nullopt;
    n = n * 10 + (c - '0');
    digits = true;
  }
  if (!digits) return std::nullopt;
  return n;
}

}  // namespace content
