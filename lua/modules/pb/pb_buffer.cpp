// The low-level modules: pb.buffer (wire writer), pb.slice (wire reader), pb.conv (integer
// conversions), pb.io (binary files and standard streams) and pb.unsafe.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "lua/modules/pb/lua_pb.h"
#include "lua/modules/pb/pb_internal.h"

namespace luapb {

namespace {

using google::protobuf::io::CodedInputStream;
using WFL = google::protobuf::internal::WireFormatLite;

void ArgCheck(lua_State* L, bool cond, int idx, const char* msg) {
  if (!cond) luaL_argerror(L, idx, msg);
}

lua_Integer PosRelative(lua_Integer pos, size_t len) {
  if (pos >= 0) return pos;
  if (size_t(0) - size_t(pos) > len) return 0;
  return lua_Integer(len) + pos + 1;
}

// ---------------------------------------------------------------- pb.buffer

int BufGc(lua_State* L) {
  if (Buffer* b = TestBuffer(L, 1)) b->~Buffer();
  return 0;
}

Buffer* CheckBuffer(lua_State* L, int idx) {
  return static_cast<Buffer*>(luaL_checkudata(L, idx, kBufferMeta));
}

void AppendArgs(lua_State* L, Buffer* b, int from) {
  int top = lua_gettop(L);
  for (int i = from; i <= top; ++i) {
    View v = CheckView(L, i);
    b->data.append(v.p, v.size());
  }
}

int BufNew(lua_State* L) {
  Buffer* b = NewBuffer(L);
  int top = lua_gettop(L) - 1;
  for (int i = 1; i <= top; ++i) {
    View v = CheckView(L, i);
    b->data.append(v.p, v.size());
  }
  return 1;
}

int BufCall(lua_State* L) {  // buffer(...): argument 1 is the module table
  Buffer* b = NewBuffer(L);
  int top = lua_gettop(L) - 1;
  for (int i = 2; i <= top; ++i) {
    View v = CheckView(L, i);
    b->data.append(v.p, v.size());
  }
  return 1;
}

int BufDelete(lua_State* L) {
  if (Buffer* b = TestBuffer(L, 1)) std::string().swap(b->data);
  return 0;
}

int BufToString(lua_State* L) {
  lua_pushfstring(L, "pb.Buffer: %p", static_cast<void*>(CheckBuffer(L, 1)));
  return 1;
}

int BufLen(lua_State* L) {
  lua_pushinteger(L, lua_Integer(CheckBuffer(L, 1)->data.size()));
  return 1;
}

int BufReset(lua_State* L) {
  Buffer* b = CheckBuffer(L, 1);
  b->data.clear();
  AppendArgs(L, b, 2);
  lua_settop(L, 1);
  return 1;
}

int PackFmt(lua_State* L, int idx, std::string* out, const char** pfmt, int level) {
  const char* fmt = *pfmt;
  ArgCheck(L, level <= 100, 1, "format level overflow");
  for (; *fmt != '\0'; ++fmt) {
    switch (*fmt) {
      case 'v': AppendVarint(out, CheckInteger(L, idx++)); break;
      case 'd': AppendFixed32(out, uint32_t(CheckInteger(L, idx++))); break;
      case 'q': AppendFixed64(out, CheckInteger(L, idx++)); break;
      case 'c': {
        View v = CheckView(L, idx++);
        out->append(v.p, v.size());
        break;
      }
      case 's': {
        View v = CheckView(L, idx++);
        AppendVarint(out, v.size());
        out->append(v.p, v.size());
        break;
      }
      case '#': {
        uint64_t at = CheckInteger(L, idx++);
        if (at > out->size()) luaL_error(L, "encode bytes failed");
        PrefixLength(out, size_t(at));
        break;
      }
      case '(': {
        size_t at = out->size();
        ++fmt;
        idx = PackFmt(L, idx, out, &fmt, level + 1);
        PrefixLength(out, at);
        break;
      }
      case ')':
        if (level == 0) luaL_argerror(L, 1, "unexpected ')' in format");
        *pfmt = fmt;
        return idx;
      default: {
        int type = TypeByFormatChar(*fmt);
        if (type < 0)
          luaL_argerror(L, 1, lua_pushfstring(L, "invalid formater: '%c'", int(*fmt)));
        bool zero;
        int expected = AppendScalar(L, out, idx, type, &zero);
        if (expected != 0)
          luaL_argerror(L, idx,
                        lua_pushfstring(L, "%s expected for type '%s', got %s",
                                        ExpectedText(type), TypeName(type, "<unknown>"),
                                        luaL_typename(L, idx)));
        ++idx;
      }
    }
  }
  if (level != 0) luaL_argerror(L, 2, "unmatch '(' in format");
  *pfmt = fmt;
  return idx;
}

int BufPack(lua_State* L) {
  Buffer* b = TestBuffer(L, 1);
  int idx = b ? 2 : 1;
  const char* fmt = luaL_checkstring(L, idx++);
  if (b) {
    PackFmt(L, idx, &b->data, &fmt, 0);
    lua_settop(L, 1);
    return 1;
  }
  Buffer* tmp = NewBuffer(L);  // collected by Lua if packing raises
  PackFmt(L, idx, &tmp->data, &fmt, 0);
  lua_pushlstring(L, tmp->data.data(), tmp->data.size());
  return 1;
}

void PushBufferMeta(lua_State* L) {
  if (luaL_newmetatable(L, kBufferMeta)) {
    luaL_Reg libs[] = {{"__tostring", BufToString},
                       {"__len", BufLen},
                       {"__gc", BufGc},
                       {"delete", BufDelete},
                       {"tohex", Ltohex},
                       {"fromhex", Lfromhex},
                       {"result", Lresult},
                       {"new", BufNew},
                       {"reset", BufReset},
                       {"pack", BufPack},
                       {nullptr, nullptr}};
    luaL_setfuncs(L, libs, 0);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, BufCall);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
  }
}

// ---------------------------------------------------------------- pb.slice

int SliceGc(lua_State* L) {
  if (Slice* s = TestSlice(L, 1)) s->~Slice();
  return 0;
}

Slice* CheckSlice(lua_State* L, int idx) {
  return static_cast<Slice*>(luaL_checkudata(L, idx, kSliceMeta));
}

Slice* CheckStackSlice(lua_State* L, int idx) {
  Slice* s = CheckSlice(L, idx);
  ArgCheck(L, !s->raw, idx, "unsupport operation for raw mode slice");
  return s;
}

// Points the slice at argument `idx` ([i, j] from idx+1) and anchors the bytes in its user value.
// Buffers are copied: their memory may change while the slice lives.
void InitSlice(lua_State* L, int self, int idx, Slice* s) {
  s->saved.clear();
  s->curr = View{};
  if (lua_isnoneornil(L, idx)) {
    lua_pushnil(L);
    lua_setiuservalue(L, self, 1);
    return;
  }
  if (Buffer* b = TestBuffer(L, idx)) {
    lua_pushlstring(L, b->data.data(), b->data.size());
  } else if (Slice* other = TestSlice(L, idx)) {
    View ov = other->curr;
    lua_pushlstring(L, ov.p ? ov.p : "", ov.size());
  } else {
    CheckView(L, idx);
    lua_pushvalue(L, idx);
  }
  size_t len = 0;
  const char* p = lua_tolstring(L, -1, &len);
  lua_setiuservalue(L, self, 1);  // the string stays referenced by the slice
  View base{p, p, p + len};
  size_t first = 0;
  size_t n = RangeOf(L, idx + 1, len, &first);
  View view{p + first, p, p + first + n};
  s->saved.push_back(base);
  s->curr = view;
}

int SliceNew(lua_State* L) {
  lua_settop(L, 3);
  Slice* s = NewSlice(L);
  InitSlice(L, 4, 1, s);
  if (s->curr.p == nullptr) s->curr = View{"", "", ""};
  return 1;
}

int SliceCall(lua_State* L) {
  lua_settop(L, 4);
  Slice* s = NewSlice(L);
  InitSlice(L, 5, 2, s);
  if (s->curr.p == nullptr) s->curr = View{"", "", ""};
  return 1;
}

int SliceReset(lua_State* L) {
  Slice* s = CheckSlice(L, 1);
  if (s->raw) {
    s->curr = View{};
  } else {
    InitSlice(L, 1, 2, s);
  }
  lua_settop(L, 1);
  return 1;
}

int SliceDelete(lua_State* L) {
  Slice* s = TestSlice(L, 1);
  if (s) {
    std::vector<View>().swap(s->saved);
    s->curr = View{};
    if (!s->raw) {
      lua_pushnil(L);
      lua_setiuservalue(L, 1, 1);
    }
  }
  return 0;
}

int SliceToString(lua_State* L) {
  Slice* s = CheckSlice(L, 1);
  lua_pushfstring(L, "pb.Slice: %p%s", static_cast<void*>(s), s->raw ? " (raw)" : "");
  return 1;
}

int SliceLen(lua_State* L) {
  Slice* s = CheckSlice(L, 1);
  lua_pushinteger(L, s->curr.p ? lua_Integer(s->curr.size()) : 0);
  lua_pushinteger(L, s->curr.p ? lua_Integer(s->curr.p - s->curr.start) + 1 : 1);
  return 2;
}

int UnpackFmt(lua_State* L, int idx, const char* fmt, View* s) {
  int rets = 0;
  int top = lua_gettop(L);
  int mode = CurrentState(L)->opt.int64_mode;
  if (s->p == nullptr) *s = View{"", "", ""};
  for (; *fmt != '\0'; ++fmt) {
    char c = *fmt;
    size_t pos = size_t(s->p - s->start);
    size_t len = size_t(s->end - s->start);
    if (c == '@') {
      lua_pushinteger(L, lua_Integer(pos) + 1);
      ++rets;
      continue;
    }
    if (c == '*' || c == '+') {
      ArgCheck(L, idx <= top, 1, "format argument exceed");
      lua_Integer arg = luaL_checkinteger(L, idx++);
      lua_Integer li;  // 1-based, clamped to [1, len + 1] without overflowing
      if (c == '*') {
        li = PosRelative(arg, len);
      } else if (arg >= 0) {
        li = arg > lua_Integer(len) ? lua_Integer(len) + 1 : lua_Integer(pos) + arg + 1;
      } else {
        li = arg < -lua_Integer(pos) ? 1 : lua_Integer(pos) + arg + 1;
      }
      if (li < 1) li = 1;
      if (li > lua_Integer(len)) li = lua_Integer(len) + 1;
      s->p = s->start + (li - 1);
      continue;
    }
    if (s->p >= s->end) {
      lua_pushnil(L);
      return rets + 1;
    }
    luaL_checkstack(L, 1, "too many values");
    CodedInputStream in(reinterpret_cast<const uint8_t*>(s->p), int(s->end - s->p));
    int at = int(pos) + 1;
    switch (c) {
      case 'v': {
        uint64_t v;
        if (!in.ReadVarint64(&v)) luaL_error(L, "invalid varint value at offset %d", at);
        PushInt64(L, int64_t(v), mode);
        break;
      }
      case 'd': {
        uint32_t v;
        if (!in.ReadLittleEndian32(&v)) luaL_error(L, "invalid fixed32 value at offset %d", at);
        PushInt64(L, int64_t(v), mode);
        break;
      }
      case 'q': {
        uint64_t v;
        if (!in.ReadLittleEndian64(&v)) luaL_error(L, "invalid fixed64 value at offset %d", at);
        PushInt64(L, int64_t(v), mode);
        break;
      }
      case 's': {
        uint64_t n;
        const void* data = nullptr;
        int avail = 0;
        if (!in.ReadVarint64(&n) || n > uint64_t(in.BytesUntilLimit()))
          luaL_error(L, "invalid bytes value at offset %d", at);
        if (n > 0 && (!in.GetDirectBufferPointer(&data, &avail) || uint64_t(avail) < n))
          luaL_error(L, "invalid bytes value at offset %d", at);
        lua_pushlstring(L, n ? static_cast<const char*>(data) : "", size_t(n));
        in.Skip(int(n));
        break;
      }
      case 'c': {
        ArgCheck(L, idx <= top, 1, "format argument exceed");
        lua_Integer n = luaL_checkinteger(L, idx++);
        if (n < 0 || size_t(n) > size_t(s->end - s->p))
          luaL_error(L, "invalid sub string at offset %d", at);
        lua_pushlstring(L, s->p, size_t(n));
        in.Skip(int(n));
        break;
      }
      default: {
        int type = TypeByFormatChar(c);
        if (type < 0) luaL_argerror(L, 1, lua_pushfstring(L, "invalid formater: '%c'", int(c)));
        ReadScalar(L, &in, type, mode, int(pos));
      }
    }
    s->p += in.CurrentPosition();
    ++rets;
  }
  return rets;
}

int SliceUnpack(lua_State* L) {
  Slice* s = TestSlice(L, 1);
  const char* fmt = luaL_checkstring(L, 2);
  if (s) return UnpackFmt(L, 3, fmt, &s->curr);
  View v = CheckView(L, 1);
  return UnpackFmt(L, 3, fmt, &v);
}

const char* SliceBase(const Slice* s) {
  return s->saved.empty() ? s->curr.start : s->saved[0].start;
}

int SliceLevel(lua_State* L) {
  Slice* s = CheckStackSlice(L, 1);
  lua_Integer used = lua_Integer(s->saved.size());
  if (lua_isnoneornil(L, 2)) {
    lua_pushinteger(L, used);
    return 1;
  }
  lua_Integer level = PosRelative(luaL_checkinteger(L, 2), size_t(used));
  if (level > used || level < 0) return 0;
  const View& v = level == used ? s->curr : s->saved[size_t(level)];
  const char* base = SliceBase(s);
  if (base == nullptr) return 0;
  lua_pushinteger(L, lua_Integer(v.p - base) + 1);
  lua_pushinteger(L, lua_Integer(v.start - base) + 1);
  lua_pushinteger(L, lua_Integer(v.end - base));
  return 3;
}

int SliceEnter(lua_State* L) {
  Slice* s = CheckStackSlice(L, 1);
  if (s->curr.p == nullptr) s->curr = View{"", "", ""};
  View view;
  if (lua_isnoneornil(L, 2)) {
    CodedInputStream in(reinterpret_cast<const uint8_t*>(s->curr.p), int(s->curr.size()));
    uint64_t n;
    if (!in.ReadVarint64(&n) || n > uint64_t(in.BytesUntilLimit())) {
      luaL_argerror(L, 1,
                    lua_pushfstring(L, "bytes wireformat expected at offset %d",
                                    int(s->curr.p - s->curr.start) + 1));
    }
    const char* data = s->curr.p + in.CurrentPosition();
    view = View{data, data, data + n};
    s->curr.p = data + n;
  } else {
    // [i, j] of the current view, clamped to it.
    size_t first = 0;
    size_t n = RangeOf(L, 2, size_t(s->curr.end - s->curr.start), &first);
    view.start = view.p = s->curr.start + first;
    view.end = view.p + n;
  }
  s->saved.push_back(s->curr);
  s->curr = view;
  lua_settop(L, 1);
  return 1;
}

int SliceLeave(lua_State* L) {
  Slice* s = CheckStackSlice(L, 1);
  size_t used = s->saved.size();
  lua_Integer count = PosRelative(luaL_optinteger(L, 2, 1), used);
  if (count > lua_Integer(used)) {
    luaL_argerror(L, 2,
                  lua_pushfstring(L, "level (%d) exceed max level %d", int(count), int(used)));
  } else if (used > 0 && count == lua_Integer(used)) {
    s->curr = s->saved[0];
    s->saved.resize(1);
  } else if (count > 0) {
    size_t n = used - size_t(count);
    s->curr = s->saved[n];
    s->saved.resize(n);
  }
  lua_settop(L, 1);
  lua_pushinteger(L, lua_Integer(s->saved.size()));
  return 2;
}

void PushSliceMeta(lua_State* L) {
  if (luaL_newmetatable(L, kSliceMeta)) {
    luaL_Reg libs[] = {{"__tostring", SliceToString},
                       {"__len", SliceLen},
                       {"__gc", SliceGc},
                       {"delete", SliceDelete},
                       {"tohex", Ltohex},
                       {"fromhex", Lfromhex},
                       {"result", Lresult},
                       {"new", SliceNew},
                       {"reset", SliceReset},
                       {"level", SliceLevel},
                       {"enter", SliceEnter},
                       {"leave", SliceLeave},
                       {"unpack", SliceUnpack},
                       {nullptr, nullptr}};
    luaL_setfuncs(L, libs, 0);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, SliceCall);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
  }
}

