#include "content/ContentJson.h"

#include <rapidjson/error/en.h>

namespace content {

bool ParseOutsideJson(std::string_view text, rapidjson::Document& doc, std::string* error) {
  doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (!doc.HasParseError()) return true;
  if (error)
    *error = "JSON does not parse at offset " + std::to_string(doc.GetErrorOffset()) + ": " +
             rapidjson::GetParseError_En(doc.GetParseError());
  return false;
}

}  // namespace content
