#include "script/host/ScriptDescramble.h"

#include <cstdint>

#include "app/AppConfig.h"
#include "app/Utf16.h"

namespace script {

namespace {

// Strict UTF-8 to UTF-16. Returns false at the first bad sequence; `decoded` then holds what came
// before it.
bool DecodeUtf8(std::string_view s, std::u16string& out, size_t* badAt) {
  out.clear();
  out.reserve(s.size());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char16_t>(b));
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      cp = b & 0x07;
    }
    bool good = len > 0 && i + len <= n;
    for (size_t k = 1; good && k < len; ++k) {
      const auto c = static_cast<uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) good = false;
      else cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (good && (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)) good = false;
    if (!good) {
      if (badAt) *badAt = i;
      return false;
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
  return true;
}

// UTF-16 to UTF-8; false on an unpaired surrogate.
bool EncodeUtf8(std::u16string_view s, std::string& out) {
  out.clear();
  out.reserve(s.size() + s.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return false;
    }
    app::AppendUtf8(out, cp);
  }
  return true;
}

bool StartsWithMarkerBytes(std::string_view s) {
  return s.size() >= 3 && s[0] == 'A' && s[1] == 'K' && s[2] == 'L';
}

DescrambleOutcome Damaged(std::string reason) {
  DescrambleOutcome o;
  o.kind = DescrambleOutcome::Damaged;
  o.reason = std::move(reason);
  return o;
}

}  // namespace

DescrambleOutcome DescrambleScriptText(std::string_view bytes, std::u16string_view key, std::u16string_view head) {
  // The marker is ASCII, so it is the first three bytes exactly when it is the first three characters.
  if (!StartsWithMarkerBytes(bytes)) {
    // A marker cut short by a broken sequence ("A" or "AK", then a byte that starts no character)
    // is damage, not plain text.
    const size_t prefix = (bytes.size() >= 1 && bytes[0] == 'A') ? ((bytes.size() >= 2 && bytes[1] == 'K') ? 2 : 1) : 0;
    if (prefix > 0 && prefix < bytes.size() && prefix < 3) {
      std::u16string tmp;
      size_t bad = 0;
      if (!DecodeUtf8(bytes.substr(prefix, 4), tmp, &bad) && bad == 0)
        return Damaged("the script marker is broken");
    }
    DescrambleOutcome plain;
    plain.text.assign(bytes);
    return plain;
  }
  const size_t h = head.size();
  if (h == 0 || key.size() < h) return Damaged("the descrambling settings are unusable");

  std::u16string text;
  size_t bad = 0;
  if (!DecodeUtf8(bytes, text, &bad)) {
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
  if (!EncodeUtf8(body, o.text)) return Damaged("the restored text is not well-formed (the key does not fit it)");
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
