// The "pb" module: schema loading, type information, and the table <-> wire codec.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lua/modules/pb/lua_pb.h"
#include "lua/modules/pb/pb_internal.h"

namespace luapb {

namespace {

using google::protobuf::io::CodedInputStream;
using WFL = google::protobuf::internal::WireFormatLite;

// Nesting limit for messages, on both sides; the same as libprotobuf's default.
constexpr int kMaxDepth = 100;

enum DefFlags { kUseField = 1, kUseRepeat = 2, kUseMessage = 4 };

struct Env {
  lua_State* L = nullptr;
  State* S = nullptr;
  Options opt;  // snapshot: a hook that changes options affects the next call only
  std::string* out = nullptr;
  CodedInputStream* in = nullptr;
  const uint8_t* base = nullptr;  // the bytes `in` reads
  bool stopped = false;  // a malformed element ended the innermost length-delimited message
  int defs = 0;  // stack slots of the state's tables, 0 when not needed
  int dec_hooks = 0;
  int enc_hooks = 0;
  int array_meta = 0;
  int map_meta = 0;
  int depth = 0;
  int def_depth = 0;
};

void PushName(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

// Pushes the tables an operation needs; `state_idx` holds the state userdata.
void PrepareEnv(Env* e, int state_idx, bool decoding, bool need_defs) {
  lua_State* L = e->L;
  e->opt = e->S->opt;
  if (decoding) {
    if (need_defs || e->opt.default_mode == kDefMeta || e->S->array_meta || e->S->map_meta) {
      lua_getiuservalue(L, state_idx, kSlotDefaults);
      e->defs = lua_gettop(L);
      if (e->S->array_meta) {
        lua_getfield(L, e->defs, "*array");
        e->array_meta = lua_gettop(L);
      }
      if (e->S->map_meta) {
        lua_getfield(L, e->defs, "*map");
        e->map_meta = lua_gettop(L);
      }
    }
    if (e->opt.use_dec_hooks) {
      lua_getiuservalue(L, state_idx, kSlotDecHooks);
      e->dec_hooks = lua_gettop(L);
    }
  } else if (e->opt.use_enc_hooks) {
    lua_getiuservalue(L, state_idx, kSlotEncHooks);
    e->enc_hooks = lua_gettop(L);
  }
}

Type* CheckType(lua_State* L, State* S, int idx) {
  View v = CheckView(L, idx);
  Type* t = S->active->Find(std::string_view(v.p, v.size()));
  if (t == nullptr) {
    const char* name = lua_tostring(L, idx);
    luaL_argerror(L, idx, lua_pushfstring(L, "type '%s' does not exists", name ? name : "?"));
  }
  return t;
}

Type* FindType(lua_State* L, State* S, int idx) {
  View v;
  if (!ToView(L, idx, &v)) return nullptr;
  return S->active->Find(std::string_view(v.p, v.size()));
}

// ---------------------------------------------------------------- defaults

void PushTypeTable(Env* e, Type* t);

void NewArrayTable(Env* e, const Field* f) {
  lua_newtable(e->L);
  bool is_map = f->type && f->type->is_map;
  int meta = is_map ? e->map_meta : e->array_meta;
  if (meta != 0 && lua_istable(e->L, meta)) {
    lua_pushvalue(e->L, meta);
    lua_setmetatable(e->L, -2);
  }
}

bool ParseDefaultNumber(const Field* f, bool is_unsigned, uint64_t* out) {
  const char* s = f->default_value.c_str();
  char* end = nullptr;
  errno = 0;
  if (is_unsigned)
    *out = std::strtoull(s, &end, 0);
  else
    *out = uint64_t(std::strtoll(s, &end, 0));
  return end != s;
}

// Pushes the default value of a field; false when it has none.
bool PushDefault(Env* e, const Field* f, bool proto3) {
  lua_State* L = e->L;
  if (f == nullptr) return false;
  switch (f->type_id) {
    case kTypeEnum: {
      Type* et = f->type;
      if (et == nullptr) return false;
      Field* ev = f->has_default ? et->FindByName(f->default_value) : nullptr;
      if (ev) {
        if (e->opt.enum_as_value)
          PushInt64(L, ev->number, e->opt.int64_mode);
        else
          PushName(L, ev->name);
        return true;
      }
      if (!proto3) return false;
      Field* zero = et->FindByNumber(0);
      if (zero == nullptr || e->opt.enum_as_value)
        lua_pushinteger(L, 0);
      else
        PushName(L, zero->name);
      return true;
    }
    case kTypeMessage:
    case kTypeGroup:
      if (f->type == nullptr || f->type->is_dead) return false;
      PushTypeTable(e, f->type);
      return true;
    case kTypeString:
    case kTypeBytes:
      if (f->has_default)
        PushName(L, f->default_value);
      else if (proto3)
        lua_pushliteral(L, "");
      else
        return false;
      return true;
    case kTypeBool:
      if (f->has_default) {
        if (f->default_value == "true")
          lua_pushboolean(L, 1);
        else if (f->default_value == "false")
          lua_pushboolean(L, 0);
        else
          return false;
      } else if (proto3) {
        lua_pushboolean(L, 0);
      } else {
        return false;
      }
      return true;
    case kTypeDouble:
    case kTypeFloat:
      if (f->has_default) {
        const char* s = f->default_value.c_str();
        char* end = nullptr;
        double d = std::strtod(s, &end);
        if (end == s) return false;
        lua_pushnumber(L, lua_Number(d));
      } else if (proto3) {
        lua_pushnumber(L, 0.0);
      } else {
        return false;
      }
      return true;
    default:
      if (f->has_default) {
        bool uns = f->type_id == kTypeUint64 || f->type_id == kTypeFixed64 ||
                   f->type_id == kTypeUint32 || f->type_id == kTypeFixed32;
        uint64_t v = 0;
        if (!ParseDefaultNumber(f, uns, &v)) return false;
        if (uns)
          PushUint64(L, v, e->opt.int64_mode);
        else
          PushInt64(L, int64_t(v), e->opt.int64_mode);
      } else if (proto3) {
        lua_pushinteger(L, 0);
      } else {
        return false;
      }
      return true;
  }
}

void SetDefFields(Env* e, Type* t, int flags) {
  lua_State* L = e->L;
  const std::vector<Field*>& fs = t->Sorted();
  for (size_t i = 0; i < fs.size(); ++i) {
    Field* f = fs[i];
    bool has = false;
    if (f->repeated) {
      if ((flags & kUseRepeat) && (t->is_proto3 || e->opt.decode_default_array)) {
        NewArrayTable(e, f);
        has = true;
      }
    } else if (f->oneof_index == 0) {
      bool is_msg = f->type_id == kTypeMessage || f->type_id == kTypeGroup;
      if (!is_msg)
        has = (flags & kUseField) && PushDefault(e, f, t->is_proto3);
      else
        has = (flags & kUseMessage) && e->opt.decode_default_message &&
              e->def_depth < kMaxDepth && PushDefault(e, f, t->is_proto3);
    }
    if (has) lua_setfield(L, -2, f->name.c_str());
  }
}

// Pushes the cached table of default values of `t` (also its own __index).
void PushDefMeta(Env* e, Type* t) {
  lua_State* L = e->L;
  luaL_checkstack(L, 4, "too many levels");
  if (lua_rawgetp(L, e->defs, t) == LUA_TTABLE) return;
  lua_pop(L, 1);
  lua_createtable(L, 0, int(t->field_count()) + 1);
  SetDefFields(e, t, kUseField);
  lua_pushvalue(L, -1);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, -1);
  lua_rawsetp(L, e->defs, t);
}

// Pushes a new table for a decoded message of `t`, with defaults as the options ask.
void PushTypeTable(Env* e, Type* t) {
  lua_State* L = e->L;
  luaL_checkstack(L, 4, "too many levels");
  lua_createtable(L, 0, int(t->field_count()));
  int mode = e->opt.default_mode;
  if (t->is_proto3 && mode == kDefAuto) mode = kDefCopy;
  ++e->def_depth;
  switch (mode) {
    case kDefCopy:
      SetDefFields(e, t, kUseField | kUseRepeat | kUseMessage);
      break;
    case kDefMeta:
      SetDefFields(e, t, kUseRepeat | kUseMessage);
      if (e->defs != 0) {
        PushDefMeta(e, t);
        lua_setmetatable(L, -2);
      }
      break;
    default:
      if (e->opt.decode_default_array || e->opt.decode_default_message)
        SetDefFields(e, t, kUseRepeat | kUseMessage);
      break;
  }
  --e->def_depth;
}

// ---------------------------------------------------------------- encode

void EncodeMessage(Env* e, Type* t, int idx);

size_t BeginLength(std::string* out) {
  out->push_back(0);
  return out->size() - 1;
}

void EndLength(std::string* out, size_t at) {
  size_t len = out->size() - at - 1;
  if (len < 0x80) {
    (*out)[at] = char(len);
    return;
  }
  uint8_t tmp[10];
  size_t n = size_t(google::protobuf::io::CodedOutputStream::WriteVarint64ToArray(len, tmp) - tmp);
  out->resize(out->size() + n - 1);
  char* d = &(*out)[0];
  std::memmove(d + at + n, d + at + 1, len);
  std::memcpy(d + at, tmp, n);
}

void EncHook(Env* e, const Type* t, int idx) {
  if (e->enc_hooks == 0 || t == nullptr) return;
  lua_State* L = e->L;
  if (lua_rawgetp(L, e->enc_hooks, t) == LUA_TNIL) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, idx);
  lua_call(L, 1, 1);
  if (lua_isnil(L, -1))
    lua_pop(L, 1);
  else
    lua_replace(L, idx);
}

void CheckTable(lua_State* L, const Field* f, int idx) {
  if (!lua_istable(L, idx))
    luaL_argerror(L, 2,
                  lua_pushfstring(L, "table expected at field '%s', got %s", f->name.c_str(),
                                  luaL_typename(L, idx)));
}

void AppendTag(std::string* out, const Field* f, int wire) {
  AppendVarint(out, (uint64_t(uint32_t(f->number)) << 3) | uint64_t(wire & 7));
}

void EncodeEnum(Env* e, const Field* f, int idx) {
  lua_State* L = e->L;
  int lt = lua_type(L, idx);
  uint64_t v = 0;
  if (lt == LUA_TNUMBER) {
    ToInteger(L, idx, &v);
    AppendVarint(e->out, v);
    return;
  }
  if (lt == LUA_TSTRING) {
    size_t n;
    const char* s = lua_tolstring(L, idx, &n);
    Field* ev = f->type ? f->type->FindByName(std::string_view(s, n)) : nullptr;
    if (ev) {
      AppendVarint(e->out, uint64_t(int64_t(ev->number)));
      return;
    }
    if (ParseInteger(s, &v)) {
      AppendVarint(e->out, v);
      return;
    }
    luaL_argerror(L, 2,
                  lua_pushfstring(L, "can not encode unknown enum '%s' at enum field '%s'", s,
                                  f->name.c_str()));
  }
  luaL_argerror(L, 2,
                lua_pushfstring(L, "number/string expected at enum field '%s', got %s",
                                f->name.c_str(), luaL_typename(L, idx)));
}

// Encodes the value at `idx` (without its tag); true when it was the type's zero value.
bool EncodeValue(Env* e, const Field* f, int idx) {
  lua_State* L = e->L;
  switch (f->type_id) {
    case kTypeEnum:
      EncHook(e, f->type, idx);
      EncodeEnum(e, f, idx);
      return false;
    case kTypeMessage: {
      EncHook(e, f->type, idx);
      CheckTable(L, f, idx);
      size_t at = BeginLength(e->out);
      if (f->type) EncodeMessage(e, f->type, idx);
      EndLength(e->out, at);
      return false;
    }
    case kTypeGroup:
      EncHook(e, f->type, idx);
      CheckTable(L, f, idx);
      if (f->type) EncodeMessage(e, f->type, idx);
      AppendTag(e->out, f, kWireGroupEnd);
      return false;
    case kTypeNone:
      luaL_error(L, "unknown type <unknown> for field '%s'", f->name.c_str());
      return false;
    default: {
      bool zero = false;
      int expected = AppendScalar(L, e->out, idx, f->type_id, &zero);
      if (expected != 0)
        luaL_argerror(L, 2,
                      lua_pushfstring(L, "%s expected for field '%s', got %s",
                                      ExpectedText(f->type_id), f->name.c_str(),
                                      luaL_typename(L, idx)));
      return zero;
    }
  }
}

void EncodeTagged(Env* e, const Field* f, bool ignore_zero, int idx) {
  size_t at = e->out->size();
  AppendTag(e->out, f, WireTypeOf(f->type_id));
  bool zero = EncodeValue(e, f, idx);
  if (zero && ignore_zero && !e->opt.encode_default_values) e->out->resize(at);
}

void EncodeRepeated(Env* e, const Field* f, int idx) {
  lua_State* L = e->L;
  CheckTable(L, f, idx);
  luaL_checkstack(L, 2, "too many levels");
  if (f->packed) {
    AppendTag(e->out, f, kWireBytes);
    size_t at = BeginLength(e->out);
    lua_Integer i = 1;
    for (; lua_rawgeti(L, idx, i) != LUA_TNIL; ++i) {
      EncodeValue(e, f, lua_gettop(L));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    EndLength(e->out, at);  // an empty list is sent as an empty field
  } else {
    for (lua_Integer i = 1; lua_rawgeti(L, idx, i) != LUA_TNIL; ++i) {
      EncodeTagged(e, f, false, lua_gettop(L));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
}

void EncodeMap(Env* e, const Field* f, int idx) {
  lua_State* L = e->L;
  const Field* kf = f->type->FindByNumber(1);
  const Field* vf = f->type->FindByNumber(2);
  if (kf == nullptr || vf == nullptr) return;
  CheckTable(L, f, idx);
  luaL_checkstack(L, 3, "too many levels");
  lua_pushnil(L);
  while (lua_next(L, idx)) {
    int top = lua_gettop(L);
    AppendTag(e->out, f, kWireBytes);
    size_t at = BeginLength(e->out);
    EncodeTagged(e, kf, true, top - 1);
    EncodeTagged(e, vf, true, top);
    EndLength(e->out, at);
    lua_settop(L, top - 1);
  }
}

void EncodeField(Env* e, const Type* t, const Field* f, int idx) {
  if (f->type && f->type->is_map)
    EncodeMap(e, f, idx);
  else if (f->repeated)
    EncodeRepeated(e, f, idx);
  else if (!(f->type && f->type->is_dead))
    EncodeTagged(e, f, t->is_proto3 && f->oneof_index == 0, idx);
}

void EncodeMessage(Env* e, Type* t, int idx) {
  lua_State* L = e->L;
  if (++e->depth > kMaxDepth)
    luaL_error(L, "message nesting too deep (more than %d levels) at type '%s'", kMaxDepth,
               t->name.c_str());
  luaL_checkstack(L, 6, "message too many levels");
  if (e->opt.encode_order) {
    const std::vector<Field*>& fs = t->Sorted();
    for (size_t i = 0; i < fs.size(); ++i) {
      const Field* f = fs[i];
      if (lua_getfield(L, idx, f->name.c_str()) != LUA_TNIL) EncodeField(e, t, f, lua_gettop(L));
      lua_pop(L, 1);
    }
  } else {
    lua_pushnil(L);
    while (lua_next(L, idx)) {
      if (lua_type(L, -2) == LUA_TSTRING) {
        size_t n;
        const char* k = lua_tolstring(L, -2, &n);
        const Field* f = t->FindByName(std::string_view(k, n));
        if (f) EncodeField(e, t, f, lua_gettop(L));
      }
      lua_pop(L, 1);
    }
  }
  --e->depth;
}

// Gets a scratch buffer for an encode: the state's cached one when it is free (it is taken out
// of the state while in use, so a nested encode from a hook gets a fresh one). Pushes it.
Buffer* TakeScratch(lua_State* L, int state_idx) {
  if (lua_getiuservalue(L, state_idx, kSlotScratch) == LUA_TUSERDATA) {
    Buffer* b = TestBuffer(L, -1);
    if (b) {
      lua_pushnil(L);
      lua_setiuservalue(L, state_idx, kSlotScratch);
      b->data.clear();
      return b;
    }
  }
  lua_pop(L, 1);
  return NewBuffer(L);
}

// Pushes the result string and hands the scratch buffer (at `buf_idx`) back to the state.
void FinishScratch(lua_State* L, int state_idx, int buf_idx, Buffer* b) {
  lua_pushlstring(L, b->data.data(), b->data.size());
  if (b->data.capacity() > (size_t(1) << 20)) std::string().swap(b->data);
  b->data.clear();
  lua_pushvalue(L, buf_idx);
  lua_setiuservalue(L, state_idx, kSlotScratch);
}

int Lencode(lua_State* L) {
  lua_settop(L, 3);
  State* S = PushState(L);  // 4
  Type* t = CheckType(L, S, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  Env e;
  e.L = L;
  e.S = S;
  Buffer* user = TestBuffer(L, 3);
  Buffer* scratch = nullptr;
  int scratch_idx = 0;
  if (user) {
    e.out = &user->data;
  } else {
    scratch = TakeScratch(L, 4);
    scratch_idx = lua_gettop(L);
    e.out = &scratch->data;
  }
  PrepareEnv(&e, 4, false, false);
  lua_pushvalue(L, 2);
  int msg = lua_gettop(L);
  EncHook(&e, t, msg);
  EncodeMessage(&e, t, msg);
  if (user) {
    lua_pushvalue(L, 3);
    return 1;
  }
  FinishScratch(L, 4, scratch_idx, scratch);
  return 1;
}

int Lpack(lua_State* L) {
  int top = lua_gettop(L);
  State* S = PushState(L);
  int state_idx = lua_gettop(L);
  Type* t = CheckType(L, S, 1);
  Buffer* user = TestBuffer(L, 2);
  int first = user ? 3 : 2;
  Env e;
  e.L = L;
  e.S = S;
  Buffer* scratch = nullptr;
  int scratch_idx = 0;
  if (user) {
    e.out = &user->data;
  } else {
    scratch = TakeScratch(L, state_idx);
    scratch_idx = lua_gettop(L);
    e.out = &scratch->data;
  }
  PrepareEnv(&e, state_idx, false, false);
  const std::vector<Field*>& fs = t->Sorted();
  for (size_t i = 0; i < fs.size(); ++i) {
    int idx = first + int(i);
    if (idx > top) break;
    if (!lua_isnoneornil(L, idx)) EncodeField(&e, t, fs[i], idx);
  }
  if (user) {
    lua_pushvalue(L, 2);
    return 1;
  }
  FinishScratch(L, state_idx, scratch_idx, scratch);
  return 1;
}

// ---------------------------------------------------------------- decode

void DecodeMessage(Env* e, Type* t, int tidx, uint32_t group);

int Offset(Env* e) { return e->in->CurrentPosition() + 1; }

void DecHook(Env* e, const Type* t) {
  if (e->dec_hooks == 0 || t == nullptr) return;
  lua_State* L = e->L;
  if (lua_rawgetp(L, e->dec_hooks, t) == LUA_TNIL) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, -2);
  lua_call(L, 1, 1);
  if (lua_isnil(L, -1))
    lua_pop(L, 1);
  else
    lua_replace(L, -2);
}

void CheckWire(Env* e, const Field* f, int wire) {
  int expected = WireTypeOf(f->type_id);
  if (expected == wire) return;
  luaL_error(e->L,
             "type mismatch for %s%sfield '%s' at offset %d, %s expected for type %s, got %s",
             f->packed ? "packed " : "", f->repeated ? "repeated " : "", f->name.c_str(),
             Offset(e), WireTypeName(expected, "<unknown>"), TypeName(f->type_id, "<unknown>"),
             WireTypeName(wire, "<unknown>"));
}

// Reads a length prefix and narrows the stream to it; returns the limit to restore.
CodedInputStream::Limit EnterLength(Env* e) {
  CodedInputStream* in = e->in;
  int at = in->CurrentPosition();
  uint64_t len = 0;
  if (!in->ReadVarint64(&len) || len > uint64_t(INT32_MAX))
    luaL_error(e->L, "invalid bytes length: %d (at offset %d)", int(len), at + 1);
  int left = in->BytesUntilLimit();
  if (left >= 0 && uint64_t(left) < len)
    luaL_error(e->L, "unfinished bytes (len %d at offset %d)", int(len), Offset(e));
  return in->PushLimit(int(len));
}

// Bytes from `p` up to and including the end tag of the group (field `number`) whose start
// tag was just read, or -1 when the group does not end before `end` (or nests too deeply).
long GroupRest(const uint8_t* p, const uint8_t* end, uint32_t number) {
  const uint8_t* start = p;
  uint32_t open[kMaxDepth];
  int depth = 0;
  open[depth++] = number;
  auto varint = [&](uint64_t* v) {
    uint64_t r = 0;
    for (int i = 0; i < 10 && p < end; ++i) {
      uint8_t b = *p++;
      r |= uint64_t(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) {
        *v = r;
        return true;
      }
    }
    return false;
  };
  while (p < end) {
    uint64_t tag, v;
    if (!varint(&tag) || tag > UINT32_MAX) return -1;
    switch (int(tag & 7)) {
      case kWireVarint:
        if (!varint(&v)) return -1;
        break;
      case kWire64Bit:
        if (end - p < 8) return -1;
        p += 8;
        break;
      case kWire32Bit:
        if (end - p < 4) return -1;
        p += 4;
        break;
      case kWireBytes:
        if (!varint(&v) || v > uint64_t(end - p)) return -1;
        p += v;
        break;
      case kWireGroupStart:
        if (depth == kMaxDepth) return -1;
        open[depth++] = uint32_t(tag >> 3);
        break;
      case kWireGroupEnd:
        if (uint32_t(tag >> 3) != open[depth - 1]) return -1;
        if (--depth == 0) return long(p - start);
        break;
      default:
        return -1;
    }
  }
  return -1;
}

// Skips the value of an unknown field whose tag was just read; false when it is malformed.
// An end tag has no value; a start tag whose group never ends is skipped alone, and what
// follows it is read as fields of the enclosing message.
bool SkipUnknown(Env* e, uint32_t tag) {
  CodedInputStream* in = e->in;
  switch (int(tag & 7)) {
    case kWireGroupEnd:
      return true;
    case kWireGroupStart: {
      const uint8_t* p = e->base + in->CurrentPosition();
      long n = GroupRest(p, p + in->BytesUntilLimit(), tag >> 3);
      if (n > 0) in->Skip(int(n));
      return true;
    }
    default:
      return WFL::SkipField(in, tag);
  }
}

// Malformed bytes outside a known field's value end the innermost length-delimited message:
// what was read so far stays, the enclosing message goes on after it.
void Stop(Env* e) {
  e->in->Skip(e->in->BytesUntilLimit());
  e->stopped = true;
}

// Reads the next tag; false (after Stop) when none can be read.
bool NextTag(Env* e, uint32_t* tag) {
  uint64_t v = 0;
  if (!e->in->ReadVarint64(&v) || v > UINT32_MAX) {
    Stop(e);
    return false;
  }
  *tag = uint32_t(v);
  return true;
}

// Reads one value of field `f` (its tag already read and checked) and pushes it.
void DecodeValue(Env* e, const Field* f) {
  lua_State* L = e->L;
  CodedInputStream* in = e->in;
  switch (f->type_id) {
    case kTypeEnum: {
      int at = Offset(e);
      uint64_t v;
      if (!in->ReadVarint64(&v))
        luaL_error(L, "invalid varint value at offset %d", at);
      const Field* ev =
          (!e->opt.enum_as_value && f->type) ? f->type->FindByNumber(int32_t(v)) : nullptr;
      if (ev)
        PushName(L, ev->name);
      else
        PushUint64(L, v, e->opt.int64_mode);
      DecHook(e, f->type);
      return;
    }
    case kTypeMessage:
    case kTypeGroup: {
      bool group = f->type_id == kTypeGroup;
      Type* mt = f->type;
      if (mt == nullptr || mt->is_dead) {
        if (group) {
          SkipUnknown(e, (uint32_t(f->number) << 3) | kWireGroupStart);
        } else {
          CodedInputStream::Limit old = EnterLength(e);
          in->Skip(in->BytesUntilLimit());
          in->PopLimit(old);
        }
        lua_pushnil(L);
        return;
      }
      if (e->depth >= kMaxDepth)
        luaL_error(L, "message nesting too deep (more than %d levels) at offset %d in field '%s'",
                   kMaxDepth, Offset(e), f->name.c_str());
      ++e->depth;
      if (group) {
        PushTypeTable(e, mt);
        DecodeMessage(e, mt, lua_gettop(L), uint32_t(f->number));
      } else {
        CodedInputStream::Limit old = EnterLength(e);
        PushTypeTable(e, mt);
        DecodeMessage(e, mt, lua_gettop(L), 0);
        in->PopLimit(old);
        e->stopped = false;
      }
      --e->depth;
      DecHook(e, mt);
      return;
    }
    default:
      ReadScalar(L, in, f->type_id, e->opt.int64_mode, 0);
      return;
  }
}

// Makes sure t[f.name] is a table and pushes it.
void FetchTable(Env* e, int tidx, const Field* f) {
  lua_State* L = e->L;
  PushName(L, f->name);
  if (lua_rawget(L, tidx) == LUA_TTABLE) return;
  lua_pop(L, 1);
  NewArrayTable(e, f);
  PushName(L, f->name);
  lua_pushvalue(L, -2);
  lua_rawset(L, tidx);
}

void DecodeRepeated(Env* e, const Field* f, int wire) {
  lua_State* L = e->L;
  int expected = WireTypeOf(f->type_id);
  if (wire != kWireBytes || expected == kWireGroupStart ||
      (!f->packed && expected == kWireBytes)) {
    CheckWire(e, f, wire);
    lua_Integer n = lua_Integer(lua_rawlen(L, -1));
    DecodeValue(e, f);
    lua_rawseti(L, -2, n + 1);
    return;
  }
  CodedInputStream::Limit old = EnterLength(e);
  lua_Integer n = lua_Integer(lua_rawlen(L, -1));
  while (e->in->BytesUntilLimit() > 0) {
    DecodeValue(e, f);
    lua_rawseti(L, -2, ++n);
  }
  e->in->PopLimit(old);
}

// Decodes a map entry into the map table on the top of the stack.
void DecodeMap(Env* e, const Field* f) {
  lua_State* L = e->L;
  CodedInputStream::Limit old = EnterLength(e);
  int top = lua_gettop(L);
  luaL_checkstack(L, 4, "too many levels");
  lua_pushnil(L);
  lua_pushnil(L);
  int mask = 0;
  Type* mt = f->type;
  uint32_t tag = 0;
  while (e->in->BytesUntilLimit() > 0 && NextTag(e, &tag)) {
    uint32_t number = tag >> 3;
    const Field* ef = (number == 1 || number == 2) ? mt->FindByNumber(int32_t(number)) : nullptr;
    if (ef == nullptr) {
      if (!SkipUnknown(e, tag)) Stop(e);
      continue;
    }
    CheckWire(e, ef, int(tag & 7));
    DecodeValue(e, ef);
    lua_replace(L, top + int(number));
    mask |= int(number);
  }
  e->in->PopLimit(old);
  e->stopped = false;
  if (!(mask & 1) && PushDefault(e, mt->FindByNumber(1), true)) {
    lua_replace(L, top + 1);
    mask |= 1;
  }
  if (!(mask & 2) && PushDefault(e, mt->FindByNumber(2), true)) {
    lua_replace(L, top + 2);
    mask |= 2;
  }
  if (mask == 3 && !lua_isnil(L, top + 1))
    lua_rawset(L, top);
  else
    lua_settop(L, top);
}

// Decodes fields into the table at `tidx` until the limit (or the end tag of group `group`).
void DecodeMessage(Env* e, Type* t, int tidx, uint32_t group) {
  lua_State* L = e->L;
  CodedInputStream* in = e->in;
  luaL_checkstack(L, 8, "not enough stack space for fields");
  for (;;) {
    if (in->BytesUntilLimit() == 0) {
      if (group != 0 && !e->stopped)
        luaL_error(L, "unfinished group %d (end tag missing) at offset %d", int(group),
                   Offset(e));
      return;
    }
    uint32_t tag;
    if (!NextTag(e, &tag)) continue;
    int wire = int(tag & 7);
    uint32_t number = tag >> 3;
    if (wire == kWireGroupEnd && group != 0 && number == group) return;
    Field* f = number <= 0x7FFFFFFF ? t->FindByNumber(int32_t(number)) : nullptr;
    if (f == nullptr) {
      if (!SkipUnknown(e, tag)) Stop(e);
    } else if (f->type && f->type->is_map) {
      FetchTable(e, tidx, f);
      CheckWire(e, f, wire);
      DecodeMap(e, f);
      lua_pop(L, 1);
    } else if (f->repeated) {
      FetchTable(e, tidx, f);
      DecodeRepeated(e, f, wire);
      lua_pop(L, 1);
    } else {
      PushName(L, f->name);
      if (f->oneof_index != 0 && f->oneof_index <= t->oneofs.size()) {
        PushName(L, t->oneofs[f->oneof_index - 1]);
        lua_pushvalue(L, -2);
        lua_rawset(L, tidx);
      }
      CheckWire(e, f, wire);
      DecodeValue(e, f);
      lua_rawset(L, tidx);
    }
  }
}

// Makes the bytes at `idx` safe to read while Lua code (hooks) runs: a buffer is copied into a
// string, a slice's string is pushed so it stays alive. May push one value.
View StableView(lua_State* L, int idx) {
  if (Buffer* b = TestBuffer(L, idx)) {
    lua_pushlstring(L, b->data.data(), b->data.size());
    return CheckView(L, -1);
  }
  View v = CheckView(L, idx);
  if (TestSlice(L, idx)) lua_getiuservalue(L, idx, 1);
  return v;
}

int DecodeIntoImpl(lua_State* L, State* S, int state_idx, Type* t, View v, int table_idx) {
  if (v.size() > size_t(INT32_MAX)) luaL_error(L, "data too large to decode");
  Env e;
  e.L = L;
  e.S = S;
  PrepareEnv(&e, state_idx, true, false);
  if (table_idx != 0 && lua_istable(L, table_idx))
    lua_pushvalue(L, table_idx);
  else
    PushTypeTable(&e, t);
  e.base = reinterpret_cast<const uint8_t*>(v.size() ? v.p : "");
  CodedInputStream in(e.base, int(v.size()));
  e.in = &in;
  DecodeMessage(&e, t, lua_gettop(L), 0);
  DecHook(&e, t);
  return 1;
}

int Ldecode(lua_State* L) {
  lua_settop(L, 3);
  State* S = PushState(L);  // 4
  Type* t = CheckType(L, S, 1);
  View v;
  if (!lua_isnoneornil(L, 2)) v = StableView(L, 2);
  return DecodeIntoImpl(L, S, 4, t, v, 3);
}

int Lunpack(lua_State* L) {
  lua_settop(L, 2);
  State* S = PushState(L);  // 3
  Type* t = CheckType(L, S, 1);
  View v = StableView(L, 2);
  if (v.size() > size_t(INT32_MAX)) luaL_error(L, "data too large to decode");
  Env e;
  e.L = L;
  e.S = S;
  PrepareEnv(&e, 3, true, false);
  const std::vector<Field*>& fs = t->Sorted();
  int count = int(fs.size());
  luaL_checkstack(L, count + 10, "too many fields to unpack");
  int base = lua_gettop(L);
  for (int i = 0; i < count; ++i) lua_pushnil(L);
  e.base = reinterpret_cast<const uint8_t*>(v.size() ? v.p : "");
  CodedInputStream in(e.base, int(v.size()));
  e.in = &in;
  uint32_t tag = 0;
  while (in.BytesUntilLimit() > 0 && NextTag(&e, &tag)) {
    int wire = int(tag & 7);
    Field* f = (tag >> 3) <= 0x7FFFFFFF ? t->FindByNumber(int32_t(tag >> 3)) : nullptr;
    if (f == nullptr || f->sort_index == 0 || int(f->sort_index) > count) {
      if (!SkipUnknown(&e, tag)) Stop(&e);
      continue;
    }
    int slot = base + int(f->sort_index);
    bool is_map = f->type && f->type->is_map;
    if (is_map || f->repeated) {
      if (!lua_istable(L, slot)) {
        NewArrayTable(&e, f);
        lua_replace(L, slot);
      }
      lua_pushvalue(L, slot);
      if (is_map) {
        CheckWire(&e, f, wire);
        DecodeMap(&e, f);
      } else {
        DecodeRepeated(&e, f, wire);
      }
      lua_pop(L, 1);
    } else {
      CheckWire(&e, f, wire);
      DecodeValue(&e, f);
      lua_replace(L, slot);
    }
  }
  int mode = e.opt.default_mode;
  if (t->is_proto3 && mode == kDefAuto) mode = kDefCopy;
  if (mode == kDefCopy || mode == kDefMeta) {
    for (int i = 0; i < count; ++i) {
      if (lua_isnil(L, base + 1 + i) && PushDefault(&e, fs[i], t->is_proto3))
        lua_replace(L, base + 1 + i);
    }
  }
  return count;
}

// ---------------------------------------------------------------- schema & type info

int Lload(lua_State* L) {
  View v = CheckView(L, 1);
  return LoadSchema(L, v.p, v.size());
}

int Lloadfile(lua_State* L) {
  State* S = CurrentState(L);
  const char* name = luaL_checkstring(L, 1);
  FILE* fp = std::fopen(name, "rb");
  if (fp == nullptr) return luaL_fileresult(L, 0, name);
  LoadResult r;
  bool read_ok = true;
  {
    std::string data;
    char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), fp)) > 0) data.append(chunk, n);
    read_ok = !std::ferror(fp);
    std::fclose(fp);
    if (read_ok) r = S->local->Load(data.data(), data.size());
  }
  if (!read_ok) return luaL_fileresult(L, 0, name);
  if (r.ok) SetGlobalDB(S->local);
  lua_pushboolean(L, r.ok);
  lua_pushinteger(L, lua_Integer(r.offset));
  return 2;
}

