#include "core/Utf16.h"

namespace app {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i] into cp, advancing i. A malformed sequence gives false and
// skips one byte (or the maximal valid prefix), as the usual UTF-8 decoders do.
bool Decode(std::string_view s, size_t& i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    cp = b0;
    return true;
  }
  int len;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  size_t j = i + 1;
  for (int k = 1; k < len; ++k, ++j) {
    if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
      i = j;
      return false;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
  }
  i = j;
  return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// The code point at s[i], U+FFFD for a malformed sequence.
char32_t Next(std::string_view s, size_t& i) {
  char32_t cp = 0;
  return Decode(s, i, cp) ? cp : kReplacement;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) AppendUtf16(out, Next(utf8, i));
  return out;
}

bool Utf8ToUtf16Strict(std::string_view utf8, std::u16string& out, size_t* badAt) {
  out.clear();
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const size_t at = i;
    char32_t cp = 0;
    if (!Decode(utf8, i, cp)) {
      if (badAt) *badAt = at;
      return false;
    }
    AppendUtf16(out, cp);
  }
  return true;
}

namespace {
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD, or stops the conversion when `strict`.
bool Encode(std::u16string_view s, std::string& out, bool strict) {
  out.clear();
  out.reserve(s.size() + s.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      if (strict) return false;
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return true;
}
}  // namespace

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  Encode(s, out, false);
  return out;
}

bool Utf16ToUtf8Strict(std::u16string_view utf16, std::string& out) { return Encode(utf16, out, true); }

size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  size_t i = 0;
  while (i < utf8.size()) n += Next(utf8, i) >= 0x10000 ? 2 : 1;
  return n;
}

}  // namespace app
