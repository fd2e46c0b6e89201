#include "host/ObjectArray.h"

#include "lua/binder/binder.h"

namespace script {

namespace {

// __index for integer keys (0-based elements); other keys go to the binder's own __index
// (upvalue 1).
int ArrayIndex(lua_State* L) {
  if (lua_type(L, 2) == LUA_TNUMBER) {
    int isInt = 0;
    const lua_Integer i = lua_tointegerx(L, 2, &isInt);
    lua::Box* b = lua::ToBox(L, 1);
    ObjectArray* a = b ? lua::CastBox<ObjectArray>(b) : nullptr;
    if (!a || !isInt || i < 0 || i >= a->Length()) {
      lua_pushnil(L);
      return 1;
    }
    bool pushed = false;
    try {
      lua::Push(L, a->items()[static_cast<size_t>(i)]);
      pushed = true;
    } catch (...) {
    }
    if (!pushed) lua_pushnil(L);
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

int ArrayLen(lua_State* L) {
  lua::Box* b = lua::ToBox(L, 1);
  ObjectArray* a = b ? lua::CastBox<ObjectArray>(b) : nullptr;
  lua_pushinteger(L, a ? a->Length() : 0);
  return 1;
}

}  // namespace

void RegisterObjectArray(lua::Binder& binder) {
  auto cls = binder.Class<ObjectArray>("ObjectArray");
  cls.Property<&ObjectArray::Length>("Length")
      .Method<&ObjectArray::Get>("Get")
      .Method<[](ObjectArray& a) { return a.items(); }>("ToTable");
  lua_State* L = binder.state();
  lua::StackCheck check(L, 0, "ObjectArray metatable");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.info().metatableRef);
  lua_getfield(L, -1, "__index");
  lua_pushcclosure(L, &ArrayIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &ArrayLen);
  lua_setfield(L, -2, "__len");
  lua_pop(L, 1);
}

}  // namespace script
