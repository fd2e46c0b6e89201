// Scrambling of script text for script bundles (the packer's side). The loader's inverse is
// host/ScriptDescramble.h, the one descrambler, which the tests check this against.
//
// A scrambled script is UTF-8 text that starts with the three-character marker "AKL". With H the
// length of the configured head (3) and K the 16-character key, the character i of the original
// (as a UTF-16 code unit) is stored as  c XOR K[i mod H] XOR K[H-1 - (i mod H)]  after the marker.
// The loader restores it with the same XORs. Keys are limited to ASCII so that the XOR only
// touches the low seven bits of a code unit: a surrogate stays a surrogate of the same kind, an
// ASCII character stays ASCII, and the scrambled text is always valid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace content {

inline constexpr std::u16string_view kScrambleMarker = u"AKL";

// Whether `key` (16 ASCII characters) and `head` (3 characters) can scramble; `error` says why not.
bool IsUsableScrambleKey(std::u16string_view key, std::u16string_view head, std::string* error = nullptr);

// The scrambled form of `utf8` (marker first). None, with `error`, when the key is unusable or the
// text is not valid UTF-8.
std::optional<std::string> ScrambleScript(std::string_view utf8, std::u16string_view key, std::u16string_view head,
                                          std::string* error = nullptr);

}  // namespace content
