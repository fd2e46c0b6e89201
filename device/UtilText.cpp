#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <rapidjson/error/en.h>

#include "core/Utf16.h"
#include "device/Util.h"
#include "engine/text.h"

namespace device {
namespace {

// Integer text: optional white space, an optional sign, decimal digits.
template <class I>
I ParseInteger(std::string_view raw) {
  const std::string_view s = eng::TrimAsciiSpace(raw);
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  if (i >= s.size()) throw std::invalid_argument("Input string was not in a correct format: \"" + std::string(raw) + "\"");
  using U = std::make_unsigned_t<I>;
  const U limit = neg ? static_cast<U>(std::numeric_limits<I>::max()) + 1 : static_cast<U>(std::numeric_limits<I>::max());
  U v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9')
      throw std::invalid_argument("Input string was not in a correct format: \"" + std::string(raw) + "\"");
    const U digit = static_cast<U>(s[i] - '0');
    if (v > (limit - digit) / 10) throw std::overflow_error("Value was either too large or too small: \"" + std::string(raw) + "\"");
    v = v * 10 + digit;
  }
  return neg ? static_cast<I>(0 - v) : static_cast<I>(v);
}

double ParseFloating(std::string_view raw) {
  const std::string s(eng::TrimAsciiSpace(raw));
  const bool hex = s.find_first_of("xX") != std::string::npos;
  char* end = nullptr;
  errno = 0;
  const double d = s.empty() || hex ? 0 : std::strtod(s.c_str(), &end);
  if (s.empty() || hex || end != s.c_str() + s.size())
    throw std::invalid_argument("Input string was not in a correct format: \"" + std::string(raw) + "\"");
  return d;
}

// A number to an integer type, rounding half to even; NaN and values out of range overflow.
template <class I>
I RoundToInteger(double d) {
  const double r = std::nearbyint(d);  // the default rounding mode: to nearest, ties to even
  constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
  constexpr double hi = -lo;  // 2^31 or 2^63
  if (!(r >= lo && r < hi)) throw std::overflow_error("Value was either too large or too small for the integer type.");
  return static_cast<I>(r);
}

template <class I>
I ToInteger(const eng::Value& o) {
  using T = eng::Value::Type;
  switch (o.type()) {
    case T::None: return 0;
    case T::Bool: return o.AsBool() ? 1 : 0;
    case T::Int32:
    case T::Int64: {
      const int64_t v = o.AsInt();
      if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max())
        throw std::overflow_error("Value was either too large or too small for the integer type.");
      return static_cast<I>(v);
    }
    case T::Double: return RoundToInteger<I>(o.AsDouble());
    case T::Text: return ParseInteger<I>(o.AsText());
    default: throw std::invalid_argument("cannot convert " + o.ToString() + " to a number");
  }
}

std::string NormalisedEncoding(std::string_view name) {
  std::string n = text::AsciiLower(eng::TrimAsciiSpace(name));
  if (n == "utf8") return "utf-8";
  if (n == "unicode" || n == "utf-16le" || n == "utf16") return "utf-16";
  if (n == "bigendianunicode" || n == "unicodefffe") return "utf-16be";
  if (n == "utf-32le" || n == "utf32") return "utf-32";
  if (n == "ascii") return "us-ascii";
  if (n == "latin1" || n == "iso8859-1" || n == "l1") return "iso-8859-1";
  return n;
}

