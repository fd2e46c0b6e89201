# Every third-party dependency comes from Debian (scripts/setup installs them) and is
# wrapped here as an imported target named deps::<name>, so folders never repeat the look-up.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
add_library(deps::lua ALIAS PkgConfig::LUA)

find_library(LPEG_STATIC NAMES liblua5.4-lpeg.a REQUIRED)
add_library(deps::lpeg STATIC IMPORTED GLOBAL)
set_target_properties(deps::lpeg PROPERTIES IMPORTED_LOCATION ${LPEG_STATIC})
target_link_libraries(deps::lpeg INTERFACE deps::lua)

add_library(deps::rapidjson INTERFACE IMPORTED GLOBAL)
target_compile_definitions(deps::rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)

find_package(Protobuf REQUIRED)
add_library(deps::protobuf INTERFACE IMPORTED GLOBAL)
target_link_libraries(deps::protobuf INTERFACE protobuf::libprotobuf)
add_library(deps::protoc INTERFACE IMPORTED GLOBAL)
target_link_libraries(deps::protoc INTERFACE protobuf::libprotoc protobuf::libprotobuf)

find_package(CURL REQUIRED)
add_library(deps::curl ALIAS CURL::libcurl)

add_library(deps::asio INTERFACE IMPORTED GLOBAL)
# ASIO_DISABLE_STD_ALIGNED_ALLOC: asio decides between aligned_alloc and operator new from a libstdc++
# macro that is only defined once a standard header was included, so a file that includes asio first
# frees with operator delete what another file allocated with aligned_alloc (ASan reports the
# mismatch as soon as the copies are not inlined). One choice for every file: operator new/delete.
target_compile_definitions(deps::asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(deps::asio INTERFACE Threads::Threads)

find_package(OpenSSL REQUIRED)
add_library(deps::ssl INTERFACE IMPORTED GLOBAL)
target_link_libraries(deps::ssl INTERFACE OpenSSL::SSL OpenSSL::Crypto)

pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
add_library(deps::sqlite ALIAS PkgConfig::SQLITE)

pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_library(deps::zip ALIAS PkgConfig::LIBZIP)

pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
add_library(deps::png ALIAS PkgConfig::LIBPNG)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
add_library(deps::jpeg ALIAS PkgConfig::LIBJPEG)

# stb: only a peer for the image codec's benchmark; the engine decodes with libpng and libjpeg-turbo.
add_library(deps::stb INTERFACE IMPORTED GLOBAL)
target_include_directories(deps::stb SYSTEM INTERFACE /usr/include/stb)

add_library(deps::httplib INTERFACE IMPORTED GLOBAL)
target_link_libraries(deps::httplib INTERFACE Threads::Threads deps::ssl)

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# The UI renderer (Cairo, Pango with fontconfig) and the optional window (SDL2).
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo pango cairo fontconfig)
add_library(deps::pangocairo ALIAS PkgConfig::PANGOCAIRO)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
add_library(deps::sdl2 ALIAS PkgConfig::SDL2)
