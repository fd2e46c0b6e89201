#include "host/ScriptDescramble.h"

#include <cstdint>

#include "core/AppConfig.h"
#include "core/Utf16.h"

namespace script {

namespace {

// The marker is ASCII, so the text starts with it exactly when its first bytes are the marker's.
bool StartsWithMarkerBytes(std::string_view s) {
  if (s.size() < kScriptMarker.size()) return false;
  for (size_t i = 0; i < kScriptMarker.size(); ++i)
    if (static_cast<char16_t>(static_cast<unsigned char>(s[i])) != kScriptMarker[i]) return false;
  return true;
}

DescrambleOutcome Damaged(std::string reason) {
  DescrambleOutcome o;
  o.kind = DescrambleOutcome::Damaged;
  o.reason = std::move(reason);
  return o;
}

}  // namespace

DescrambleOutcome DescrambleScriptText(std::string_view bytes, std::u16string_view key, std::u16string_view head) {
  if (!StartsWithMarkerBytes(bytes)) {
    DescrambleOutcome plain;
    plain.text.assign(bytes);
    return plain;
  }
  const size_t h = head.size();
  if (h == 0 || key.size() < h) return Damaged("the descrambling settings are unusable");

  std::u16string text;
  size_t bad = 0;
  if (!app::Utf8ToUtf16Strict(bytes, text, &bad)) {
    return Damaged(bad + 4 > bytes.size() ? "the scrambled text is cut off inside a character"
                                          : "the scrambled text is not valid UTF-8 at byte " + std::to_string(bad));
  }
  if (text.size() < h) return Damaged("the scrambled text is shorter than its marker");
  std::u16string body(text.size() - h, u'\0');
  for (size_t i = 0; i < body.size(); ++i) {
    const size_t m = i % h;
    body[i] = static_cast<char16_t>(text[i + h] ^ key[m] ^ key[h - 1 - m]);
  }
  DescrambleOutcome o;
  if (!app::Utf16ToUtf8Strict(body, o.text)) return Damaged("the restored text is not well-formed (the key does not fit it)");
  o.kind = DescrambleOutcome::Restored;
  return o;
}

std::optional<std::string> DescrambleWithAppSettings(std::string_view bytes, std::string* reason) {
  const auto& key = app::AppConfig::EncryptKey;
  const auto& head = app::AppConfig::EncryptHead;
  DescrambleOutcome o = DescrambleScriptText(bytes, std::u16string_view(key.data(), key.size()),
                                             std::u16string_view(head.data(), head.size()));
  if (o.kind == DescrambleOutcome::Damaged) {
    if (reason) *reason = std::move(o.reason);
    return std::nullopt;
  }
  return std::move(o.text);
}

}  // namespace script
