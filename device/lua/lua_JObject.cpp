// The JSON tree of Util.JsonStrConvert for scripts, and the text builder of the countdown texts.
//
//   local o = Util.JsonStrConvert('{"a": [1, 2, {"b": "x"}]}')
//   o.Type == "Object"; o.Count == 1; o:ContainsKey("a"); o.Keys == {"a"}
//   o:GetValue("a"):GetValue(2):GetValue("b").Value == "x"   (array positions count from 0)
//   o["a"][2]["b"].Value == "x"                              (the same through indexing)
//   o:ToString() == '{"a":[1,2,{"b":"x"}]}'; o:ToTable() == {a = {1, 2, {b = "x"}}} (null: nil)
//
//   local sb = Util.GetCDTimeSeconds(3725)   -- a StringBuilder
//   sb:ToString() == "1H2m5s"; tostring(sb); sb .. ""; sb.Length; sb:Append("!"); sb:Clear()
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/Utf16.h"
#include "device/Util.h"
#include "device/lua/DeviceBindings.h"
#include "device/lua/LuaTextTypes.h"
#include "lua/binder/binder.h"

namespace shell_lua {

namespace {
bool IsInteger(const eng::Value& v) {
  return v.type() == eng::Value::Type::Int32 || v.type() == eng::Value::Type::Int64;
}
}  // namespace

std::shared_ptr<JObject> JObject::FromDocument(rapidjson::Document doc) {
  auto owned = std::make_shared<const rapidjson::Document>(std::move(doc));
  const rapidjson::Value* root = owned.get();
  return std::make_shared<JObject>(std::move(owned), root);
}

std::string JObject::Type() const {
  switch (value_->GetType()) {
    case rapidjson::kNullType: return "Null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return "Boolean";
    case rapidjson::kObjectType: return "Object";
    case rapidjson::kArrayType: return "Array";
    case rapidjson::kStringType: return "String";
    case rapidjson::kNumberType: return value_->IsInt64() || value_->IsUint64() ? "Integer" : "Float";
  }
  return "Null";
}

int64_t JObject::Count() const {
  if (value_->IsObject()) return value_->MemberCount();
  if (value_->IsArray()) return value_->Size();
  return 0;
}

std::vector<std::string> JObject::Keys() const {
  std::vector<std::string> keys;
  if (value_->IsObject())
    for (const auto& m : value_->GetObject()) keys.emplace_back(m.name.GetString(), m.name.GetStringLength());
  return keys;
}

const rapidjson::Value* JObject::Member(std::string_view key) const {
  if (!value_->IsObject()) return nullptr;
  for (const auto& m : value_->GetObject())
    if (std::string_view(m.name.GetString(), m.name.GetStringLength()) == key) return &m.value;
  return nullptr;
}

std::shared_ptr<JObject> JObject::GetValue(const eng::Value& key) const {
  const rapidjson::Value* v = nullptr;
  if (value_->IsObject() && key.type() == eng::Value::Type::Text) {
    v = Member(key.AsText());
  } else if (value_->IsArray() && IsInteger(key)) {
    const int64_t i = key.AsInt();
    if (i >= 0 && i < static_cast<int64_t>(value_->Size())) v = &(*value_)[static_cast<rapidjson::SizeType>(i)];
  }
  return v ? Child(v) : nullptr;
}

eng::Value JObject::Value() const {
  if (value_->IsBool()) return eng::Value(value_->GetBool());
  if (value_->IsInt64()) return eng::Value(value_->GetInt64());
  if (value_->IsNumber()) return eng::Value(value_->GetDouble());
  if (value_->IsString()) return eng::Value(std::string(value_->GetString(), value_->GetStringLength()));
  return eng::Value();
}

std::string JObject::ToString() const {
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> writer(out);
  value_->Accept(writer);  // the document's depth is bounded (Util::kJsonMaxDepth)
  return std::string(out.GetString(), out.GetSize());
}

int64_t StringBuilder::Length() const { return static_cast<int64_t>(app::Utf16Length(text)); }

namespace {
JObject* ToJObject(lua_State* L, int idx) {
  lua::Box* b = lua::ToBox(L, idx);
  return b && !lua::BoxIsDead(b) ? lua::CastBox<JObject>(b) : nullptr;
}

// Pushes a value as plain Lua data (tables for objects and arrays, nil for null). The depth is
// bounded by the parse, and lua_checkstack never raises.
void PushPlain(lua_State* L, const rapidjson::Value& v) {
  if (!lua_checkstack(L, 3)) {
    lua_pushnil(L);
    return;
  }
  switch (v.GetType()) {
    case rapidjson::kNullType: lua_pushnil(L); break;
    case rapidjson::kFalseType: lua_pushboolean(L, 0); break;
    case rapidjson::kTrueType: lua_pushboolean(L, 1); break;
    case rapidjson::kStringType: lua_pushlstring(L, v.GetString(), v.GetStringLength()); break;
    case rapidjson::kNumberType:
      if (v.IsInt64()) lua_pushinteger(L, static_cast<lua_Integer>(v.GetInt64()));
      else lua_pushnumber(L, v.GetDouble());
      break;
    case rapidjson::kArrayType: {
      lua_createtable(L, static_cast<int>(v.Size()), 0);
      lua_Integer i = 1;
      for (const auto& e : v.GetArray()) {
        PushPlain(L, e);
        lua_rawseti(L, -2, i++);
      }
      break;
    }
    case rapidjson::kObjectType: {
      lua_createtable(L, 0, static_cast<int>(v.MemberCount()));
      for (const auto& m : v.GetObject()) {
        lua_pushlstring(L, m.name.GetString(), m.name.GetStringLength());
        PushPlain(L, m.value);
        lua_rawset(L, -3);
      }
      break;
    }
  }
}

int ToTable(lua_State* L) {
  JObject* o = ToJObject(L, 1);
  if (!o) return luaL_error(L, "JObject.ToTable: a JObject is expected");
  PushPlain(L, o->value());
  return 1;
}

// __index: members first (the binder's own __index, upvalue 1), then a key of the node.
int JIndex(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_call(L, 2, 1);
  if (!lua_isnil(L, -1)) return 1;
  lua_pop(L, 1);
  JObject* o = ToJObject(L, 1);
  if (!o) {
    lua_pushnil(L);
    return 1;
  }
  const rapidjson::Value* v = nullptr;
  const rapidjson::Value& node = o->value();
  if (node.IsObject() && lua_type(L, 2) == LUA_TSTRING) {
    size_t n = 0;
    const char* k = lua_tolstring(L, 2, &n);
    auto it = node.FindMember(rapidjson::Value(rapidjson::StringRef(k, static_cast<rapidjson::SizeType>(n))));
    if (it != node.MemberEnd()) v = &it->value;
  } else if (node.IsArray() && lua_isinteger(L, 2)) {
    const lua_Integer i = lua_tointeger(L, 2);
    if (i >= 0 && i < static_cast<lua_Integer>(node.Size())) v = &node[static_cast<rapidjson::SizeType>(i)];
  }
  if (!v) {
    lua_pushnil(L);
    return 1;
  }
  std::shared_ptr<JObject> child;
  bool pushed = false;
  try {
    child = o->Child(v);
    lua::Push(L, std::move(child));
    pushed = true;
  } catch (...) {
  }
  if (!pushed) lua_pushnil(L);
  return 1;
}

int BuilderToString(lua_State* L) {
  lua::Box* b = lua::ToBox(L, 1);
  StringBuilder* sb = b && !lua::BoxIsDead(b) ? lua::CastBox<StringBuilder>(b) : nullptr;
  if (!sb) return luaL_error(L, "StringBuilder: a StringBuilder is expected");
  lua_pushlstring(L, sb->text.data(), sb->text.size());
  return 1;
}

// a .. b where either side is a builder: its text.
int BuilderConcat(lua_State* L) {
  for (int i = 1; i <= 2; ++i) {
    lua::Box* b = lua::ToBox(L, i);
    StringBuilder* sb = b && !lua::BoxIsDead(b) ? lua::CastBox<StringBuilder>(b) : nullptr;
    if (sb) {
      lua_pushlstring(L, sb->text.data(), sb->text.size());
      lua_replace(L, i);
    }
  }
  lua_concat(L, 2);
  return 1;
}

void SetMeta(lua::Binder& binder, lua::ClassInfo& cls, const char* name, lua_CFunction fn, bool wrapIndex = false) {
  lua_State* L = binder.state();
  lua::StackCheck check(L, 0, "metatable entry");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatableRef);
  if (wrapIndex) {
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, fn, 1);
  } else {
    lua_pushcfunction(L, fn);
  }
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

}  // namespace