// ---------------------------------------------------------------- pb.conv

int Mode(lua_State* L) { return CurrentState(L)->opt.int64_mode; }

int ConvEncodeInt32(lua_State* L) {
  int32_t v = int32_t(uint32_t(CheckInteger(L, 1)));
  PushUint64(L, uint64_t(int64_t(v)), Mode(L));
  return 1;
}

int ConvEncodeUint32(lua_State* L) {
  PushUint64(L, uint32_t(CheckInteger(L, 1)), Mode(L));
  return 1;
}

int ConvEncodeSint32(lua_State* L) {
  PushUint64(L, WFL::ZigZagEncode32(int32_t(uint32_t(CheckInteger(L, 1)))), Mode(L));
  return 1;
}

int ConvDecodeSint32(lua_State* L) {
  PushInt64(L, WFL::ZigZagDecode32(uint32_t(CheckInteger(L, 1))), Mode(L));
  return 1;
}

int ConvEncodeSint64(lua_State* L) {
  PushUint64(L, WFL::ZigZagEncode64(int64_t(CheckInteger(L, 1))), Mode(L));
  return 1;
}

int ConvDecodeSint64(lua_State* L) {
  PushInt64(L, WFL::ZigZagDecode64(CheckInteger(L, 1)), Mode(L));
  return 1;
}

