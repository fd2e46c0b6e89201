# Warnings for the project's own targets (not for third-party headers, which come in as SYSTEM).
add_library(shell_warnings INTERFACE)
target_compile_options(shell_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-unused-parameter
  $<$<CXX_COMPILER_ID:GNU>:-Wno-missing-field-initializers>)
