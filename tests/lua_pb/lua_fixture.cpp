#include "lua_fixture.h"

#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/stubs/logging.h>

#include <fstream>
#include <sstream>

#include "lua/modules/pb/lua_pb.h"

namespace pbtest {

namespace gp = google::protobuf;

namespace {

class Collector : public gp::io::ErrorCollector {
 public:
  void AddError(int line, int column, const std::string& message) override {
    text += std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message + "\n";
  }
  std::string text;
};

class PoolCollector : public gp::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element, const gp::Message*,
                ErrorLocation, const std::string& message) override {
    text += filename + ": " + element + ": " + message + "\n";
  }
  std::string text;
};

void SilentLog(gp::LogLevel, const char*, int, const std::string&) {}

// Lua: compile_proto(text [, name]) -> descriptor set bytes, or raises.
int LuaCompileProto(lua_State* L) {
  const char* text = luaL_checkstring(L, 1);
  const char* name = luaL_optstring(L, 2, "test.proto");
  bool ok;
  {  // no C++ string may be alive when lua_error jumps out
    std::string error;
    std::string out = CompileProto(text, name, &error);
    ok = error.empty();
    if (ok)
      lua_pushlstring(L, out.data(), out.size());
    else
      lua_pushstring(L, error.c_str());
  }
  if (!ok) return lua_error(L);
  return 1;
}

const char kPrelude[] = R"lua(
pb = require "pb"
local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end
local function deep_eq(a, b, path)
  if type(a) ~= type(b) then
    return false, path .. ": " .. show(a) .. " vs " .. show(b)
  end
  if type(a) ~= "table" then
    if a ~= a and b ~= b then return true end
    if a == b and math.type(a) == math.type(b) then return true end
    return false, path .. ": " .. show(a) .. " (" .. tostring(math.type(a)) .. ") vs " .. show(b) ..
      " (" .. tostring(math.type(b)) .. ")"
  end
  for k, v in pairs(a) do
    local ok, why = deep_eq(v, rawget(b, k), path .. "." .. tostring(k))
    if not ok then return false, why end
  end
  for k, v in pairs(b) do
    if rawget(a, k) == nil then return false, path .. "." .. tostring(k) .. ": missing on the left" end
  end
  return true
end
function eq(a, b, what)
  local ok, why = deep_eq(a, b, what or "value")
  if not ok then error(why, 2) end
end
function fails(needle, f, ...)
  local ok, err = pcall(f, ...)
  if ok then error("expected an error containing '" .. needle .. "'", 2) end
  if not tostring(err):find(needle, 1, true) then
    error("error '" .. tostring(err) .. "' lacks '" .. needle .. "'", 2)
  end
  return err
end
function load_proto(text, name)
  local ok, pos = pb.load(compile_proto(text, name))
  if not ok then error("load failed at " .. tostring(pos), 2) end
end
function roundtrip(name, data, expected)
  local bytes = pb.encode(name, data)
  eq(pb.decode(name, bytes), expected or data)
  return bytes
end
)lua";

}  // namespace

std::string CompileProto(const std::string& text, const std::string& name, std::string* error) {
  gp::io::ArrayInputStream raw(text.data(), int(text.size()));
  Collector collector;
  gp::io::Tokenizer tokenizer(&raw, &collector);
  gp::compiler::Parser parser;
  parser.RecordErrorsTo(&collector);
  gp::FileDescriptorProto file;
  gp::LogHandler* old = gp::SetLogHandler(&SilentLog);  // "no syntax specified"
  bool parsed = parser.Parse(&tokenizer, &file);
  gp::SetLogHandler(old);
  if (!parsed) {
    *error = collector.text.empty() ? "parse failed" : collector.text;
    return "";
  }
  file.set_name(name);
  gp::DescriptorPool pool(gp::DescriptorPool::generated_pool());
  PoolCollector pool_errors;
  const gp::FileDescriptor* fd = pool.BuildFileCollectingErrors(file, &pool_errors);
  if (fd == nullptr) {
    *error = pool_errors.text;
    return "";
  }
  gp::FileDescriptorSet set;
  fd->CopyTo(set.add_file());
  return set.SerializeAsString();
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void LuaTest::SetUp() {
  L = luaL_newstate();
  luaL_openlibs(L);
  PreloadPbModules(L);
  lua_pushcfunction(L, LuaCompileProto);
  lua_setglobal(L, "compile_proto");
  ASSERT_EQ(Run(kPrelude, "prelude"), "");
}

void LuaTest::TearDown() {
  if (L) lua_close(L);
  L = nullptr;
}

std::string LuaTest::Run(const std::string& code, const char* chunk) {
  lua_getglobal(L, "debug");
  lua_getfield(L, -1, "traceback");
  lua_remove(L, -2);
  int handler = lua_gettop(L);
  std::string err;
  if (luaL_loadbuffer(L, code.data(), code.size(), chunk) != LUA_OK ||
      lua_pcall(L, 0, 0, handler) != LUA_OK) {
    const char* msg = lua_tostring(L, -1);
    err = msg ? msg : "(non-string error)";
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return err;
}

void LuaTest::SetGlobalString(const char* name, const std::string& value) {
  lua_pushlstring(L, value.data(), value.size());
  lua_setglobal(L, name);
}

std::string LuaTest::GetGlobalString(const char* name) {
  lua_getglobal(L, name);
  size_t n = 0;
  const char* s = lua_tolstring(L, -1, &n);
  std::string out = s ? std::string(s, n) : std::string();
  lua_pop(L, 1);
  return out;
}

}  // namespace pbtest