int ConvEncodeFloat(lua_State* L) {
  PushUint64(L, WFL::EncodeFloat(float(luaL_checknumber(L, 1))), Mode(L));
  return 1;
}

int ConvDecodeFloat(lua_State* L) {
  lua_pushnumber(L, lua_Number(WFL::DecodeFloat(uint32_t(CheckInteger(L, 1)))));
  return 1;
}

int ConvEncodeDouble(lua_State* L) {
  PushUint64(L, WFL::EncodeDouble(double(luaL_checknumber(L, 1))), Mode(L));
  return 1;
}

int ConvDecodeDouble(lua_State* L) {
  lua_pushnumber(L, lua_Number(WFL::DecodeDouble(CheckInteger(L, 1))));
  return 1;
}

// ---------------------------------------------------------------- pb.io

int IoRead(lua_State* L) {
  const char* name = luaL_optstring(L, 1, nullptr);
  FILE* fp = stdin;
  if (name && (fp = std::fopen(name, "rb")) == nullptr) return luaL_fileresult(L, 0, name);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  size_t n;
  do {
    char* p = luaL_prepbuffer(&b);
    n = std::fread(p, 1, LUAL_BUFFERSIZE, fp);
    luaL_addsize(&b, n);
  } while (n == LUAL_BUFFERSIZE);
  bool failed = std::ferror(fp) != 0;
  if (fp != stdin) std::fclose(fp);
  if (failed) return luaL_fileresult(L, 0, name ? name : "stdin");
  luaL_pushresult(&b);
  return 1;
}

