// The source tree's root as the test run names it (SHELL_SOURCE_DIR), else the current folder.
#pragma once

#include <cstdlib>
#include <string>

namespace testsupport {

inline std::string SourceDir() {
  const char* root = std::getenv("SHELL_SOURCE_DIR");
  return root ? root : ".";
}

}  // namespace testsupport
