// Test access to the in-process settings-store stand-in of ContentEnv.
#pragma once

#include <string>

namespace content::env {
void ClearStore();
}  // namespace content::env
