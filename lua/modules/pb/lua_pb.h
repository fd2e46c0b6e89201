// Native Lua 5.4 modules "pb" (with "pb.io", "pb.conv", "pb.buffer", "pb.slice" and
// "pb.unsafe") and "protoc": protocol-buffer encoding for scripts, with the interface of the
// open-source lua-protobuf modules. Schemas are serialised FileDescriptorSets (as written by
// `protoc -o`), or .proto text compiled by "protoc".
#pragma once

#include <lua.hpp>

extern "C" {
int luaopen_pb(lua_State* L);
int luaopen_pb_io(lua_State* L);
int luaopen_pb_conv(lua_State* L);
int luaopen_pb_buffer(lua_State* L);
int luaopen_pb_slice(lua_State* L);
int luaopen_pb_unsafe(lua_State* L);
int luaopen_protoc(lua_State* L);
}

// Puts the seven openers into package.preload under "pb", "pb.io", "pb.conv", "pb.buffer",
// "pb.slice", "pb.unsafe" and "protoc", so that `require` finds them. Needs the package library.
void PreloadPbModules(lua_State* L);
