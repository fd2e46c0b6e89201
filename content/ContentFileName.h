// Checks on file names that come from manifests, module lists and book lists. Content files live flat in the
// writable folder, so a name from outside must be a bare name: no folder separators, no "." or ".."
// component, nothing absolute. Paths in "files.txt" must stay below the platform folder.
#pragma once

#include <string>
#include <string_view>

namespace content {

// A bare file name: not empty, no "/" or "\\", not "." or "..", no NUL or other control characters,
// no drive prefix ("C:"). On refusal `error` says why.
bool IsSafeBareFileName(std::string_view name, std::string* error = nullptr);

// A manifest path such as "/Android/ui_common.brelpak": it starts with "/", every component is a
// safe bare name (so it can never climb out of the folder it is appended to).
bool IsSafeManifestPath(std::string_view path, std::string* error = nullptr);

// A name or path for an address: every byte but A-Z a-z 0-9 - . _ ~ (and "/" when keepSlashes)
// percent-encoded.
std::string UrlEscape(std::string_view text, bool keepSlashes);

}  // namespace content