std::u32string CodePoints(std::string_view utf8) {
  const std::u16string u = app::Utf8ToUtf16(utf8);
  std::u32string out;
  for (size_t i = 0; i < u.size(); ++i) {
    char32_t c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

void PutUnit(eng::Bytes& out, uint32_t v, int width, bool bigEndian) {
  for (int i = 0; i < width; ++i) {
    const int shift = bigEndian ? (width - 1 - i) * 8 : i * 8;
    out.push_back(static_cast<uint8_t>(v >> shift));
  }
}

std::string FromUtf16Bytes(const uint8_t* p, size_t n, bool bigEndian) {
  std::u16string u;
  u.reserve(n / 2);
  for (size_t i = 0; i + 1 < n; i += 2)
    u.push_back(static_cast<char16_t>(bigEndian ? (p[i] << 8) | p[i + 1] : p[i] | (p[i + 1] << 8)));
  if (n % 2) u.push_back(0xFFFD);
  return app::Utf16ToUtf8(u);
}

std::string FromUtf32Bytes(const uint8_t* p, size_t n, bool bigEndian) {
  std::u16string u;
  for (size_t i = 0; i + 3 < n; i += 4) {
    const uint32_t c = bigEndian ? (uint32_t(p[i]) << 24) | (p[i + 1] << 16) | (p[i + 2] << 8) | p[i + 3]
                                 : p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (uint32_t(p[i + 3]) << 24);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      u.push_back(0xFFFD);
    } else if (c >= 0x10000) {
      u.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      u.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      u.push_back(static_cast<char16_t>(c));
    }
  }
  if (n % 4) u.push_back(0xFFFD);
  return app::Utf16ToUtf8(u);
}

void CheckRange(size_t length, int startIndex, int count) {
  if (startIndex < 0 || count < 0 || static_cast<size_t>(startIndex) > length ||
      static_cast<size_t>(count) > length - static_cast<size_t>(startIndex))
    throw std::out_of_range("Index and length must refer to a location within the string.");
}

}  // namespace

// ---- shared text helpers ----

std::string text::DecodeWithBom(const uint8_t* p, size_t n) {
  if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0) return FromUtf32Bytes(p + 4, n - 4, false);
  if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF) return FromUtf32Bytes(p + 4, n - 4, true);
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3, n -= 3;
  else if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return FromUtf16Bytes(p + 2, n - 2, false);
  else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return FromUtf16Bytes(p + 2, n - 2, true);
  // Valid UTF-8 passes through unchanged; malformed bytes become U+FFFD.
  const std::string_view s(reinterpret_cast<const char*>(p), n);
  return app::Utf16ToUtf8(app::Utf8ToUtf16(s));
}

// ---- conversions ----

int32_t Util::Int(const eng::Value& o) { return ToInteger<int32_t>(o); }
int64_t Util::Long(const eng::Value& o) { return ToInteger<int64_t>(o); }

float Util::Float(const eng::Value& o) {
  using T = eng::Value::Type;
  float f;
  switch (o.type()) {
    case T::None: f = 0; break;
    case T::Bool: f = o.AsBool() ? 1.0f : 0.0f; break;
    case T::Int32:
    case T::Int64: f = static_cast<float>(o.AsInt()); break;
    case T::Double: f = static_cast<float>(o.AsDouble()); break;
    case T::Text: f = static_cast<float>(ParseFloating(o.AsText())); break;
    default: throw std::invalid_argument("cannot convert " + o.ToString() + " to a number");
  }
  const double d = f;
  if (!std::isfinite(d) || std::fabs(d) >= 1e16) return f;
  return static_cast<float>(std::nearbyint(d * 100) / 100);
}

std::string Util::Uid(std::string_view uid) {
  const size_t at = uid.rfind('_');
  return std::string(at == std::string_view::npos ? uid : uid.substr(at + 1));
}

eng::Bytes Util::StringToBytes(std::string_view textIn, std::string_view encname) {
  const std::string enc = NormalisedEncoding(encname);
  eng::Bytes out;
  if (enc == "utf-8") {
    const std::string clean = app::Utf16ToUtf8(app::Utf8ToUtf16(textIn));
    out.assign(clean.begin(), clean.end());
    return out;
  }
  if (enc == "utf-16" || enc == "utf-16be") {
    for (char16_t u : app::Utf8ToUtf16(textIn)) PutUnit(out, u, 2, enc == "utf-16be");
    return out;
  }
  if (enc == "utf-32" || enc == "utf-32be") {
    for (char32_t c : CodePoints(textIn)) PutUnit(out, c, 4, enc == "utf-32be");
    return out;
  }
  if (enc == "us-ascii" || enc == "iso-8859-1") {
    const char32_t max = enc == "us-ascii" ? 0x7F : 0xFF;
    for (char32_t c : CodePoints(textIn)) out.push_back(static_cast<uint8_t>(c <= max ? c : '?'));
    return out;
  }
  throw std::invalid_argument("'" + std::string(encname) + "' is not a supported encoding name.");
}

