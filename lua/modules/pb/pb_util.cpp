// Helpers shared by the pb modules: the state userdata, value conversions, wire primitives.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <climits>
#include <cstring>
#include <new>

#include "lua/modules/pb/pb_internal.h"

namespace luapb {

namespace {

using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;
using WFL = google::protobuf::internal::WireFormatLite;

const char kStateKey = 0;

int StateGc(lua_State* L) {
  State* s = static_cast<State*>(luaL_testudata(L, 1, kStateMeta));
  if (s) s->~State();
  return 0;
}

int StateSetDefault(lua_State* L);

void EnsureStateMeta(lua_State* L) {
  if (luaL_newmetatable(L, kStateMeta)) {
    lua_pushcfunction(L, StateGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, StateSetDefault);
    lua_setfield(L, -2, "setdefault");
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
  }
  lua_pop(L, 1);
}

// pb.state([new]): returns the current state; with an argument installs it (nil discards).
int StateSetDefault(lua_State* L) {
  int top = lua_gettop(L);
  PushState(L);
  if (top != 0) {
    if (lua_isnil(L, 1))
      lua_pushnil(L);
    else {
      luaL_checkudata(L, 1, kStateMeta);
      lua_pushvalue(L, 1);
    }
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kStateKey);
  }
  return 1;
}

}  // namespace

int LuaState(lua_State* L) { return StateSetDefault(L); }

State* NewStateUserdata(lua_State* L) {
  EnsureStateMeta(L);
  void* mem = lua_newuserdatauv(L, sizeof(State), 4);
  State* s = new (mem) State();
  luaL_setmetatable(L, kStateMeta);
  for (int slot : {kSlotDefaults, kSlotDecHooks, kSlotEncHooks}) {
    lua_newtable(L);
    lua_setiuservalue(L, -2, slot);
  }
  return s;
}

State* PushState(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kStateKey) == LUA_TUSERDATA)
    return static_cast<State*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  State* s = NewStateUserdata(L);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kStateKey);
  return s;
}

State* CurrentState(lua_State* L) {
  State* s = PushState(L);
  lua_pop(L, 1);
  return s;
}

// ---- byte views ----

Buffer* TestBuffer(lua_State* L, int idx) {
  return static_cast<Buffer*>(luaL_testudata(L, idx, kBufferMeta));
}

Slice* TestSlice(lua_State* L, int idx) {
  return static_cast<Slice*>(luaL_testudata(L, idx, kSliceMeta));
}

bool ToView(lua_State* L, int idx, View* v) {
  int t = lua_type(L, idx);
  if (t == LUA_TSTRING) {
    size_t len;
    const char* s = lua_tolstring(L, idx, &len);
    v->p = v->start = s;
    v->end = s + len;
    return true;
  }
  if (t == LUA_TUSERDATA) {
    if (Buffer* b = TestBuffer(L, idx)) {
      v->p = v->start = b->data.data();
      v->end = v->p + b->data.size();
      return true;
    }
    if (Slice* s = TestSlice(L, idx)) {
      *v = s->curr;
      if (v->p == nullptr) v->p = v->start = v->end = "";
      return true;
    }
  }
  return false;
}

View CheckView(lua_State* L, int idx) {
  View v;
  if (!ToView(L, idx, &v)) TypeError(L, idx, "string/buffer/slice");
  return v;
}

int TypeError(lua_State* L, int idx, const char* expected) {
  const char* msg = lua_pushfstring(L, "%s expected, got %s", expected, luaL_typename(L, idx));
  return luaL_argerror(L, idx, msg);
}