const char* KindOf(const Type* t) { return t->is_map ? "map" : t->is_enum ? "enum" : "message"; }

int PushTypeInfo(lua_State* L, const Type* t) {
  if (t == nullptr) return 0;
  PushName(L, t->name);
  std::string_view b = t->basename();
  lua_pushlstring(L, b.data(), b.size());
  lua_pushstring(L, KindOf(t));
  return 3;
}

int PushFieldInfo(lua_State* L, const Type* t, const Field* f) {
  if (f == nullptr) return 0;
  PushName(L, f->name);
  lua_pushinteger(L, f->number);
  if (f->type)
    PushName(L, f->type->name);
  else
    lua_pushstring(L, TypeName(f->type_id, "<unknown>"));
  if (f->has_default)
    PushName(L, f->default_value);
  else
    lua_pushnil(L);
  lua_pushstring(L, f->repeated ? (f->packed ? "packed" : "repeated") : "optional");
  if (f->oneof_index != 0 && f->oneof_index <= t->oneofs.size()) {
    PushName(L, t->oneofs[f->oneof_index - 1]);
    lua_pushinteger(L, lua_Integer(f->oneof_index) - 1);
    return 7;
  }
  return 5;
}

int LtypesIter(lua_State* L) {
  State* S = CurrentState(L);
  const Type* prev = nullptr;
  if (!lua_isnoneornil(L, 2)) {
    prev = FindType(L, S, 2);
    if (prev == nullptr) return 0;
  }
  return PushTypeInfo(L, S->active->Next(prev));
}

