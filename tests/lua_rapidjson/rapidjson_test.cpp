// Tests of the rapidjson Lua module, run in real Lua: each Lua file under lua/ returns a list of
// named cases, and every case runs as its own check. A few cases need the C++ side (memory
// that is not a Lua string, an allocator that runs out) and are written here.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <lua.hpp>

#include "lua/modules/rapidjson/lua_rapidjson.h"

namespace {

namespace fs = std::filesystem;

// An allocator whose budget tests can lower to make Lua run out of memory.
struct Budget {
  size_t used = 0;
  size_t limit = SIZE_MAX;
};

void* BudgetAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* budget = static_cast<Budget*>(ud);
  const size_t old = ptr != nullptr ? osize : 0;
  if (nsize == 0) {
    std::free(ptr);
    budget->used -= old;
    return nullptr;
  }
  if (nsize > old && budget->used - old + nsize > budget->limit) return nullptr;
  void* p = std::realloc(ptr, nsize);
  if (p != nullptr) budget->used = budget->used - old + nsize;
  return p;
}

// Gives Lua a block of memory that is not NUL-terminated: buffer(text) -> lightuserdata, length.
int MakeBuffer(lua_State* L) {
  size_t n = 0;
  const char* s = luaL_checklstring(L, 1, &n);
  auto* owner = static_cast<std::vector<char>*>(lua_touserdata(L, lua_upvalueindex(1)));
  owner->assign(s, s + n);
  lua_pushlightuserdata(L, owner->empty() ? nullptr : owner->data());
  lua_pushinteger(L, static_cast<lua_Integer>(n));
  return 2;
}

// The C library's conversion, for checking the module's: strtod(text) -> number, overflowed.
int Strtod(lua_State* L) {
  const char* text = luaL_checkstring(L, 1);
  errno = 0;
  const double d = std::strtod(text, nullptr);
  lua_pushnumber(L, d);
  lua_pushboolean(L, errno == ERANGE && (d == HUGE_VAL || d == -HUGE_VAL));
  return 2;
}

class RapidjsonModule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rapidjson-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    tmp_ = pattern;
    L_ = lua_newstate(BudgetAlloc, &budget_);
    ASSERT_NE(L_, nullptr);
    luaL_openlibs(L_);
    luaL_getsubtable(L_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L_, luaopen_rapidjson);
    lua_setfield(L_, -2, "rapidjson");
    lua_pop(L_, 1);
    lua_pushstring(L_, tmp_.c_str());
    lua_setglobal(L_, "TMPDIR");
    lua_pushlightuserdata(L_, &buffer_);
    lua_pushcclosure(L_, MakeBuffer, 1);
    lua_setglobal(L_, "buffer");
    lua_pushcfunction(L_, Strtod);
    lua_setglobal(L_, "strtod");
    ASSERT_EQ(Run("package.path = '" LUA_CASES_DIR "/?.lua;' .. package.path"), "");
  }

  void TearDown() override {
    if (L_ != nullptr) lua_close(L_);
    std::error_code ec;
    fs::remove_all(tmp_, ec);
  }

  // Runs a chunk; returns "" or the error with its traceback.
  std::string Run(const std::string& code) {
    lua_getglobal(L_, "debug");
    lua_getfield(L_, -1, "traceback");
    lua_remove(L_, -2);
    const int handler = lua_gettop(L_);
    std::string error;
    if (luaL_loadbuffer(L_, code.data(), code.size(), "=test") != LUA_OK ||
        lua_pcall(L_, 0, 0, handler) != LUA_OK) {
      const char* message = lua_tostring(L_, -1);
      error = message != nullptr ? message : "(error without a message)";
      lua_pop(L_, 1);
    }
    lua_settop(L_, handler - 1);
    return error;
  }

  // Runs every case of lua/<file>.lua; each failure is reported with the case's name.
  void RunCases(const std::string& file) {
    ASSERT_EQ(Run("CASES = dofile('" LUA_CASES_DIR "/" + file + ".lua')"), "");
    lua_getglobal(L_, "CASES");
    ASSERT_TRUE(lua_istable(L_, -1));
    const lua_Integer count = luaL_len(L_, -1);
    lua_pop(L_, 1);
    ASSERT_GT(count, 0);
    for (lua_Integer i = 1; i <= count; ++i) {
      const std::string index = std::to_string(i);
      lua_getglobal(L_, "CASES");
      lua_geti(L_, -1, i);
      lua_geti(L_, -1, 1);
      const std::string name = lua_tostring(L_, -1) != nullptr ? lua_tostring(L_, -1) : "case " + index;
      lua_pop(L_, 3);
      EXPECT_EQ(Run("CASES[" + index + "][2]()"), "") << file << ": " << name;
    }
  }

  lua_State* L_ = nullptr;
  Budget budget_;
  std::vector<char> buffer_;
  std::string tmp_;
};

