// JSON number texts to values, exactly. The reader hands numbers over as text
// (kParseNumbersAsStringsFlag) and they are converted here with std::from_chars, which rounds
// correctly, instead of by RapidJSON's own conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lua_rapidjson {

struct JsonNumber {
  enum class Kind {
    kInteger,   // an integer text that fits int64: `integer`
    kUnsigned,  // an integer text above INT64_MAX that fits uint64: `unsignedInteger`
    kFloat,     // anything else that a double holds, rounded to nearest: `floating`
    kTooBig,    // a magnitude beyond the largest double
  };
  Kind kind = Kind::kTooBig;
  int64_t integer = 0;
  uint64_t unsignedInteger = 0;
  double floating = 0;
};

// `text` is a number in JSON's grammar (the reader has checked it). A float too small for a
// double becomes a zero of its sign, as strtod gives it.
JsonNumber ConvertNumber(const char* text, size_t length);

// RapidJSON's reader refuses some numbers as too big while scanning them although their value
// fits a double: a zero with an exponent above 308 ("0e400") and a few integers of 309 digits
// just below the largest double. When a parse failed on such a number at `offset`, this copies
// the text into `out` with every number from there on whose exponent is above 308 or whose
// integer part has more than 308 digits, and whose value fits, replaced by a shorter text of
// the same value and kind padded with spaces (so every offset stays), and returns true. It
// returns false, leaving `out` undefined, when the number at `offset` really is too big.
bool RewriteRefusedNumbers(const char* text, size_t length, size_t offset, std::string& out);

}  // namespace lua_rapidjson
