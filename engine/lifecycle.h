// Internal: calling component callbacks so that a throwing callback is logged, never propagated.
#pragma once

#include <exception>
#include <string>

#include "engine/log.h"
#include "engine/object.h"

namespace eng::detail {

// Out of line and cold, so that SafeCall itself stays small enough to inline into the frame loops.
[[gnu::noinline, gnu::cold]] inline void ReportCallbackFailure(Component* c, const char* what, std::exception_ptr ep) {
  try {
    std::rethrow_exception(ep);
  } catch (const std::exception& e) {
    Log::Error(std::string(c->TypeName()) + "." + what + " failed on '" +
               (c->gameObject() ? c->gameObject()->name() : std::string("?")) + "': " + e.what());
  } catch (...) {
    Log::Error(std::string(c->TypeName()) + "." + what + " failed");
  }
}

template <class F>
inline void SafeCall(Component* c, const char* what, F&& f) {
  try {
    f();
  } catch (...) {
    ReportCallbackFailure(c, what, std::current_exception());
  }
}

}  // namespace eng::detail
