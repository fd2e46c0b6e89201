// JSON from outside (manifests, the book catalogue, book resource lists) parsed the one way the
// content classes parse it: RapidJSON's iterative parser, so that no nesting depth can overflow the
// stack, and a refusal worded with its offset.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace content {

// False (with `error`, when given: "JSON does not parse at offset N: ...") when the text is not JSON.
bool ParseOutsideJson(std::string_view text, rapidjson::Document& doc, std::string* error = nullptr);

}  // namespace content