int WriteArgs(lua_State* L, FILE* f, int from, const char* name) {
  int top = lua_gettop(L);
  bool ok = true;
  for (int i = from; i <= top; ++i) {
    View v = CheckView(L, i);
    ok = ok && std::fwrite(v.p, 1, v.size(), f) == v.size();
  }
  if (!ok) return luaL_fileresult(L, 0, name);
  lua_pushboolean(L, 1);
  return 1;
}

int IoWrite(lua_State* L) {
  int r = WriteArgs(L, stdout, 1, "stdout");
  std::fflush(stdout);
  return r;
}

int IoDump(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  for (int i = 2; i <= lua_gettop(L); ++i) CheckView(L, i);  // no half-written file on bad args
  FILE* fp = std::fopen(name, "wb");
  if (fp == nullptr) return luaL_fileresult(L, 0, name);
  int top = lua_gettop(L);
  bool ok = true;
  for (int i = 2; i <= top; ++i) {
    View v = CheckView(L, i);
    ok = ok && std::fwrite(v.p, 1, v.size(), fp) == v.size();
  }
  ok = (std::fclose(fp) == 0) && ok;
  if (!ok) return luaL_fileresult(L, 0, name);
  lua_pushboolean(L, 1);
  return 1;
}

// ---------------------------------------------------------------- pb.unsafe

