// The content tests' folder and file helpers (the shared ones), and deterministic test bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/temp_dir.h"

namespace testing_content {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Deterministic pseudo-random bytes.
inline std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s[i] = static_cast<char>(x & 0xff);
  }
  return s;
}

}  // namespace testing_content
