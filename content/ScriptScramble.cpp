#include "content/ScriptScramble.h"

#include <cstdint>

#include "core/Utf16.h"

namespace content {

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
  std::u16string text;
  if (!app::Utf8ToUtf16Strict(utf8, text)) {
    if (error) *error = "the script is not valid UTF-8";
    return std::nullopt;
  }
  XorInPlace(text, key, head.size());
  std::u16string out(kScrambleMarker);
  out += text;
  return app::Utf16ToUtf8(out);
}

}  // namespace content
