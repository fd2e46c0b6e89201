// The shell-side argument array handed to script functions as one object (the events of
// LuaComponent): scripts read args.Length, args[0] .. args[Length-1] (0-based, as the shell counts)
// or args:Get(i), and args:ToTable() gives a plain 1-based Lua table.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/value.h"

namespace lua {
class Binder;
}

namespace script {

class ObjectArray {
 public:
  ObjectArray() = default;
  explicit ObjectArray(eng::ValueArray items) : items_(std::move(items)) {}

  int64_t Length() const { return static_cast<int64_t>(items_.size()); }
  // Element i (0-based); none outside the array.
  eng::Value Get(int64_t i) const {
    return i >= 0 && i < Length() ? items_[static_cast<size_t>(i)] : eng::Value();
  }
  const eng::ValueArray& items() const { return items_; }

 private:
  eng::ValueArray items_;
};

// Registers the class "ObjectArray" (with integer indexing and #) with the binder.
void RegisterObjectArray(lua::Binder& binder);

}  // namespace script
