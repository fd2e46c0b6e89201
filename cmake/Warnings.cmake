# Warnings for the project's own targets (not for third-party headers, which come in as SYSTEM).
add_library(shell_warnings INTERFACE)
target_compile_options(shell_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-unused-parameter
  $<$<CXX_COMPILER_ID:GNU>:-Wno-missing-field-initializers>
  # GCC 12 at -O2 and above reports -Wrestrict inside libstdc++'s own string copies when a short
  # literal is prepended to a std::string (GCC bug 105329): noise that hides real warnings.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
