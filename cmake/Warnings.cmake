# Warnings for the project's own targets (not for third-party headers, which come in as SYSTEM).
# GCC 12 and clang 14 build the project without a warning; CI turns SHELL_WERROR on (scripts/test)
# so that a new one fails the build. Each warning kept off says why.
option(SHELL_WERROR "Treat warnings in the project's own code as errors (CI turns it on)" OFF)

add_library(shell_warnings INTERFACE)
target_compile_options(shell_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
  # Overrides of the engine's and the libraries' callbacks take parameters they do not need.
  -Wno-unused-parameter
  # Shadowing among locals and parameters. Clang has no locals-only form: its -Wshadow also flags
  # a parameter named like a member, the usual style of our setters and constructors.
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
  # GCC 12 also flags designated initializers that leave members to their defaults ({.kind = x}),
  # the idiom we use for option structs; clang checks the positional initializers.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-missing-field-initializers>
  # GCC 12 at -O2 and above reports -Wrestrict inside libstdc++'s own string copies when a short
  # literal is prepended to a std::string (GCC bug 105329): noise that hides real warnings.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>
  $<$<BOOL:${SHELL_WERROR}>:-Werror>)
if("thread" IN_LIST SHELL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC's note that ThreadSanitizer does not model std::atomic_thread_fence, given at every fence
  # that Asio's and libstdc++'s headers inline into our code: nothing in our code to change.
  target_compile_options(shell_warnings INTERFACE -Wno-tsan)
endif()
