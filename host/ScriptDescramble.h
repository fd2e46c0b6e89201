// Restoring scrambled script text read from script bundles.
//
// A scrambled script is UTF-8 text that starts with the marker "AKL" (character codes 65, 75, 76).
// With H the length of the head setting and K the 16-character key, the restored text has the
// stored text's length minus H characters, and its character i is the stored character i + H
// XOR K[i mod H] XOR K[H-1 - (i mod H)], all as UTF-16 code units; it is handed back as UTF-8.
// Text without the marker (and text shorter than the marker) comes back byte for byte, whatever
// follows its first bytes ("A" or "AK" and then bytes that are not UTF-8 included).
//
// This is the one descrambler: the loader runs it (LuaFileManager::ReadZipFile), and the
// packer's scrambler (content/ScriptScramble.h, which defines the marker) is tested against it.
// Scrambled text that is damaged is refused rather than half-restored: stored text after the
// marker that is not whole UTF-8 characters (a cut-off tail, an odd number of bytes of a
// character, a broken sequence), or a result that is not well-formed UTF-16 (a lone surrogate from
// a key that does not fit the text).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "content/ScriptScramble.h"

namespace script {

inline constexpr std::u16string_view kScriptMarker = content::kScrambleMarker;

struct DescrambleOutcome {
  enum Kind { Plain, Restored, Damaged };
  Kind kind = Plain;
  std::string text;    // Plain: the input; Restored: the UTF-8 result; Damaged: empty
  std::string reason;  // Damaged: why (never contains the key or the head)
};

// The descrambling step with an explicit key and head (the head's length is what counts).
DescrambleOutcome DescrambleScriptText(std::string_view bytes, std::u16string_view key, std::u16string_view head);

// The same with the app's settings (AppConfig::EncryptKey / EncryptHead). None for damaged text.
std::optional<std::string> DescrambleWithAppSettings(std::string_view bytes, std::string* reason = nullptr);

}  // namespace script