TEST_F(RapidjsonModule, DecodeCases) { RunCases("decode_cases"); }
TEST_F(RapidjsonModule, EncodeCases) { RunCases("encode_cases"); }
TEST_F(RapidjsonModule, FileCases) { RunCases("file_cases"); }
TEST_F(RapidjsonModule, DocumentCases) { RunCases("document_cases"); }
TEST_F(RapidjsonModule, SchemaCases) { RunCases("schema_cases"); }
TEST_F(RapidjsonModule, MalformedInputNeverRaises) { RunCases("malformed_cases"); }

// decode(pointer, length) reads exactly `length` bytes of memory that has no terminator.
TEST_F(RapidjsonModule, DecodesMemoryByPointerAndLength) {
  EXPECT_EQ(Run(R"lua(
    local json = require("rapidjson")
    local t = require("testlib")
    local p, n = buffer('{"a":[1,2.5,"x"]}')
    t.same(json.decode(p, n), { a = { 1, 2.5, "x" } })
    -- a prefix of the memory is a text of its own
    p, n = buffer('[1,2][3]')
    t.same(json.decode(p, 5), { 1, 2 })
    local v, err = json.decode(p, n)
    t.eq(v, nil)
    t.eq(err, "The document root must not be followed by other values. (5)")
    p, n = buffer('"unterminated')
    v, err = json.decode(p, n)
    t.eq(err, "Missing a closing quotation mark in string. (13)")
    v, err = json.decode(p, 0)
    t.eq(err, "The document is empty. (0)")
    t.raises(function() json.decode(p) end, "number expected")
    t.raises(function() json.decode(p, -1) end, "length must not be negative")
  )lua"),
            "");
}

// Running out of memory at any point raises a Lua error, leaks nothing (checked by the
// sanitizer build) and leaves the module working once memory is back.
TEST_F(RapidjsonModule, SurvivesRunningOutOfMemory) {
  ASSERT_EQ(Run(R"lua(
    json = require("rapidjson")
    local items = {}
    for i = 1, 200 do items[i] = { id = i, name = "item " .. i, tags = { "a", "b" }, price = i / 4 } end
    text = json.encode({ items = items })
    value = json.decode(text)
    doc = json.Document(text)
    schema = json.SchemaValidator(json.SchemaDocument('{"type":"object","required":["items"]}'))
  )lua"),
            "");
  const size_t base = budget_.used;
  int failures = 0;
  for (size_t extra = 0; extra < 96 * 1024; extra += 512) {
    budget_.limit = base + extra;
    const std::string error = Run(R"lua(
      local v = json.decode(text)
      local s = json.encode(value, { sort_keys = true, pretty = true })
      doc:set("/extra", value.items)
      local g = doc:get("/items")
      assert(schema:validate(doc))
    )lua");
    budget_.limit = SIZE_MAX;
    if (!error.empty()) {
      ++failures;
      EXPECT_NE(error.find("not enough memory"), std::string::npos) << error;
    }
  }
  EXPECT_GT(failures, 0);
  EXPECT_EQ(Run(R"lua(
    local t = require("testlib")
    t.same(json.decode(text), value)
    t.eq(json.encode(json.decode('[1,{"a":2.5}]')), '[1,{"a":2.5}]')
    t.same(doc:get("/items/3"), value.items[4])
    t.truthy(schema:validate(json.Document('{"items":[]}')))
  )lua"),
            "");
}

}  // namespace
