// A configuration document of any bytes: it checks out (raw text and maintenance record read) or is
// refused with a reason, never crashes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sdk/publisher/PemvoAppConf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  int64_t serverTime = 0;
  auto conf = pemvo::PemvoAppConfLoader::Parse("fuzz", text, &serverTime, &error);
  if (!conf && error.empty()) std::abort();
  if (conf && (conf->GetRawString().empty() || !conf->GetMaintenance())) std::abort();
  return 0;
}
