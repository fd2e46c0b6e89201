// Text is UTF-8 inside the shell; the members that count characters count UTF-16 code units.
// These convert between the two. Invalid UTF-8 bytes and lone surrogates become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace app {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Number of UTF-16 code units the UTF-8 text has (without building it).
size_t Utf16Length(std::string_view utf8);
// Appends the UTF-8 bytes of one code point (at most U+10FFFF; not a surrogate).
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace app