int Ltypes(lua_State* L) {
  lua_pushcfunction(L, LtypesIter);
  lua_pushnil(L);
  lua_pushnil(L);
  return 3;
}

int Ltype(lua_State* L) {
  State* S = CurrentState(L);
  CheckView(L, 1);
  return PushTypeInfo(L, FindType(L, S, 1));
}

Field* LookupField(lua_State* L, Type* t, int idx) {
  if (t == nullptr) return nullptr;
  if (lua_type(L, idx) == LUA_TNUMBER) {
    int isint = 0;
    lua_Integer n = lua_tointegerx(L, idx, &isint);
    return isint ? t->FindByNumber(int32_t(n)) : nullptr;
  }
  View v;
  if (!ToView(L, idx, &v)) return nullptr;
  return t->FindByName(std::string_view(v.p, v.size()));
}

int LfieldsIter(lua_State* L) {
  State* S = CurrentState(L);
  Type* t = FindType(L, S, 1);
  if (t == nullptr) return 0;
  const std::vector<Field*>& fs = t->Sorted();
  size_t next = 0;
  if (!lua_isnoneornil(L, 2)) {
    Field* f = LookupField(L, t, 2);
    if (f == nullptr) return 0;
    size_t i = f->sort_index;
    if (i == 0 || i > fs.size() || fs[i - 1] != f) {
      for (i = 0; i < fs.size() && fs[i] != f; ++i) {
      }
      if (i == fs.size()) return 0;
      ++i;
    }
    next = i;
  }
  if (next >= fs.size()) return 0;
  return PushFieldInfo(L, t, fs[next]);
}

