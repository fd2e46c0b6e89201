// Text is UTF-8 inside the shell; the members that count characters count UTF-16 code units.
// These convert between the two. Invalid UTF-8 bytes and lone surrogates become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace app {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Strict forms: false at the first malformed UTF-8 sequence or unpaired surrogate; `out` then
// holds what came before it, and `badAt` (when given) the byte index of the bad sequence.
bool Utf8ToUtf16Strict(std::string_view utf8, std::u16string& out, size_t* badAt = nullptr);
bool Utf16ToUtf8Strict(std::u16string_view utf16, std::string& out);
// Number of UTF-16 code units the UTF-8 text has (without building it).
size_t Utf16Length(std::string_view utf8);
// Appends the UTF-8 bytes of one code point (at most U+10FFFF; not a surrogate).
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace app
