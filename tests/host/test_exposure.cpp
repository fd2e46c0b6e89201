// Every script-facing class of the landed subsystems answers under its name with every member of
// the exposure table (tests/host/exposure_table.txt) and in the kind the table gives: a method, a
// read-only or a writable property, a static function or property, a constant (with its value).
// A subsystem that lands adds its rows to the table; this test needs no change.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lua/binder/binder.h"
#include "tests/host/host_fixture.h"

namespace {

using hosttest::HostTest;

struct Row {
  int line = 0;
  std::string cls, member, kind, value;
};

std::vector<Row> ReadTable(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return {};
  }
  std::vector<Row> rows;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    Row r;
    r.line = line;
    if (!(words >> r.cls)) continue;
    if (!(words >> r.member >> r.kind)) {
      error += "line " + std::to_string(line) + ": CLASS MEMBER KIND expected\n";
      continue;
    }
    words >> r.value;
    rows.push_back(std::move(r));
  }
  return rows;
}

// What a name of a class is, looked up the way scripts look it up.
class Inspector {
 public:
  explicit Inspector(lua::Binder& binder) : binder_(binder), L_(binder.state()) {}

  // "" when the row holds; else what is wrong.
  std::string Check(const Row& r) {
    lua::detail::TopRestorer restore{L_, lua_gettop(L_)};
    if (r.kind == "global") {
      return lua_getglobal(L_, r.member.c_str()) == LUA_TFUNCTION ? "" : "no global function";
    }
    lua::ClassInfo* cls = binder_.ClassNamed(r.cls);
    if (!cls) return "the class is not bound";
    if (r.kind == "class") return "";
    if (r.kind == "method" || r.kind == "property" || r.kind == "field") {
      if (cls->membersRef == LUA_NOREF) return "a module has no instance members";
      lua_rawgeti(L_, LUA_REGISTRYINDEX, cls->membersRef);
      lua_getfield(L_, -1, r.member.c_str());
      if (r.kind == "method") return lua_isfunction(L_, -1) ? "" : Found("an instance method");
      return PropertyKind(r.kind == "field", "an instance property");
    }
    if (r.kind == "static-property" || r.kind == "static-field") {
      for (lua::ClassInfo* c = cls; c; c = c->base) {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, c->staticPropsRef);
        if (lua_getfield(L_, -1, r.member.c_str()) != LUA_TNIL) return PropertyKind(r.kind == "static-field", "a static property");
        lua_pop(L_, 2);
      }
      return Static(cls, r.member) ? "a static value or function, not a property" : "missing";
    }
    if (r.kind == "static" || r.kind == "constant") {
      if (!Static(cls, r.member)) return "missing from the class table";
      if (r.kind == "static") return lua_isfunction(L_, -1) ? "" : Found("a function");
      if (lua_isfunction(L_, -1)) return "a function, not a constant";
      if (r.value.empty()) return "";
      size_t n = 0;
      const char* s = lua_isinteger(L_, -1) || lua_type(L_, -1) == LUA_TSTRING ? lua_tolstring(L_, -1, &n) : nullptr;
      return s && std::string(s, n) == r.value ? "" : "the value is " + std::string(s ? std::string(s, n) : "not " + r.value);
    }
    return "unknown kind '" + r.kind + "'";
  }

 private:
  // Pushes the raw value of the class table (or of a base class's) under `name`.
  bool Static(lua::ClassInfo* cls, const std::string& name) {
    for (lua::ClassInfo* c = cls; c; c = c->base) {
      lua_rawgeti(L_, LUA_REGISTRYINDEX, c->tableRef);
      lua_pushstring(L_, name.c_str());
      if (lua_rawget(L_, -2) != LUA_TNIL) return true;
      lua_pop(L_, 2);
    }
    return false;
  }
  std::string PropertyKind(bool writable, const char* what) {
    if (!lua_islightuserdata(L_, -1)) return Found(what);
    const auto* d = static_cast<const lua::PropDesc*>(lua_touserdata(L_, -1));
    if (writable && !d->set) return "read only, but scripts write it";
    if (!writable && d->set) return "writable, but read only for scripts";
    return "";
  }
  std::string Found(const char* wanted) {
    if (lua_isnil(L_, -1)) return "missing";
    const char* got = lua_islightuserdata(L_, -1) ? "a property" : lua_isfunction(L_, -1) ? "a function" : luaL_typename(L_, -1);
    return std::string("not ") + wanted + " but " + got;
  }

  lua::Binder& binder_;
  lua_State* L_;
};

TEST_F(HostTest, EveryExposedMemberAnswersUnderItsNameAndKind) {
  std::string error;
  const std::vector<Row> rows = ReadTable(EXPOSURE_TABLE, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_GT(rows.size(), 300u);
  Init("");
  Inspector inspect(binder());
  std::string failures;
  for (const auto& r : rows) {
    const std::string why = inspect.Check(r);
    if (!why.empty()) failures += "line " + std::to_string(r.line) + ": " + r.cls + "." + r.member + " (" + r.kind + "): " + why + "\n";
  }
  EXPECT_TRUE(failures.empty()) << failures;
}

// The check itself: each kind that does not hold is reported.
TEST_F(HostTest, TheExposureCheckTellsKindsApart) {
  Init("");
  Inspector inspect(binder());
  const Row wrong[] = {
      {0, "NoSuchClass", "-", "class", ""},
      {0, "LuaManager", "NoSuchMember", "method", ""},
      {0, "LuaManager", "Instance", "static-field", ""},       // read only
      {0, "AppConfig", "DebugMode", "static-property", ""},    // writable
      {0, "AppConfig", "GetCurrentPlat", "static-property", ""},  // a function
      {0, "GameConfig", "DataKey", "static", ""},              // a property
      {0, "LuaComponent", "LuaModule", "field", ""},           // read only
      {0, "LuaComponent", "CallLuaFunction", "property", ""},  // a method
      {0, "GameEventType", "G_NetStatus", "constant", "11"},   // the value is 10
      {0, "_G", "NoSuchGlobal", "global", ""},
  };
  for (const auto& r : wrong) EXPECT_NE(inspect.Check(r), "") << r.cls << "." << r.member << " " << r.kind;
  EXPECT_EQ(inspect.Check({0, "GameEventType", "G_NetStatus", "constant", "10"}), "");
  EXPECT_EQ(inspect.Check({0, "GameManager", "gameMarName", "constant", "GameManager"}), "");
}

}  // namespace