int Lfields(lua_State* L) {
  CheckView(L, 1);
  lua_pushcfunction(L, LfieldsIter);
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

int Lfield(lua_State* L) {
  State* S = CurrentState(L);
  CheckView(L, 1);
  Type* t = FindType(L, S, 1);
  return PushFieldInfo(L, t, LookupField(L, t, 2));
}

int Lenum(lua_State* L) {
  State* S = CurrentState(L);
  CheckView(L, 1);
  Type* t = FindType(L, S, 1);
  Field* f = LookupField(L, t, 2);
  if (f == nullptr) return 0;
  if (lua_type(L, 2) == LUA_TNUMBER)
    PushName(L, f->name);
  else
    PushInt64(L, f->number, S->opt.int64_mode);
  return 1;
}

int Ldefaults(lua_State* L) {
  int top = lua_gettop(L);
  State* S = PushState(L);
  int state_idx = lua_gettop(L);
  size_t len = 0;
  const char* name = luaL_checklstring(L, 1, &len);
  std::string_view n(name, len);
  const bool is_map = n == "*map";
  if (is_map || n == "*array" || n == "*arr") {
    // The metatable given to every decoded map / repeated field: created on first ask, replaced
    // by a table, removed by nil or a true value (as "clear" removes a type's defaults).
    const char* key = is_map ? "*map" : "*array";
    bool& in_use = is_map ? S->map_meta : S->array_meta;
    lua_getiuservalue(L, state_idx, kSlotDefaults);
    int defs = lua_gettop(L);
    lua_getfield(L, defs, key);  // the current one
    if (top < 2) {
      if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, defs, key);
      }
      in_use = true;
      return 1;
    }
    if (lua_istable(L, 2)) {
      lua_pushvalue(L, 2);
      in_use = true;
    } else {
      if (!lua_isnil(L, 2) && !lua_isboolean(L, 2) && !lua_isstring(L, 2))
        TypeError(L, 2, "table/nil");
      lua_pushnil(L);
      in_use = false;
    }
    lua_setfield(L, defs, key);
    return 1;
  }
  Type* t = S->active->Find(n);
  if (t == nullptr) return luaL_argerror(L, 1, "type not found");
  Env e;
  e.L = L;
  e.S = S;
  PrepareEnv(&e, state_idx, true, true);
  PushDefMeta(&e, t);
  if (top >= 2 && (lua_isnil(L, 2) || lua_toboolean(L, 2))) {
    lua_pushnil(L);
    lua_rawsetp(L, e.defs, t);
  }
  return 1;
}