size_t RangeOf(lua_State* L, int idx, size_t len, size_t* first) {
  // Positions are clamped to [1, len + 1] before any arithmetic, so that no offset a script
  // gives (near the integer limits included) points outside the bytes.
  auto rel = [len](lua_Integer pos) -> size_t {
    if (pos >= 0) return size_t(pos) > len ? len + 1 : size_t(pos);
    size_t back = size_t(0) - size_t(pos);  // pos < 0
    return back > len ? 0 : len + 1 - back;
  };
  size_t i = rel(luaL_optinteger(L, idx, 1));
  size_t j = rel(luaL_optinteger(L, idx + 1, lua_Integer(len)));
  if (i < 1) i = 1;
  if (j > len) j = len;
  *first = i - 1;  // at most len
  return i <= j ? j - i + 1 : 0;
}

// ---- integers ----

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ToInteger(lua_State* L, int idx, uint64_t* out) {
  int isint = 0;
  lua_Integer i = lua_tointegerx(L, idx, &isint);
  if (isint) {
    *out = uint64_t(i);
    return true;
  }
  int t = lua_type(L, idx);
  if (t == LUA_TNUMBER) {
    // A float without an integer value: report it the way Lua prints it.
    lua_pushvalue(L, idx);
    luaL_error(L, "integer format error: '%s'", lua_tostring(L, -1));
  }
  if (t != LUA_TSTRING) return false;
  const char* os = lua_tostring(L, idx);
  if (!ParseInteger(os, out)) luaL_error(L, "integer format error: '%s'", os);
  return true;
}

bool ParseInteger(const char* os, uint64_t* out) {
  const char* s = os;
  bool neg = false;
  while (*s == '#' || *s == '+' || *s == '-') neg ^= (*s++ == '-');
  uint64_t v = 0;
  bool overflow = false;
  const char* digits;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    for (s += 2, digits = s; *s; ++s) {
      int n = HexDigit(*s);
      if (n < 0) break;
      if (v >> 60) overflow = true;
      v = v << 4 | uint64_t(n);
    }
  } else {
    for (digits = s; *s; ++s) {
      if (*s < '0' || *s > '9') break;
      uint64_t d = uint64_t(*s - '0');
      if (v > (UINT64_MAX - d) / 10) overflow = true;
      v = v * 10 + d;
    }
  }
  if (*s != '\0' || overflow || s == digits) return false;
  *out = neg ? ~v + 1 : v;
  return true;
}

uint64_t CheckInteger(lua_State* L, int idx) {
  uint64_t v = 0;
  if (!ToInteger(L, idx, &v)) TypeError(L, idx, "number/string");
  return v;
}

namespace {

void PushIntString(lua_State* L, bool neg, uint64_t u, int mode) {
  char buf[32];
  char* p = buf + sizeof(buf);
  *--p = '\0';
  if (mode == kInt64Hex) {
    do {
      *--p = "0123456789ABCDEF"[u & 0xF];
      u >>= 4;
    } while (u);
    *--p = 'x';
    *--p = '0';
  } else {
    do {
      *--p = char('0' + u % 10);
      u /= 10;
    } while (u);
  }
  if (neg) *--p = '-';
  *--p = '#';
  lua_pushstring(L, p);
}

}  // namespace

void PushInt64(lua_State* L, int64_t v, int mode) {
  if (mode != kInt64Number && (v < INT32_MIN || v > int64_t(UINT32_MAX))) {
    bool neg = v < 0;
    PushIntString(L, neg, neg ? ~uint64_t(v) + 1 : uint64_t(v), mode);
  } else {
    lua_pushinteger(L, lua_Integer(v));
  }
}

void PushUint64(lua_State* L, uint64_t v, int mode) {
  if (mode != kInt64Number && v > UINT32_MAX)
    PushIntString(L, false, v, mode);
  else
    lua_pushinteger(L, lua_Integer(v));
}

// ---- wire primitives ----

void AppendVarint(std::string* out, uint64_t v) {
  uint8_t tmp[10];
  uint8_t* end = CodedOutputStream::WriteVarint64ToArray(v, tmp);
  out->append(reinterpret_cast<const char*>(tmp), size_t(end - tmp));
}

