#include "content/ScriptScramble.h"

#include <cstdint>

#include "core/Utf16.h"

namespace content {

std::u16string Utf8ToUtf16(std::string_view s, bool* valid) {
  std::u16string out;
  const bool ok = app::Utf8ToUtf16Strict(s, out);
  if (valid) *valid = ok;
  return ok ? out : app::Utf8ToUtf16(s);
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