int HookImpl(lua_State* L, int slot) {
  int type = lua_type(L, 2);
  lua_settop(L, 2);
  State* S = PushState(L);
  int state_idx = lua_gettop(L);
  Type* t = FindType(L, S, 1);
  CheckView(L, 1);
  if (t == nullptr) return luaL_argerror(L, 1, "type not found");
  if (type != LUA_TNONE && type != LUA_TNIL && type != LUA_TFUNCTION) TypeError(L, 2, "function");
  lua_getiuservalue(L, state_idx, slot);
  int hooks = lua_gettop(L);
  lua_rawgetp(L, hooks, t);
  if (type != LUA_TNONE) {
    lua_pushvalue(L, 2);
    lua_rawsetp(L, hooks, t);
  }
  return 1;
}

int Lhook(lua_State* L) { return HookImpl(L, kSlotDecHooks); }
int Lencode_hook(lua_State* L) { return HookImpl(L, kSlotEncHooks); }

void ResetTable(lua_State* L, int state_idx, int slot) {
  lua_newtable(L);
  lua_setiuservalue(L, state_idx, slot);
}

int Lclear(lua_State* L) {
  lua_settop(L, 2);
  State* S = PushState(L);
  int state_idx = lua_gettop(L);
  if (lua_isnoneornil(L, 1)) {
    S->local->ClearAll();
    ResetTable(L, state_idx, kSlotDefaults);
    ResetTable(L, state_idx, kSlotDecHooks);
    ResetTable(L, state_idx, kSlotEncHooks);
    S->array_meta = S->map_meta = false;
    return 0;
  }
  View v = CheckView(L, 1);
  Type* t = S->local->Find(std::string_view(v.p, v.size()));
  if (t == nullptr) return 0;
  if (lua_isnoneornil(L, 2))
    t->Kill();
  else
    t->RemoveField(LookupField(L, t, 2));
  lua_getiuservalue(L, state_idx, kSlotDefaults);
  lua_pushnil(L);
  lua_rawsetp(L, -2, t);
  return 0;
}

