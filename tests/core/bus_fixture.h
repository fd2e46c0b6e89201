// Helpers for the event-bus tests: a stand-in script function and an invoker that records calls.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GameEventBase.h"
#include "engine/value.h"

namespace apptest {

struct FakeScriptFn : eng::ScriptRef {
  explicit FakeScriptFn(std::string n, bool throws = false) : name(std::move(n)), fails(throws) {}
  std::string Describe() const override { return "function " + name; }
  std::string name;
  bool fails;
};

inline std::string Render(const eng::ValueArray& args) {
  std::string s = "(";
  for (size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + args[i].ToString();
  return s + ")";
}

// Installs an invoker that appends "s:<name><args>" to `trace` (throwing for failing functions)
// and removes it again at the end of the scope.
struct ScriptInvokerScope {
  explicit ScriptInvokerScope(std::vector<std::string>& trace) {
    app::GameEventBase::SetScriptInvoker([&trace](eng::ScriptRef& ref, const eng::ValueArray& args) {
      auto& fn = dynamic_cast<FakeScriptFn&>(ref);
      trace.push_back("s:" + fn.name + Render(args));
      if (fn.fails) throw std::runtime_error("script error in " + fn.name);
    });
  }
  ~ScriptInvokerScope() { app::GameEventBase::SetScriptInvoker(nullptr); }
};

}  // namespace apptest