std::string Util::BytesToString(const eng::Bytes& bytes, std::string_view encname) {
  const std::string enc = NormalisedEncoding(encname);
  const uint8_t* p = bytes.data();
  const size_t n = bytes.size();
  if (enc == "utf-8") return app::Utf16ToUtf8(app::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), n)));
  if (enc == "utf-16" || enc == "utf-16be") return FromUtf16Bytes(p, n, enc == "utf-16be");
  if (enc == "utf-32" || enc == "utf-32be") return FromUtf32Bytes(p, n, enc == "utf-32be");
  if (enc == "us-ascii" || enc == "iso-8859-1") {
    std::u16string u;
    for (size_t i = 0; i < n; ++i) u.push_back(enc == "us-ascii" && p[i] > 0x7F ? u'?' : static_cast<char16_t>(p[i]));
    return app::Utf16ToUtf8(u);
  }
  throw std::invalid_argument("'" + std::string(encname) + "' is not a supported encoding name.");
}

std::string Util::SubString(std::string_view textIn, int startIndex, int count) {
  const std::u16string u = app::Utf8ToUtf16(textIn);
  CheckRange(u.size(), startIndex, count);
  return app::Utf16ToUtf8(std::u16string_view(u).substr(static_cast<size_t>(startIndex), static_cast<size_t>(count)));
}

int Util::GetStringLength(std::string_view textIn) { return static_cast<int>(app::Utf16Length(textIn)); }

std::string Util::ReplaceString(std::string_view textIn, std::string_view oldStr, std::string_view newStr) {
  if (oldStr.empty()) throw std::invalid_argument("String cannot be of zero length. (oldStr)");
  return text::ReplaceAll(textIn, oldStr, newStr);
}

std::string Util::ReplaceStringBuilder(std::string_view textIn, std::string_view oldStr, std::string_view newStr,
                                       int startIndex, int count) {
  if (oldStr.empty()) throw std::invalid_argument("String cannot be of zero length. (oldValue)");
  const std::u16string u = app::Utf8ToUtf16(textIn);
  CheckRange(u.size(), startIndex, count);
  const std::u16string from = app::Utf8ToUtf16(oldStr);
  const std::u16string to = app::Utf8ToUtf16(newStr);
  const size_t begin = static_cast<size_t>(startIndex);
  const size_t end = begin + static_cast<size_t>(count);
  std::u16string out(u, 0, begin);
  size_t i = begin;
  while (i < end) {
    if (i + from.size() <= end && u.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out.push_back(u[i++]);
    }
  }
  out.append(u, end, std::u16string::npos);
  return app::Utf16ToUtf8(out);
}

namespace {

// The deepest nesting of arrays and objects, walked without recursion.
size_t JsonDepth(const rapidjson::Value& root) {
  struct Frame {
    const rapidjson::Value* v;
    size_t depth;
  };
  std::vector<Frame> stack{{&root, 1}};
  size_t deepest = 0;
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    if (f.v->IsArray()) {
      deepest = std::max(deepest, f.depth);
      for (const auto& e : f.v->GetArray()) stack.push_back({&e, f.depth + 1});
    } else if (f.v->IsObject()) {
      deepest = std::max(deepest, f.depth);
      for (const auto& m : f.v->GetObject()) stack.push_back({&m.value, f.depth + 1});
    }
  }
  return deepest;
}

}  // namespace

rapidjson::Document Util::JsonStrConvert(std::string_view json) {
  rapidjson::Document doc;
  // Iterative parsing: the text's nesting never reaches the C stack.
  doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
  if (doc.HasParseError())
    throw std::runtime_error(std::string("JSON parse error at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                             rapidjson::GetParseError_En(doc.GetParseError()));
  if (JsonDepth(doc) > kJsonMaxDepth)
    throw std::runtime_error("JSON text nested deeper than " + std::to_string(kJsonMaxDepth) + " levels");
  return doc;
}

}  // namespace device
