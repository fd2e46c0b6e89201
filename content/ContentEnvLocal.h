// Setters of the in-process stand-in values of ContentEnv (tests, tools).
#pragma once

#include <string>

namespace content::env {
void SetLocal(std::string dataPath, std::string osDir, std::string webAddress);
void ClearStore();
}  // namespace content::env
