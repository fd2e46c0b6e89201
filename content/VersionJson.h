// The model of "version.json", the first manifest of the hot-update server: the content version
// (its first "."-separated part is the content major version), two versions kept for the scripts
// and the cache-wipe marker. Every key is optional and has its default; a value other than
// "resVersion" is used through its text form (a string's content, a number's digits as written,
// true/false, and the empty text for null).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace content {

struct VersionJson {
  std::string resVersion = "1.0.0";
  std::string netVersion = "1";
  std::string shareVersion = "1";
  std::string clearCache;  // empty when absent
  // Which keys the document had (an absent key leaves the reader's value unchanged).
  bool hasResVersion = false, hasNetVersion = false, hasShareVersion = false, hasClearCache = false;

  // The content major version: resVersion up to its first "." (the whole text without a dot).
  std::string MajorVersion() const { return MajorVersionOf(resVersion); }
  static std::string MajorVersionOf(std::string_view resVersion);

  // None (with `error`) when the text is not a JSON object, or "resVersion" is not a text, or a
  // key holds an object or an array.
  static std::optional<VersionJson> Parse(std::string_view text, std::string* error = nullptr);
};

// A dotted version ("1.9.5") as the version rules compare it: the dots removed and the rest read
// as a decimal number ("1.10" is 110, "1.9.5" is 195). None when the text is empty, holds anything
// but digits and dots, or does not fit in 63 bits.
std::optional<int64_t> DottedVersionNumber(std::string_view version);

}  // namespace content
