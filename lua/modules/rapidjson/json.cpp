// The module table: decode, encode, load, dump, null, object, array, and the opener.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "lua/modules/rapidjson/lua_rapidjson.h"
#include "lua/modules/rapidjson/module.h"

namespace lua_rapidjson {

void FailAssertion(const char* expression) { throw InternalError(std::string("assertion failed: ") + expression); }

void* NullSentinel() {
  static const char sentinel = 0;
  return const_cast<char*>(&sentinel);
}

void Failure::Set(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (text[0] == '\0') std::snprintf(text, sizeof text, "%s", "error");
}

// ---------------------------------------------------------------------------------------
// Scratch

namespace {

// The scratch lives in a Cell, so a module function called from a later finalizer (while the
// state closes) sees it dead and does not touch it.
using ScratchCell = Cell<Scratch>;

int ScratchGc(lua_State* L) {
  CollectCell<Scratch>(L, kScratchMetaName);
  return 0;
}

}  // namespace

Scratch::Scratch() : writer(out), pretty(out), frames(64) {}

namespace {

template <class T>
void ShrinkIfLarge(std::vector<T>& v, size_t keep) {
  v.clear();
  if (v.capacity() > keep) std::vector<T>().swap(v);
}

}  // namespace

void Scratch::Release() {
  constexpr size_t kKeepBytes = size_t{2} << 20;
  out.Clear();
  if (out.stack_.GetCapacity() > kKeepBytes) out.ShrinkToFit();
  ShrinkIfLarge(keys, 65536);
  ShrinkIfLarge(walk, 4096);
  ShrinkIfLarge(accept, 4096);
  if (frames.size() > 4096) std::vector<BuildFrame>(64).swap(frames);
  text.clear();
  if (text.capacity() > kKeepBytes) std::string().swap(text);
  rewritten.clear();
  if (rewritten.capacity() > kKeepBytes) std::string().swap(rewritten);
}

Scratch* PushScratch(lua_State* L) { return PushCell<Scratch>(L, kScratchMetaName, 0); }

ScratchLease::ScratchLease(lua_State* L) {
  auto* cell = static_cast<ScratchCell*>(lua_touserdata(L, lua_upvalueindex(kScratchUpvalue)));
  if (cell != nullptr && cell->alive && !cell->get()->busy)
    scratch_ = cell->get();
  else
    scratch_ = PushScratch(L);
  scratch_->busy = true;
}

ScratchLease::~ScratchLease() {
  scratch_->Release();
  scratch_->busy = false;
}

// ---------------------------------------------------------------------------------------
// Decoding

void SetParseFailure(Failure& failure, rj::ParseErrorCode code, size_t offset, Stop stop, ErrorStyle style) {
  const char* reason = nullptr;
  switch (stop) {
    case Stop::kTooDeep:
      reason = "Arrays and objects are nested too deep.";
      break;
    case Stop::kNoStack:
      reason = "Not enough Lua stack for the nesting of arrays and objects.";
      break;
    case Stop::kNumberTooBig:
      reason = rj::GetParseError_En(rj::kParseErrorNumberTooBig);
      break;
    case Stop::kNone:
      reason = rj::GetParseError_En(code);
      break;
  }
  failure.Set(style == ErrorStyle::kDecode ? "%s (%zu)" : "%s (at Offset %zu)", reason, offset);
}

bool ParseToLua(lua_State* L, Scratch& scratch, const char* text, size_t length, bool terminated,
                size_t offsetBase, Failure& failure) {
  const int top = lua_gettop(L);
  bool ok = Guarded(failure, [&] {
    Stop stop = Stop::kNone;
    size_t end = 0;  // where the reader stopped
    auto parse = [&](const char* t, size_t n, bool nulTerminated) {
      lua_settop(L, top);
      LuaBuilder builder(L, scratch.frames, kMaxNesting, lua_upvalueindex(kObjectMetaUpvalue),
                         lua_upvalueindex(kArrayMetaUpvalue));
      rj::ParseResult result;
      if (nulTerminated) {
        rj::StringStream is(t);
        result = scratch.reader.Parse<kParseFlags>(is, builder);
        end = is.Tell();
      } else {
        rj::MemoryStream is(t, n);
        result = scratch.reader.Parse<kParseFlags>(is, builder);
        end = is.Tell();
      }
      stop = builder.stop();
      return result;
    };
    const rj::ParseResult result = ParseWithNumberRescue(scratch, text, length, terminated, parse);
    if (result.IsError()) {
      SetParseFailure(failure, result.Code(), offsetBase + result.Offset(), stop, ErrorStyle::kDecode);
      return false;
    }
    // The reader takes a NUL for the end of the text; one inside the text ends it early.
    if (end != length) {
      SetParseFailure(failure, rj::kParseErrorDocumentRootNotSingular, offsetBase + end, Stop::kNone,
                      ErrorStyle::kDecode);
      return false;
    }
    return true;
  });
  if (!ok) lua_settop(L, top);
  return ok;
}

// ---------------------------------------------------------------------------------------
// Encoding

bool IsArrayTable(lua_State* L, int idx, bool emptyTableAsArray) {
  if (lua_getmetatable(L, idx)) {
    lua_pushvalue(L, lua_upvalueindex(kJsonTypeKeyUpvalue));
    int type = lua_rawget(L, -2);
    if (type == LUA_TSTRING) {
      size_t n = 0;
      const char* s = lua_tolstring(L, -1, &n);
      bool isArray = n == 5 && std::memcmp(s, "array", 5) == 0;
      lua_pop(L, 2);
      return isArray;
    }
    lua_pop(L, 2);
    if (type == LUA_TNUMBER) return false;
  }
  if (lua_rawlen(L, idx) > 0) return true;
  lua_pushnil(L);
  if (lua_next(L, idx)) {
    lua_pop(L, 2);
    return false;
  }
  return emptyTableAsArray;
}

void SetWalkFailure(Failure& failure, WalkError error, const char* badType, WalkPurpose purpose) {
  switch (error) {
    case WalkError::kTooDeep:
      failure.Set("nested too depth");
      break;
    case WalkError::kBadType:
      if (purpose == WalkPurpose::kEncode)
        failure.Set("unsupported value type : %s", badType);
      else
        failure.Set("value type %s is not a valid json value", badType);
      break;
    case WalkError::kBadNumber:
      failure.Set("error while encode double value.");
      break;
    case WalkError::kNoStack:
      failure.Set("stack overflow");
      break;
    case WalkError::kTooLong:
      failure.Set("string too long");
      break;
    case WalkError::kNone:
    case WalkError::kHandler:
      failure.Set("error while encoding");
      break;
  }
}

void SetTooLongFailure(Failure& failure) {
  failure.Set("encoded text longer than %zu bytes", kMaxEncodedBytes);
}

namespace {

bool OptBoolField(lua_State* L, int idx, const char* name, bool fallback) {
  lua_getfield(L, idx, name);
  bool value = lua_isnoneornil(L, -1) ? fallback : lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return value;
}

int OptDepthField(lua_State* L, int idx, const char* name, int fallback) {
  int value = fallback;
  lua_getfield(L, idx, name);
  if (lua_isnumber(L, -1)) {
    double d = static_cast<double>(lua_tonumber(L, -1));
    if (d != d || d < 0)
      value = 0;
    else if (d > kMaxNesting)
      value = kMaxNesting;
    else
      value = static_cast<int>(d);
  }
  lua_pop(L, 1);
  return value;
}

template <class Writer>
bool WalkInto(lua_State* L, Scratch& scratch, Writer& writer, int idx, const EncodeOptions& options,
              Failure& failure) {
  writer.Reset(scratch.out);
  BoundedWriter<Writer> bounded(writer, scratch.out);
  LuaWalker<BoundedWriter<Writer>> walker(L, bounded, options.walk, scratch.walk, scratch.keys);
  if (walker.Walk(idx)) return true;
  if (bounded.tooLong())
    SetTooLongFailure(failure);
  else
    SetWalkFailure(failure, walker.error(), walker.badType(), WalkPurpose::kEncode);
  return false;
}

}  // namespace

EncodeOptions ReadEncodeOptions(lua_State* L, int idx) {
  EncodeOptions options;
  if (lua_isnoneornil(L, idx)) return options;
  luaL_checktype(L, idx, LUA_TTABLE);
  options.pretty = OptBoolField(L, idx, "pretty", false);
  options.walk.sortKeys = OptBoolField(L, idx, "sort_keys", false);
  options.walk.emptyTableAsArray = OptBoolField(L, idx, "empty_table_as_array", false);
  options.walk.maxDepth = OptDepthField(L, idx, "max_depth", kDefaultMaxDepth);
  return options;
}

bool EncodeToBuffer(lua_State* L, Scratch& scratch, int idx, const EncodeOptions& options, Failure& failure) {
  idx = lua_absindex(L, idx);
  const int top = lua_gettop(L);
  scratch.out.Clear();
  bool ok = Guarded(failure, [&] {
    return options.pretty ? WalkInto(L, scratch, scratch.pretty, idx, options, failure)
                          : WalkInto(L, scratch, scratch.writer, idx, options, failure);
  });
  if (!ok) lua_settop(L, top);
  return ok;
}

// ---------------------------------------------------------------------------------------
// Files

FileRead ReadWholeFile(const char* path, std::string& out, Failure& failure) {
  out.clear();
  // Non-blocking, so that opening a FIFO does not wait for a writer; only regular files are read.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    failure.Set("error while open file: %s", path);
    return FileRead::kOpenFailed;
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    failure.Set("error while read file: %s (%s)", path, std::strerror(errno));
    return FileRead::kFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    failure.Set("error while read file: %s (not a regular file)", path);
    return FileRead::kFailed;
  }
  auto tooLarge = [&] {
    failure.Set("error while read file: %s (larger than %llu bytes)", path,
                static_cast<unsigned long long>(kMaxFileBytes));
    return FileRead::kFailed;
  };
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) return tooLarge();
  // The size may change while reading; read until the end, but never past the bound.
  out.resize(static_cast<size_t>(st.st_size) + 1);
  size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      if (used > kMaxFileBytes) return tooLarge();
      out.resize(std::min<size_t>(out.size() * 2, static_cast<size_t>(kMaxFileBytes) + 1));
    }
    const ssize_t n = ::read(fd, &out[used], out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure.Set("error while read file: %s (%s)", path, std::strerror(errno));
      return FileRead::kFailed;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used > kMaxFileBytes) return tooLarge();
  out.resize(used);
  return FileRead::kOk;
}

