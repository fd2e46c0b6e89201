#include "lua/modules/rapidjson/number.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace lua_rapidjson {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number that std::from_chars found out of a double's range is below 1 in magnitude
// (so it underflowed) rather than above the largest double.
bool BelowOne(const char* p, const char* end) {
  if (p != end && *p == '-') ++p;
  while (p != end && *p == '0') ++p;  // leading zeros of the integer part
  long long integerDigits = 0;
  while (p != end && IsDigit(*p)) {
    ++integerDigits;
    ++p;
  }
  long long fractionZeros = 0;
  bool nonZeroFraction = false;
  if (p != end && *p == '.') {
    ++p;
    while (p != end && IsDigit(*p)) {
      if (!nonZeroFraction && *p == '0')
        ++fractionZeros;
      else
        nonZeroFraction = true;
      ++p;
    }
  }
  long long exponent = 0;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    while (p != end && IsDigit(*p)) {
      if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
      ++p;
    }
    if (negative) exponent = -exponent;
  }
  if (integerDigits > 0) return integerDigits - 1 + exponent < 0;
  if (!nonZeroFraction) return true;  // zero
  return exponent - fractionZeros - 1 < 0;
}

// The end of the JSON number starting at `begin`, or `begin` when none starts there.
size_t ScanNumber(const char* text, size_t length, size_t begin) {
  size_t i = begin;
  if (i < length && text[i] == '-') ++i;
  if (i >= length || !IsDigit(text[i])) return begin;
  if (text[i] == '0') {
    ++i;
  } else {
    while (i < length && IsDigit(text[i])) ++i;
  }
  if (i + 1 < length && text[i] == '.' && IsDigit(text[i + 1])) {
    i += 2;
    while (i < length && IsDigit(text[i])) ++i;
  }
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < length && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < length && IsDigit(text[j])) {
      while (j < length && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// A number the reader may refuse while scanning: an exponent above 308 or an integer part of
// more than 308 digits.
bool MayBeRefused(const char* p, const char* end) {
  if (*p == '-') ++p;
  const char* digits = p;
  while (p != end && IsDigit(*p)) ++p;
  if (p - digits > 308) return true;
  while (p != end && *p != 'e' && *p != 'E') ++p;
  if (p == end) return false;
  ++p;
  if (p != end && (*p == '+' || *p == '-')) {
    if (*p == '-') return false;
    ++p;
  }
  while (p != end && *p == '0') ++p;
  long long exponent = 0;
  for (; p != end && exponent <= 308; ++p) exponent = exponent * 10 + (*p - '0');
  return exponent > 308;
}

}  // namespace

JsonNumber ConvertNumber(const char* text, size_t length) {
  JsonNumber n;
  const char* end = text + length;
  auto r = std::from_chars(text, end, n.integer);
  if (r.ptr == end) {
    if (r.ec == std::errc()) {
      n.kind = JsonNumber::Kind::kInteger;
      return n;
    }
    if (text[0] != '-') {
      r = std::from_chars(text, end, n.unsignedInteger);
      if (r.ec == std::errc() && r.ptr == end) {
        n.kind = JsonNumber::Kind::kUnsigned;
        return n;
      }
    }
  }
  r = std::from_chars(text, end, n.floating);
  if (r.ptr == end) {
    if (r.ec == std::errc()) {
      n.kind = JsonNumber::Kind::kFloat;
      return n;
    }
    if (r.ec == std::errc::result_out_of_range && BelowOne(text, end)) {
      n.floating = text[0] == '-' ? -0.0 : 0.0;
      n.kind = JsonNumber::Kind::kFloat;
      return n;
    }
  }
  n.kind = JsonNumber::Kind::kTooBig;
  return n;
}

bool RewriteRefusedNumbers(const char* text, size_t length, size_t offset, std::string& out) {
  const size_t first = ScanNumber(text, length, offset);
  if (first == offset || ConvertNumber(text + offset, first - offset).kind == JsonNumber::Kind::kTooBig) return false;
  out.assign(text, length);
  char* s = out.data();
  bool inString = false;
  for (size_t i = offset; i < length;) {
    const char c = s[i];
    if (inString) {
      if (c == '\\')
        i += 2;
      else {
        inString = c != '"';
        ++i;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
      ++i;
      continue;
    }
    const size_t end = c == '-' || IsDigit(c) ? ScanNumber(s, length, i) : i;
    if (end == i) {
      ++i;
      continue;
    }
    if (MayBeRefused(s + i, s + end)) {
      const JsonNumber value = ConvertNumber(s + i, end - i);
      if (value.kind == JsonNumber::Kind::kFloat) {
        char shortest[40];
        auto r = std::to_chars(shortest, shortest + 32, value.floating);
        size_t n = static_cast<size_t>(r.ptr - shortest);
        if (std::memchr(shortest, '.', n) == nullptr && std::memchr(shortest, 'e', n) == nullptr) {
          shortest[n++] = '.';
          shortest[n++] = '0';
        }
        if (n <= end - i) {
          std::memcpy(s + i, shortest, n);
          std::memset(s + i + n, ' ', end - i - n);
        }
      }
    }
    i = end;
  }
  return true;
}

}  // namespace lua_rapidjson
