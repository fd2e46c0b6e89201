// Calls into script values that the host makes on behalf of the shell: a function with the
// elements of a value array as its arguments (bus handlers, guarded calls), and an event function
// of a script object (LuaComponent). Main thread; a value whose environment is gone does nothing.
#pragma once

#include <string>
#include <string_view>

#include "engine/value.h"

namespace lua {
class LuaRef;
}

namespace script {

// Calls fn(args[0], args[1], ...). False, with `error` set to the message and traceback, when the
// call fails or the environment is gone.
bool CallWithArguments(const lua::LuaRef& fn, const eng::ValueArray& args, std::string* error);

// Reads obj[name]; when it is a function calls it with (obj, ObjectArray(elements)) and returns
// true; false when the field is not a function (or there is no environment). A failure inside the
// function is thrown as lua::ScriptError.
bool CallObjectEvent(const lua::LuaRef& obj, std::string_view name, const eng::ValueArray& elements);

}  // namespace script
