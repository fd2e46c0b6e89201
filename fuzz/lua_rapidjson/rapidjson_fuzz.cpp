// Feeds hostile input to the rapidjson Lua module in a real Lua state and checks what comes back.
//
// lua_rapidjson_fuzz: the input's first line is a JSON pointer, the rest a JSON text. The text
// is decoded; what decodes must encode, and the encoded text must decode and encode to itself;
// a document parses the same texts as decode does, writes what encode writes, and its pointer
// reads and writes never raise except to refuse the pointer or the value.
//
// lua_rapidjson_schema_fuzz: the input is a schema and a document separated by a NUL byte (a
// schema that is no JSON is taken for a pattern, and the document for a text it matches). A
// schema is compiled or refused with "invalid schema: ..."; a compiled one validates the
// document to true, or to false and a message.
//
// Anything else (a raise, a wrong answer) aborts with the reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

#include "lua/modules/rapidjson/lua_rapidjson.h"

namespace {

#if FUZZ_SCHEMA
constexpr const char* kCheck = R"lua(
local json = require("rapidjson")
local input = ...
local cut = input:find("\0", 1, true)
local schemaText = cut and input:sub(1, cut - 1) or input
local docText = cut and input:sub(cut + 1) or "null"
if json.decode(schemaText) == nil then
  -- not JSON: the text is a pattern, the document a text to match and a name to match
  schemaText = json.encode({ pattern = schemaText, patternProperties = { [schemaText] = { type = "null" } } })
  docText = json.encode({ [docText] = docText })
end
local ok, schema = pcall(json.SchemaDocument, schemaText)
if not ok then
  assert(tostring(schema):find("invalid schema: ", 1, true), "SchemaDocument raised: " .. tostring(schema))
  return
end
local validator = json.SchemaValidator(schema)
local doc = json.Document(docText)
for _ = 1, 2 do
  local valid, message = validator:validate(doc)
  assert(valid == true and message == nil or valid == false and type(message) == "string",
    "validate answered " .. tostring(valid) .. ", " .. tostring(message))
end
-- a schema can also be validated as a document against itself
validator:validate(json.Document(schemaText))
)lua";
#else
constexpr const char* kCheck = R"lua(
local json = require("rapidjson")
local input = ...
local cut = input:find("\n", 1, true)
local pointer = cut and input:sub(1, cut - 1) or ""
local text = cut and input:sub(cut + 1) or input
local deep = { max_depth = 1e9, sort_keys = true }

local value, err = json.decode(text)
local doc = json.Document()
local parsed, docErr = doc:parse(text)
if value == nil then
  assert(type(err) == "string", "decode gave no message")
  assert(parsed == nil and type(docErr) == "string", "a document parsed what decode refused: " .. err)
  return
end
assert(parsed == true, "decode took what a document refused: " .. tostring(docErr))

local once = json.encode(value, deep)
local again = json.decode(once)
assert(again ~= nil, "an encoded text does not decode")
local twice = json.encode(again, deep)
assert(twice == once, "encode of decode of encode differs")
assert(json.encode(doc:get(""), deep) == once, "a document reads back another value than decode")
local written = doc:stringify()
local reparsed = json.Document()
assert(reparsed:parse(written) == true, "a written document does not parse")
assert(reparsed:stringify() == written, "a written document does not write itself")
if #once < 4096 then
  local okPretty, prettyErr = pcall(json.encode, value, { pretty = true, max_depth = 64 })
  assert(okPretty or tostring(prettyErr):find("nested too depth", 1, true), "pretty encode raised: " .. tostring(prettyErr))
end

-- pointers: a read, a read with a default, a write and a read back
local okGet, got = pcall(doc.get, doc, pointer)
if okGet then
  local okSet, setErr = pcall(doc.set, doc, pointer, { 1, "two", json.null })
  if okSet then
    -- "-" names the element after the last one: a read of it finds nothing
    if not (pointer .. "/"):find("/%-/") then
      local back = doc:get(pointer)
      assert(type(back) == "table" and back[1] == 1 and back[2] == "two", "a written pointer reads back otherwise")
    end
    assert(json.Document():parse(doc:stringify()) == true, "a document written through a pointer does not parse")
  else
    assert(type(setErr) == "string" and (setErr:find("JSON pointer", 1, true) or setErr:find("past the end", 1, true)),
      "set raised: " .. tostring(setErr))
  end
  if pointer:sub(1, 1) ~= "#" then assert(doc:get(pointer .. "/no such member", "default") ~= nil) end
else
  assert(tostring(got):find("invalid JSON pointer", 1, true), "get raised: " .. tostring(got))
end
)lua";
#endif

lua_State* g_L = nullptr;
int g_check = LUA_NOREF;

lua_State* State() {
  if (g_L != nullptr) return g_L;
  g_L = luaL_newstate();
  luaL_openlibs(g_L);
  luaL_getsubtable(g_L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushcfunction(g_L, luaopen_rapidjson);
  lua_setfield(g_L, -2, "rapidjson");
  lua_pop(g_L, 1);
  if (luaL_loadstring(g_L, kCheck) != LUA_OK) {
    std::fprintf(stderr, "fuzz check does not load: %s\n", lua_tostring(g_L, -1));
    std::abort();
  }
  g_check = luaL_ref(g_L, LUA_REGISTRYINDEX);
  return g_L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* L = State();
  lua_rawgeti(L, LUA_REGISTRYINDEX, g_check);
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    std::fprintf(stderr, "rapidjson fuzz check failed: %s\n", lua_tostring(L, -1));
    std::abort();
  }
  // Every input's garbage goes before the next: libFuzzer takes a heap that grows across inputs
  // for a leak and scans it.
  lua_gc(L, LUA_GCCOLLECT);
  return 0;
}
