// Test helper: empties the settings store the content classes use.
#pragma once

namespace content::env {
void ClearStore();
}  // namespace content::env