int UnsafeDecode(lua_State* L) {
  const char* data = static_cast<const char*>(lua_touserdata(L, 2));
  lua_Integer size = luaL_checkinteger(L, 3);
  if (data == nullptr) TypeError(L, 2, "userdata");
  ArgCheck(L, size >= 0, 3, "size must not be negative");
  lua_settop(L, 4);
  return DecodeRaw(L, data, size_t(size), 4);
}

// pb.unsafe.load(pointer, size): pb.load of bytes given by address, e.g. a schema that native
// code holds.
int UnsafeLoad(lua_State* L) {
  const char* data = static_cast<const char*>(lua_touserdata(L, 1));
  lua_Integer size = luaL_checkinteger(L, 2);
  if (data == nullptr) TypeError(L, 1, "userdata");
  ArgCheck(L, size >= 0, 2, "size must not be negative");
  return LoadSchema(L, data, size_t(size));
}

int UnsafeSlice(lua_State* L) {
  const char* data = static_cast<const char*>(lua_touserdata(L, 1));
  lua_Integer size = luaL_checkinteger(L, 2);
  if (data == nullptr) TypeError(L, 1, "userdata");
  ArgCheck(L, size >= 0, 2, "size must not be negative");
  Slice* s = NewSlice(L);
  s->raw = true;
  s->curr = View{data, data, data + size};
  return 1;
}

