// "version.json" from a hostile server, and the dotted versions of the version rules. Whatever the
// input: no crash; a document that reads gives a major version that begins its content version.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/VersionJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto v = content::VersionJson::Parse(text)) {
    if (v->resVersion.compare(0, v->MajorVersion().size(), v->MajorVersion()) != 0) std::abort();
  }
  (void)content::DottedVersionNumber(text.substr(0, 64));
  return 0;
}
