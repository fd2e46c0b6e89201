if(SHELL_SANITIZE)
  string(REPLACE ";" "," _san "${SHELL_SANITIZE}")
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_san})
  message(STATUS "Sanitizers: ${_san}")
endif()

# The fuzz build (clang): every library is compiled with libFuzzer's coverage and ASan+UBSan, so a
# fuzz target linking a folder's library sees that folder's branches. shell_fuzz links the driver.
# UBSan's "function" check is left out: with the coverage tables it makes clang 14 fail on any file
# with a coroutine ("Cannot represent a difference across sections"). fuzz_ubsan_ignore.txt lists
# the library code UBSan leaves alone, with the reasons.
if(SHELL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined
                      -fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/fuzz_ubsan_ignore.txt)
  add_link_options(-fsanitize=address,undefined)
endif()