int UnsafeToUserdata(lua_State* L) {
  View v;
  if (!ToView(L, 1, &v)) v = View{};
  lua_pushlightuserdata(L, const_cast<char*>(v.p));
  lua_pushinteger(L, lua_Integer(v.p ? v.size() : 0));
  return 2;
}

int UnsafeUse(lua_State* L) {
  static const char* const kOpts[] = {"global", "local", nullptr};
  int opt = luaL_checkoption(L, 1, nullptr, kOpts);
  State* S = CurrentState(L);
  // No Lua call below may raise while these shared pointers are alive.
  std::shared_ptr<TypeDB> global = GlobalDB();
  std::shared_ptr<TypeDB> next = opt == 0 ? (global ? global : S->active) : S->local;
  if (next != S->active) {
    if (S->active != S->local) S->retired.push_back(S->active);
    S->active = next;
  }
  bool has_global = global != nullptr;
  global.reset();
  next.reset();
  lua_pushboolean(L, has_global);
  return 1;
}

}  // namespace

Buffer* NewBuffer(lua_State* L) {
  void* mem = lua_newuserdatauv(L, sizeof(Buffer), 0);
  Buffer* b = new (mem) Buffer();
  PushBufferMeta(L);
  lua_setmetatable(L, -2);
  return b;
}

Slice* NewSlice(lua_State* L) {
  void* mem = lua_newuserdatauv(L, sizeof(Slice), 1);
  Slice* s = new (mem) Slice();
  PushSliceMeta(L);
  lua_setmetatable(L, -2);
  return s;
}

}  // namespace luapb

extern "C" int luaopen_pb_buffer(lua_State* L) {
  luapb::PushBufferMeta(L);
  return 1;
}

extern "C" int luaopen_pb_slice(lua_State* L) {
  luapb::PushSliceMeta(L);
  return 1;
}

extern "C" int luaopen_pb_conv(lua_State* L) {
  using namespace luapb;
  luaL_Reg libs[] = {{"encode_int32", ConvEncodeInt32},   {"decode_int32", ConvEncodeInt32},
                     {"encode_uint32", ConvEncodeUint32}, {"decode_uint32", ConvEncodeUint32},
                     {"encode_sint32", ConvEncodeSint32}, {"decode_sint32", ConvDecodeSint32},
                     {"encode_sint64", ConvEncodeSint64}, {"decode_sint64", ConvDecodeSint64},
                     {"encode_float", ConvEncodeFloat},   {"decode_float", ConvDecodeFloat},
                     {"encode_double", ConvEncodeDouble}, {"decode_double", ConvDecodeDouble},
                     {nullptr, nullptr}};
  luaL_newlib(L, libs);
  return 1;
}

extern "C" int luaopen_pb_io(lua_State* L) {
  using namespace luapb;
  luaL_Reg libs[] = {{"read", IoRead}, {"write", IoWrite}, {"dump", IoDump}, {nullptr, nullptr}};
  luaL_newlib(L, libs);
  return 1;
}

extern "C" int luaopen_pb_unsafe(lua_State* L) {
  using namespace luapb;
  luaL_Reg libs[] = {{"decode", UnsafeDecode},
                     {"load", UnsafeLoad},
                     {"slice", UnsafeSlice},
                     {"touserdata", UnsafeToUserdata},
                     {"use", UnsafeUse},
                     {nullptr, nullptr}};
  luaL_newlib(L, libs);
  return 1;
}