void AppendFixed32(std::string* out, uint32_t v) {
  uint8_t tmp[4];
  CodedOutputStream::WriteLittleEndian32ToArray(v, tmp);
  out->append(reinterpret_cast<const char*>(tmp), 4);
}

void AppendFixed64(std::string* out, uint64_t v) {
  uint8_t tmp[8];
  CodedOutputStream::WriteLittleEndian64ToArray(v, tmp);
  out->append(reinterpret_cast<const char*>(tmp), 8);
}

void PrefixLength(std::string* out, size_t at) {
  size_t len = out->size() - at;
  uint8_t tmp[10];
  size_t n = size_t(CodedOutputStream::WriteVarint64ToArray(len, tmp) - tmp);
  out->resize(out->size() + n);
  char* d = &(*out)[0];
  std::memmove(d + at + n, d + at, len);
  std::memcpy(d + at, tmp, n);
}

const char* ExpectedText(int type) {
  switch (type) {
    case kTypeDouble:
    case kTypeFloat:
      return "number";
    case kTypeString:
    case kTypeBytes:
      return "string";
    case kTypeBool:
      return "boolean";
    default:
      return "number/'#number'";
  }
}

int AppendScalar(lua_State* L, std::string* out, int idx, int type, bool* zero) {
  uint64_t u = 0;
  *zero = false;
  switch (type) {
    case kTypeBool: {
      bool b = lua_toboolean(L, idx);
      out->push_back(b ? 1 : 0);
      *zero = !b;
      return 0;
    }
    case kTypeDouble:
    case kTypeFloat: {
      int isnum = 0;
      lua_Number n = lua_tonumberx(L, idx, &isnum);
      if (!isnum) return LUA_TNUMBER;
      if (type == kTypeDouble)
        AppendFixed64(out, WFL::EncodeDouble(double(n)));
      else
        AppendFixed32(out, WFL::EncodeFloat(float(n)));
      *zero = n == 0.0;
      return 0;
    }
    case kTypeString:
    case kTypeBytes: {
      View v;
      if (!ToView(L, idx, &v)) return LUA_TSTRING;
      AppendVarint(out, v.size());
      out->append(v.p, v.size());
      *zero = v.size() == 0;
      return 0;
    }
    case kTypeInt32:
    case kTypeUint32:
    case kTypeSint32:
    case kTypeFixed32:
    case kTypeSfixed32:
    case kTypeEnum:
    case kTypeInt64:
    case kTypeUint64:
    case kTypeSint64:
    case kTypeFixed64:
    case kTypeSfixed64:
      if (lua_type(L, idx) == LUA_TSTRING) {
        // A string that is no integer is a type mismatch here, not a format error.
        int isint = 0;
        lua_Integer i = lua_tointegerx(L, idx, &isint);
        if (isint)
          u = uint64_t(i);
        else if (!ParseInteger(lua_tostring(L, idx), &u))
          return LUA_TNUMBER;
      } else if (!ToInteger(L, idx, &u)) {
        return LUA_TNUMBER;
      }
      break;
    default:
      luaL_error(L, "unknown type %s", TypeName(type, "<unknown>"));
      return 0;
  }
  switch (type) {
    case kTypeInt32:
    case kTypeEnum:
      u = uint64_t(int64_t(int32_t(uint32_t(u))));
      AppendVarint(out, u);
      break;
    case kTypeUint32:
      u = uint32_t(u);
      AppendVarint(out, u);
      break;
    case kTypeSint32:
      u = WFL::ZigZagEncode32(int32_t(uint32_t(u)));
      AppendVarint(out, u);
      break;
    case kTypeFixed32:
    case kTypeSfixed32:
      u = uint32_t(u);
      AppendFixed32(out, uint32_t(u));
      break;
    case kTypeInt64:
    case kTypeUint64:
      AppendVarint(out, u);
      break;
    case kTypeSint64:
      u = WFL::ZigZagEncode64(int64_t(u));
      AppendVarint(out, u);
      break;
    default:  // fixed64, sfixed64
      AppendFixed64(out, u);
      break;
  }
  *zero = u == 0;
  return 0;
}

