// RapidJSON, configured for this module. Every file of the module includes RapidJSON only
// through this header, so all of them see the same settings:
// - the library lives in a namespace of its own, so our settings never meet another part of
//   the program that instantiates the same templates with the defaults;
// - a failed internal assertion throws instead of aborting the process, and every entry
//   point turns it into a Lua error;
// - SSE2 scanning of strings and whitespace is on where the compiler targets SSE2. It reads
//   aligned 16-byte blocks that may pass the terminating NUL (never a page), which
//   AddressSanitizer and ThreadSanitizer would report, so sanitized builds use the plain loops;
// - the schema validator negates int64 values for "multipleOf" (so INT64_MIN wraps, as meant)
//   and its hasher converts doubles of any size to integers; schema.cpp is built with -fwrapv,
//   and clang is told not to report these conversions, which give the same value for the
//   schema's numbers and the document's.
#pragma once

#include <stdexcept>

namespace lua_rapidjson {

// Thrown by RAPIDJSON_ASSERT below.
class InternalError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] void FailAssertion(const char* expression);

}  // namespace lua_rapidjson

#define RAPIDJSON_NAMESPACE lua_rapidjson_rj
#define RAPIDJSON_NAMESPACE_BEGIN namespace lua_rapidjson_rj {
#define RAPIDJSON_NAMESPACE_END }
#define RAPIDJSON_ASSERT(x) ((x) ? static_cast<void>(0) : ::lua_rapidjson::FailAssertion(#x))

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUA_RAPIDJSON_NO_SIMD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LUA_RAPIDJSON_NO_SIMD 1
#endif
#endif

#if defined(__SSE2__) && !defined(LUA_RAPIDJSON_NO_SIMD)
#define RAPIDJSON_SSE2 1
#endif

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/pointer.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("float-cast-overflow", "signed-integer-overflow"))), \
                             apply_to = function)
#endif
#include <rapidjson/schema.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace lua_rapidjson {
namespace rj = ::lua_rapidjson_rj;
}  // namespace lua_rapidjson
