#include "content/ScriptScramble.h"

#include <cstdint>

#include "app/Utf16.h"

namespace content {

std::u16string Utf8ToUtf16(std::string_view s, bool* valid) {
  std::u16string out;
  out.reserve(s.size());
  bool ok = true;
  size_t i = 0;
  const size_t n = s.size();
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  while (i < n) {
    const uint8_t b = byte(i);
    uint32_t cp = 0;
    size_t len = 0;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    }
    bool good = len > 0 && i + len <= n;
    for (size_t k = 1; good && k < len; ++k) {
      const uint8_t c = byte(i + k);
      if ((c & 0xC0) != 0x80) good = false;
      else cp = (cp << 6) | (c & 0x3F);
    }
    if (good) {
      // Overlong forms, surrogates encoded directly and values past U+10FFFF are invalid.
      static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) good = false;
    }
    if (!good) {
      ok = false;
      out.push_back(u'\xFFFD');
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  if (valid) *valid = ok;
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) { return app::Utf16ToUtf8(s); }

bool IsUsableScrambleKey(std::u16string_view key, std::u16string_view head, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (key.size() != 16) return fail("the scrambling key must have 16 characters");
  if (head.size() != kScrambleMarker.size()) return fail("the scrambling head must have 3 characters");
  for (char16_t c : key)
    if (c >= 0x80) return fail("the scrambling key must be ASCII");
  return true;
}

namespace {
void XorInPlace(std::u16string& text, std::u16string_view key, size_t h) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t m = i % h;
    text[i] = static_cast<char16_t>(text[i] ^ key[m] ^ key[h - 1 - m]);
  }
}
}  // namespace

std::optional<std::string> ScrambleScript(std::string_view utf8, std::u16string_view key, std::u16string_view head,
                                          std::string* error) {
  if (!IsUsableScrambleKey(key, head, error)) return std::nullopt;
  bool valid = true;
  std::u16string text = Utf8ToUtf16(utf8, &valid);
  if (!valid) {
    if (error) *error = "the script is not valid UTF-8";
    return std::nullopt;
  }
  XorInPlace(text, key, head.size());
  std::u16string out(kScrambleMarker);
  out += text;
  return Utf16ToUtf8(out);
}

std::string DescrambleScript(std::string_view bytes, std::u16string_view key, std::u16string_view head) {
  std::u16string text = Utf8ToUtf16(bytes);
  if (text.size() < kScrambleMarker.size() || std::u16string_view(text).substr(0, kScrambleMarker.size()) != kScrambleMarker)
    return std::string(bytes);
  const size_t h = head.size();
  if (h == 0 || key.size() < h) return std::string(bytes);
  // The stored characters start after the marker; the result is H characters shorter.
  std::u16string body = text.substr(kScrambleMarker.size());
  if (text.size() < h) return std::string();
  body.resize(text.size() - h);
  XorInPlace(body, key, h);
  return Utf16ToUtf8(body);
}

}  // namespace content
