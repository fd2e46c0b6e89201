// The native Lua module "rapidjson": JSON decoding and encoding, files, documents with JSON
// pointers, and JSON schema validation, on RapidJSON. Its Lua interface follows the
// open-source lua-rapidjson module. Register the opener as a built-in, e.g. in
// package.preload["rapidjson"], so that require("rapidjson") opens it.
#pragma once

struct lua_State;

extern "C" int luaopen_rapidjson(lua_State* L);
