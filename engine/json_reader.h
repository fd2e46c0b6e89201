// The one way the engine reads JSON that comes from outside (scene and template documents, sprite
// atlases): RapidJSON's iterative parser, so no input can exhaust the calling thread's stack; a
// bound on nesting, so that code walking the document recursively never meets a deeper tree than
// it expects; numbers converted exactly by std::from_chars instead of RapidJSON's own conversion;
// UTF-8 checked. Comments and trailing commas are allowed.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace eng {

struct JsonReadOptions {
  // Objects and arrays inside one another; the document itself is one level.
  unsigned maxDepth = 256;
};

// Parses `text` into `doc`. False, with `error` such as "not valid JSON at line 3, column 7
// (offset 41): nesting deeper than 256 levels", when the text does not parse or breaks a bound;
// `doc` is then null. Integers that fit 64 bits stay integers; other numbers become the nearest
// double (a number beyond the double range is an error, one too small for it reads as zero).
bool ReadJson(std::string_view text, rapidjson::Document& doc, std::string& error, const JsonReadOptions& options = {});

}  // namespace eng