bool WriteWholeFile(const char* path, const char* data, size_t size, Failure& failure) {
  std::FILE* fp = std::fopen(path, "wb");
  if (fp == nullptr) {
    failure.Set("error while open file: %s (%s)", path, std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(data, 1, size, fp) == size;
  int saved = errno;
  if (std::fclose(fp) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) failure.Set("error while write file: %s (%s)", path, std::strerror(saved));
  return ok;
}

const char* CheckPath(lua_State* L, int arg) {
  size_t n = 0;
  const char* path = luaL_checklstring(L, arg, &n);
  if (std::strlen(path) != n) luaL_argerror(L, arg, "file name contains a NUL byte");
  return path;
}

// ---------------------------------------------------------------------------------------
// Module functions

namespace {

constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";

int Decode(lua_State* L) {
  const char* text = nullptr;
  size_t length = 0;
  bool terminated = true;
  switch (lua_type(L, 1)) {
    case LUA_TSTRING:
    case LUA_TNUMBER:
      text = lua_tolstring(L, 1, &length);
      break;
    case LUA_TLIGHTUSERDATA: {
      text = static_cast<const char*>(lua_touserdata(L, 1));
      lua_Integer n = luaL_checkinteger(L, 2);
      luaL_argcheck(L, n >= 0, 2, "length must not be negative");
      luaL_argcheck(L, text != nullptr || n == 0, 1, "null pointer with a non-zero length");
      length = static_cast<size_t>(n);
      terminated = false;
      break;
    }
    default:
      return luaL_argerror(L, 1, "required string or lightuserdata (points to a memory of a string)");
  }
  if (text == nullptr) text = "";
  Failure failure;
  bool ok = false;
  {
    ScratchLease scratch(L);
    ok = ParseToLua(L, *scratch, text, length, terminated, 0, failure);
  }
  if (!ok) {
    lua_pushnil(L);
    lua_pushstring(L, failure.text);
    return 2;
  }
  return 1;
}

int Encode(lua_State* L) {
  const EncodeOptions options = ReadEncodeOptions(L, 2);
  Failure failure;
  bool ok = false;
  {
    ScratchLease scratch(L);
    ok = EncodeToBuffer(L, *scratch, 1, options, failure);
    if (ok) lua_pushlstring(L, scratch->out.GetString(), scratch->out.GetSize());
  }
  if (!ok) return luaL_error(L, "%s", failure.text);
  return 1;
}

int Load(lua_State* L) {
  const char* path = CheckPath(L, 1);
  Failure failure;
  bool ok = false;
  FileRead read = FileRead::kFailed;
  {
    ScratchLease scratch(L);
    std::string& text = scratch->text;
    ok = Guarded(failure, [&] {
      read = ReadWholeFile(path, text, failure);
      return read == FileRead::kOk;
    });
    if (ok) {
      const size_t bom = text.compare(0, 3, kUtf8Bom) == 0 ? 3 : 0;
      ok = ParseToLua(L, *scratch, text.c_str() + bom, text.size() - bom, true, bom, failure);
    }
  }
  if (read == FileRead::kOpenFailed) return luaL_error(L, "%s", failure.text);
  if (!ok) {
    lua_pushnil(L);
    lua_pushstring(L, failure.text);
    return 2;
  }
  return 1;
}

int Dump(lua_State* L) {
  const EncodeOptions options = ReadEncodeOptions(L, 3);
  const char* path = CheckPath(L, 2);
  Failure encodeFailure;
  Failure fileFailure;
  bool encoded = false;
  bool written = false;
  {
    ScratchLease scratch(L);
    encoded = EncodeToBuffer(L, *scratch, 1, options, encodeFailure);
    if (encoded) written = WriteWholeFile(path, scratch->out.GetString(), scratch->out.GetSize(), fileFailure);
  }
  if (!encoded) return luaL_error(L, "%s", encodeFailure.text);
  if (!written) {
    lua_pushboolean(L, 0);
    lua_pushstring(L, fileFailure.text);
    return 2;
  }
  lua_pushboolean(L, 1);
  return 1;
}

// object([t]) and array([t]): mark a table (a new one without an argument) as a JSON object or
// array. A table with a metatable of its own gets __jsontype set there; one that carries the
// shared metatable of the other kind is switched to the shared one of this kind, so the shared
// metatables of decoded values never change.
int MarkTable(lua_State* L, int metaUpvalue, int otherMetaUpvalue, const char* type) {
  if (lua_isnoneornil(L, 1)) {
    lua_createtable(L, 0, 0);
  } else {
    luaL_argcheck(L, lua_istable(L, 1), 1, "optional table expected");
    lua_settop(L, 1);
    if (lua_getmetatable(L, 1)) {
      const bool shared = lua_rawequal(L, -1, lua_upvalueindex(metaUpvalue)) ||
                          lua_rawequal(L, -1, lua_upvalueindex(otherMetaUpvalue));
      if (!shared) {
        lua_pushstring(L, type);
        lua_setfield(L, -2, "__jsontype");
        lua_pop(L, 1);
        return 1;
      }
      lua_pop(L, 1);
    }
  }
  lua_pushvalue(L, lua_upvalueindex(metaUpvalue));
  lua_setmetatable(L, -2);
  return 1;
}

int MakeObject(lua_State* L) { return MarkTable(L, kObjectMetaUpvalue, kArrayMetaUpvalue, "object"); }
int MakeArray(lua_State* L) { return MarkTable(L, kArrayMetaUpvalue, kObjectMetaUpvalue, "array"); }

const luaL_Reg kModuleFunctions[] = {
    {"decode", Decode},
    {"encode", Encode},
    {"load", Load},
    {"dump", Dump},
    {"object", MakeObject},
    {"array", MakeArray},
    {"Document", NewDocument},
    {"SchemaDocument", NewSchemaDocument},
    {"SchemaValidator", NewSchemaValidator},
    {nullptr, nullptr},
};

void PushSharedMeta(lua_State* L, const char* name, const char* type) {
  luaL_newmetatable(L, name);
  lua_pushstring(L, type);
  lua_setfield(L, -2, "__jsontype");
}

}  // namespace

}  // namespace lua_rapidjson

extern "C" int luaopen_rapidjson(lua_State* L) {
  using namespace lua_rapidjson;
  luaL_checkversion(L);
  lua_newtable(L);  // [module]
  const int module = lua_gettop(L);

  luaL_newmetatable(L, kScratchMetaName);
  lua_pushcfunction(L, ScratchGc);
  lua_setfield(L, -2, "__gc");
  lua_pop(L, 1);

  // The upvalues of every function: scratch, json.object, json.array, "__jsontype".
  PushScratch(L);
  PushSharedMeta(L, kObjectMetaName, "object");
  PushSharedMeta(L, kArrayMetaName, "array");
  lua_pushliteral(L, "__jsontype");
  RegisterDocumentTypes(L, module + 1);
  luaL_setfuncs(L, kModuleFunctions, kUpvalueCount);  // [module]

  lua_pushliteral(L, "rapidjson");
  lua_setfield(L, module, "_NAME");
  lua_pushliteral(L, "scm");
  lua_setfield(L, module, "_VERSION");
  lua_pushlightuserdata(L, NullSentinel());
  lua_setfield(L, module, "null");
  return 1;
}
