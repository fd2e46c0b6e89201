#include "engine/json_reader.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace eng {
namespace {

constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseCommentsFlag |
                            rapidjson::kParseTrailingCommasFlag | rapidjson::kParseValidateEncodingFlag |
                            rapidjson::kParseNumbersAsStringsFlag;

// Whether a decimal number too large or too small for a double is too large: the position of its
// first significant digit relative to the decimal point, plus its exponent.
bool Overflows(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  long long magnitude = 0;  // digits before the point, or minus the zeros after it
  bool significant = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (s[i] != '0') significant = true;
    if (significant) ++magnitude;
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      if (significant) continue;
      if (s[i] != '0') significant = true;
      else --magnitude;
    }
  }
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      if (exponent < 1000000000) exponent = exponent * 10 + (s[i] - '0');
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

// Passes the parser's events to the document, counting the depth and converting the numbers.
class Handler {
 public:
  Handler(rapidjson::Document& doc, unsigned maxDepth) : doc_(doc), maxDepth_(maxDepth) {}

  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  bool Int(int i) { return doc_.Int(i); }
  bool Uint(unsigned u) { return doc_.Uint(u); }
  bool Int64(int64_t i) { return doc_.Int64(i); }
  bool Uint64(uint64_t u) { return doc_.Uint64(u); }
  bool Double(double d) { return doc_.Double(d); }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
  bool StartObject() { return Enter() && doc_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) {
    --depth_;
    return doc_.EndObject(n);
  }
  bool StartArray() { return Enter() && doc_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --depth_;
    return doc_.EndArray(n);
  }

  // The parser has checked the number's grammar: [-] digits [. digits] [e [+-] digits].
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    const char* end = s + n;
    if (std::string_view(s, n).find_first_of(".eE") == std::string_view::npos) {
      if (*s == '-') {
        int64_t i = 0;
        if (auto r = std::from_chars(s, end, i); r.ec == std::errc() && r.ptr == end) return doc_.Int64(i);
      } else {
        uint64_t u = 0;
        if (auto r = std::from_chars(s, end, u); r.ec == std::errc() && r.ptr == end) return doc_.Uint64(u);
      }
    }
    double d = 0;
    const auto r = std::from_chars(s, end, d);
    if (r.ec == std::errc::result_out_of_range) {
      if (Overflows(std::string_view(s, n))) {
        problem = "the number " + std::string(s, std::min<size_t>(n, 40)) + (n > 40 ? "..." : "") +
                  " is too large";
        return false;
      }
      d = *s == '-' ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || r.ptr != end) {
      problem = "the number " + std::string(s, std::min<size_t>(n, 40)) + " cannot be read";
      return false;
    }
    return doc_.Double(d);
  }

  std::string problem;  // why the handler stopped the parse

 private:
  bool Enter() {
    if (++depth_ <= maxDepth_) return true;
    problem = "nesting deeper than " + std::to_string(maxDepth_) + " levels";
    return false;
  }

  rapidjson::Document& doc_;
  unsigned maxDepth_;
  unsigned depth_ = 0;
};

std::string Where(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + " (offset " + std::to_string(offset) + ")";
}

}  // namespace

bool ReadJson(std::string_view text, rapidjson::Document& doc, std::string& error, const JsonReadOptions& options) {
  rapidjson::ParseResult result;
  std::string problem;
  auto generate = [&](rapidjson::Document& target) {
    Handler handler(target, options.maxDepth);
    rapidjson::MemoryStream ms(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> is(ms);
    rapidjson::Reader reader;
    result = reader.Parse<kFlags>(is, handler);
    problem = std::move(handler.problem);
    return !result.IsError();
  };
  doc.SetNull();
  doc.Populate(generate);
  if (!result.IsError()) return true;
  doc.SetNull();
  const std::string why = !problem.empty() ? problem : rapidjson::GetParseError_En(result.Code());
  error = "not valid JSON at " + Where(text, result.Offset()) + ": " + why;
  return false;
}

}  // namespace eng