void OpenJsonAndTextTypes(lua::Binder& binder) {
  auto json = binder.Class<JObject>("JObject");
  json.ReadOnly<&JObject::Type>("Type")
      .ReadOnly<&JObject::Count>("Count")
      .ReadOnly<&JObject::Keys>("Keys")
      .ReadOnly<&JObject::Value>("Value")
      .Method<&JObject::ContainsKey>("ContainsKey")
      .Method<&JObject::GetValue>("GetValue")
      .Method<&JObject::ToString>("ToString")
      .RawMethod("ToTable", &ToTable)
      .Static<[](std::string_view text) { return JObject::FromDocument(device::Util::JsonStrConvert(text)); }>("Parse");
  SetMeta(binder, json.info(), "__index", &JIndex, true);

  auto sb = binder.Class<StringBuilder>("StringBuilder");
  sb.Static<[](std::optional<std::string> text) {
      auto b = std::make_shared<StringBuilder>();
      if (text) b->text = std::move(*text);
      return b;
    }>("New")
      .ReadOnly<&StringBuilder::Length>("Length")
      .Method<[](std::shared_ptr<StringBuilder> b, const eng::Value& v) {
        switch (v.type()) {
          case eng::Value::Type::Text: b->text += v.AsText(); break;
          case eng::Value::Type::Bool: b->text += v.AsBool() ? "True" : "False"; break;
          case eng::Value::Type::Int32:
          case eng::Value::Type::Int64: b->text += std::to_string(v.AsInt()); break;
          case eng::Value::Type::Double: b->text += v.ToString(); break;
          default: break;
        }
        return b;
      }>("Append")
      .Method<[](std::shared_ptr<StringBuilder> b) {
        b->text.clear();
        return b;
      }>("Clear")
      .Method<[](const StringBuilder& b) { return b.text; }>("ToString");
  SetMeta(binder, sb.info(), "__tostring", &BuilderToString);
  SetMeta(binder, sb.info(), "__concat", &BuilderConcat);
}

}  // namespace shell_lua
