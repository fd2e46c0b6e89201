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

// Whether `v` nests no deeper than `maxDepth` arrays and objects (a scalar has depth 0), found
// without recursion: RapidJSON's writer and comparisons recurse, so outside values pass this first.
bool JsonDepthAtMost(const rapidjson::Value& v, size_t maxDepth);

}  // namespace content