int Ltypefmt(lua_State* L) {
  View v = CheckView(L, 1);
  std::string_view s(v.p, v.size());
  State* S = CurrentState(L);
  if (s.size() == 1) {
    int type = TypeByFormatChar(s[0]);
    lua_pushstring(L, TypeName(type, "!"));
    lua_pushinteger(L, type);
    return 2;
  }
  if (S->active->Find(s)) {
    lua_pushliteral(L, "message");
    lua_pushinteger(L, kWireBytes);
    return 2;
  }
  char buf[2] = {0, 0};
  int type = TypeByName(s);
  if (type >= 0) {
    buf[0] = TypeFormatChar(type);
    lua_pushstring(L, buf);
    lua_pushinteger(L, WireTypeOf(type));
    return 2;
  }
  int wire = WireTypeByName(s);
  if (wire >= 0) {
    buf[0] = WireFormatChar(wire);
    lua_pushstring(L, buf);
    lua_pushinteger(L, wire);
    return 2;
  }
  lua_pushliteral(L, "!");
  lua_pushinteger(L, -1);
  return 2;
}

int Loption(lua_State* L) {
  static const char* const kNames[] = {
      "enum_as_name",          "enum_as_value",          "int64_as_number",
      "int64_as_string",       "int64_as_hexstring",     "encode_order",
      "no_encode_order",       "encode_default_values",  "no_encode_default_values",
      "auto_default_values",   "no_default_values",      "use_default_values",
      "use_default_metatable", "decode_default_array",   "no_decode_default_array",
      "decode_default_message", "no_decode_default_message", "enable_hooks",
      "disable_hooks",         "enable_enchooks",        "disable_enchooks",
      nullptr};
  Options& o = CurrentState(L)->opt;
  switch (luaL_checkoption(L, 1, nullptr, kNames)) {
    case 0: o.enum_as_value = false; break;
    case 1: o.enum_as_value = true; break;
    case 2: o.int64_mode = kInt64Number; break;
    case 3: o.int64_mode = kInt64String; break;
    case 4: o.int64_mode = kInt64Hex; break;
    case 5: o.encode_order = true; break;
    case 6: o.encode_order = false; break;
    case 7: o.encode_default_values = true; break;
    case 8: o.encode_default_values = false; break;
    case 9: o.default_mode = kDefAuto; break;
    case 10: o.default_mode = kDefNone; break;
    case 11: o.default_mode = kDefCopy; break;
    case 12: o.default_mode = kDefMeta; break;
    case 13: o.decode_default_array = true; break;
    case 14: o.decode_default_array = false; break;
    case 15: o.decode_default_message = true; break;
    case 16: o.decode_default_message = false; break;
    case 17: o.use_dec_hooks = true; break;
    case 18: o.use_dec_hooks = false; break;
    case 19: o.use_enc_hooks = true; break;
    case 20: o.use_enc_hooks = false; break;
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- shared with submodules

int Ltohex(lua_State* L) {
  View v = CheckView(L, 1);
  size_t first = 0;
  size_t n = RangeOf(L, 2, v.size(), &first);
  static const char kHex[] = "0123456789ABCDEF";
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(v.p[first + i]);
    if (i) luaL_addchar(&b, ' ');
    luaL_addchar(&b, kHex[c >> 4]);
    luaL_addchar(&b, kHex[c & 0xF]);
  }
  luaL_pushresult(&b);
  return 1;
}

int Lfromhex(lua_State* L) {
  View v = CheckView(L, 1);
  size_t first = 0;
  size_t n = RangeOf(L, 2, v.size(), &first);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int curr = 0, count = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = v.p[first + i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      continue;
    curr = curr << 4 | d;
    if (++count % 2 == 0) {
      luaL_addchar(&b, char(curr));
      curr = 0;
    }
  }
  luaL_pushresult(&b);
  return 1;
}

int Lresult(lua_State* L) {
  View v = CheckView(L, 1);
  size_t first = 0;
  size_t n = RangeOf(L, 2, v.size(), &first);
  lua_pushlstring(L, v.p + first, n);
  return 1;
}

int LoadSchema(lua_State* L, const char* data, size_t size) {
  State* S = CurrentState(L);
  LoadResult r = S->local->Load(data, size);
  if (r.ok) SetGlobalDB(S->local);
  lua_pushboolean(L, r.ok);
  lua_pushinteger(L, lua_Integer(r.offset));
  return 2;
}

int DecodeRaw(lua_State* L, const char* data, size_t size, int table_idx) {
  State* S = PushState(L);
  int state_idx = lua_gettop(L);
  Type* t = CheckType(L, S, 1);
  View v;
  v.p = v.start = data;
  v.end = data + size;
  return DecodeIntoImpl(L, S, state_idx, t, v, table_idx);
}

int DecodeInto(lua_State* L, State* S, int state_idx, Type* t, View v, int table_idx) {
  return DecodeIntoImpl(L, S, state_idx, t, v, table_idx);
}

void PushEncoded(lua_State* L, State* S, int state_idx, Type* t, int table_idx) {
  Env e;
  e.L = L;
  e.S = S;
  Buffer* scratch = NewBuffer(L);
  e.out = &scratch->data;
  PrepareEnv(&e, state_idx, false, false);
  EncodeMessage(&e, t, table_idx);
  lua_pushlstring(L, scratch->data.data(), scratch->data.size());
}

namespace {
const char kDescStateKey = 0;
}

State* PushDescriptorState(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kDescStateKey) == LUA_TUSERDATA)
    return static_cast<State*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  State* S = NewStateUserdata(L);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kDescStateKey);
  bool ok;
  {
    namespace gp = google::protobuf;
    gp::FileDescriptorSet set;
    gp::FileDescriptorSet::descriptor()->file()->CopyTo(set.add_file());
    std::string bytes = set.SerializeAsString();
    ok = S->local->Load(bytes.data(), bytes.size()).ok;
  }
  if (!ok) luaL_error(L, "load descriptor msg failed");
  return S;
}

}  // namespace luapb

extern "C" int luaopen_pb(lua_State* L) {
  using namespace luapb;
  luaL_Reg libs[] = {
      {"clear", Lclear},       {"load", Lload},       {"loadfile", Lloadfile},
      {"encode", Lencode},     {"decode", Ldecode},   {"types", Ltypes},
      {"fields", Lfields},     {"type", Ltype},       {"field", Lfield},
      {"typefmt", Ltypefmt},   {"enum", Lenum},       {"defaults", Ldefaults},
      {"hook", Lhook},         {"encode_hook", Lencode_hook},
      {"tohex", Ltohex},       {"fromhex", Lfromhex}, {"result", Lresult},
      {"option", Loption},     {"state", LuaState},   {"pack", Lpack},
      {"unpack", Lunpack},     {nullptr, nullptr}};
  CurrentState(L);  // sets up the state metatable
  luaL_newlib(L, libs);
  return 1;
}
