// Internal: calling component callbacks so that a throwing callback is logged, never propagated.
#pragma once

#include <exception>
#include <string>

#include "engine/log.h"
#include "engine/object.h"

namespace eng::detail {

template <class F>
void SafeCall(Component* c, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(std::string(c->TypeName()) + "." + what + " failed on '" +
               (c->gameObject() ? c->gameObject()->name() : std::string("?")) + "': " + e.what());
  } catch (...) {
    Log::Error(std::string(c->TypeName()) + "." + what + " failed");
  }
}

}  // namespace eng::detail
