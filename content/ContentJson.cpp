#include "content/ContentJson.h"

#include <rapidjson/error/en.h>

#include <utility>
#include <vector>

namespace content {

bool ParseOutsideJson(std::string_view text, rapidjson::Document& doc, std::string* error) {
  doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (!doc.HasParseError()) return true;
  if (error)
    *error = "JSON does not parse at offset " + std::to_string(doc.GetErrorOffset()) + ": " +
             rapidjson::GetParseError_En(doc.GetParseError());
  return false;
}

bool JsonDepthAtMost(const rapidjson::Value& v, size_t maxDepth) {
  std::vector<std::pair<const rapidjson::Value*, size_t>> todo{{&v, 0}};
  while (!todo.empty()) {
    const auto [at, depth] = todo.back();
    todo.pop_back();
    if (!at->IsObject() && !at->IsArray()) continue;
    if (depth + 1 > maxDepth) return false;
    if (at->IsObject())
      for (auto& m : at->GetObject()) todo.emplace_back(&m.value, depth + 1);
    else
      for (auto& e : at->GetArray()) todo.emplace_back(&e, depth + 1);
  }
  return true;
}

}  // namespace content