void ReadBytes(lua_State* L, CodedInputStream* in, const char** data, size_t* size, int base) {
  int at = in->CurrentPosition();
  uint64_t len = 0;
  if (!in->ReadVarint64(&len) || len > uint64_t(INT32_MAX))
    luaL_error(L, "invalid bytes length: %d (at offset %d)", int(len), at + base + 1);
  const void* p = nullptr;
  int avail = 0;
  int limit = in->BytesUntilLimit();
  if (limit >= 0 && uint64_t(limit) < len)
    luaL_error(L, "unfinished bytes (len %d at offset %d)", int(len),
               in->CurrentPosition() + base + 1);
  if (len == 0) {
    *data = "";
    *size = 0;
    return;
  }
  if (!in->GetDirectBufferPointer(&p, &avail) || uint64_t(avail) < len)
    luaL_error(L, "unfinished bytes (len %d at offset %d)", int(len),
               in->CurrentPosition() + base + 1);
  *data = static_cast<const char*>(p);
  *size = size_t(len);
  in->Skip(int(len));
}

void ReadScalar(lua_State* L, CodedInputStream* in, int type, int mode, int base) {
  int at = in->CurrentPosition() + base + 1;
  switch (type) {
    case kTypeBool:
    case kTypeEnum:
    case kTypeInt32:
    case kTypeUint32:
    case kTypeSint32:
    case kTypeInt64:
    case kTypeUint64:
    case kTypeSint64: {
      uint64_t v;
      if (!in->ReadVarint64(&v))
        luaL_error(L, "invalid varint value at offset %d", at);
      switch (type) {
        case kTypeBool: lua_pushboolean(L, v != 0); break;
        case kTypeInt32: lua_pushinteger(L, int32_t(uint32_t(v))); break;
        case kTypeUint32: lua_pushinteger(L, uint32_t(v)); break;
        case kTypeSint32: lua_pushinteger(L, WFL::ZigZagDecode32(uint32_t(v))); break;
        case kTypeUint64: PushUint64(L, v, mode); break;
        case kTypeSint64: PushInt64(L, WFL::ZigZagDecode64(v), mode); break;
        default: PushInt64(L, int64_t(v), mode); break;  // int64, enum
      }
      return;
    }
    case kTypeFloat:
    case kTypeFixed32:
    case kTypeSfixed32: {
      uint32_t v;
      if (!in->ReadLittleEndian32(&v))
        luaL_error(L, "invalid fixed32 value at offset %d", at);
      if (type == kTypeFloat)
        lua_pushnumber(L, lua_Number(WFL::DecodeFloat(v)));
      else if (type == kTypeFixed32)
        lua_pushinteger(L, lua_Integer(v));
      else
        lua_pushinteger(L, int32_t(v));
      return;
    }
    case kTypeDouble:
    case kTypeFixed64:
    case kTypeSfixed64: {
      uint64_t v;
      if (!in->ReadLittleEndian64(&v))
        luaL_error(L, "invalid fixed64 value at offset %d", at);
      if (type == kTypeDouble)
        lua_pushnumber(L, lua_Number(WFL::DecodeDouble(v)));
      else if (type == kTypeFixed64)
        PushUint64(L, v, mode);
      else
        PushInt64(L, int64_t(v), mode);
      return;
    }
    case kTypeString:
    case kTypeBytes:
    case kTypeMessage: {
      const char* p;
      size_t n;
      ReadBytes(L, in, &p, &n, base);
      lua_pushlstring(L, p, n);
      return;
    }
    default:
      luaL_error(L, "unknown type %s (%d)", TypeName(type, "<unknown>"), type);
  }
}

}  // namespace luapb
