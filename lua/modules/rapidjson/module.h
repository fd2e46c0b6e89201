// Internals shared by the files of the rapidjson Lua module: the per-state scratch space,
// the SAX handler that builds Lua values, the walker that turns Lua values into SAX events,
// and small helpers for errors and files.
//
// Error discipline. Lua reports errors with longjmp, which skips C++ destructors. So no code
// here raises a Lua error while it owns heap memory: work is done first, with any failure
// recorded in a `Failure` (a fixed buffer, nothing to destroy), and the error is raised once
// every C++ object of the call is gone. Reusable buffers live in a `Scratch` owned by a Lua
// userdata, so even a memory error raised by Lua in the middle of a call leaks nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <lua.hpp>

#include "lua/modules/rapidjson/rj.h"

namespace lua_rapidjson {

// Deepest nesting of arrays and objects that decoding accepts, that a Lua table may have when
// it is turned into a document, and the ceiling of the encoder's max_depth option. It bounds
// the native recursion of the parser and the walkers.
inline constexpr int kMaxNesting = 1024;
// A document can be twice as deep: a pointer of kMaxNesting tokens plus a value of kMaxNesting.
inline constexpr int kMaxDocumentDepth = 2 * kMaxNesting + 1;
inline constexpr int kDefaultMaxDepth = 128;
// Setting an array element by pointer may pad the array with nulls up to the index, but only
// by this many elements.
inline constexpr std::uint64_t kMaxArrayPadding = 65536;

// Parse flags used everywhere: exact doubles (so that encode/decode round-trips floats).
inline constexpr unsigned kParseFlags = rj::kParseFullPrecisionFlag;

// Upvalues shared by every function of the module (module functions and methods alike).
inline constexpr int kScratchUpvalue = 1;
inline constexpr int kObjectMetaUpvalue = 2;
inline constexpr int kArrayMetaUpvalue = 3;
inline constexpr int kJsonTypeKeyUpvalue = 4;
inline constexpr int kUpvalueCount = 4;

inline constexpr const char* kObjectMetaName = "json.object";
inline constexpr const char* kArrayMetaName = "json.array";
inline constexpr const char* kScratchMetaName = "rapidjson.scratch";
inline constexpr const char* kDocumentMetaName = "rapidjson.Document";
inline constexpr const char* kSchemaDocumentMetaName = "rapidjson.SchemaDocument";
inline constexpr const char* kSchemaValidatorMetaName = "rapidjson.SchemaValidator";

// rapidjson.null is a light userdata with this address.
void* NullSentinel();

// A message to raise or return after the C++ objects of a call are gone.
struct Failure {
  char text[256] = {};
  bool failed() const { return text[0] != '\0'; }
  void Set(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Formats a parse error the way the module reports it: "<reason> (<offset>)", or
// "<reason> (at Offset <offset>)" for documents.
enum class ErrorStyle { kDecode, kDocument };

struct KeyRef {
  const char* data;
  size_t size;
};

// One open array or object while building Lua values (see LuaBuilder).
struct BuildFrame {
  int slot;           // stack index of the table (a placeholder until it is made)
  lua_Integer count;  // array elements already moved into the table
  bool object;
  bool made;
};

// Buffers reused from call to call within one Lua state.
struct Scratch {
  Scratch();
  // Empties the buffers after a call, giving large ones back to the system.
  void Release();

  bool busy = false;
  rj::StringBuffer out;
  rj::Writer<rj::StringBuffer> writer;
  rj::PrettyWriter<rj::StringBuffer> pretty;
  rj::Reader reader;
  std::vector<BuildFrame> frames;   // one per open array/object while building Lua values
  std::vector<KeyRef> keys;         // object keys being sorted, for sort_keys
  std::string text;                 // file contents
};

// Pushes a new scratch userdata (with its finalizer) and returns it.
Scratch* PushScratch(lua_State* L);

// The scratch of the running module function. When it is already in use (a finalizer or an
// __index function called back into the module), a temporary one is pushed on the stack.
class ScratchLease {
 public:
  explicit ScratchLease(lua_State* L);
  ~ScratchLease();
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  Scratch& operator*() const { return *scratch_; }
  Scratch* operator->() const { return scratch_; }

 private:
  Scratch* scratch_;
};

// Catches what RapidJSON or the standard library may throw and records it.
template <class F>
bool Guarded(Failure& failure, F&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    failure.Set("not enough memory");
  } catch (const std::exception& e) {
    failure.Set("rapidjson internal error: %s", e.what());
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// SAX events -> Lua values. Works for the reader (decode) and for Value::Accept (documents).
//
// The members of an open array or object wait on the Lua stack above a placeholder slot; the
// table is made when the container ends, sized for them, so building never rehashes. A long
// container is moved into its table every kFlushSlots stack slots to keep the stack short.
// The finished value is left on the Lua stack; after a stop the caller resets the stack.

class LuaBuilder {
 public:
  enum class Stop { kNone, kTooDeep, kNoStack };

  // `frames` must hold maxDepth + 1 entries. The metatables are given as stack or upvalue
  // indices.
  LuaBuilder(lua_State* L, BuildFrame* frames, int maxDepth, int objectMeta, int arrayMeta)
      : L_(L), frames_(frames), maxDepth_(maxDepth), objectMeta_(objectMeta), arrayMeta_(arrayMeta) {}

  Stop stop() const { return stop_; }

  bool Null() {
    lua_pushlightuserdata(L_, NullSentinel());
    return Add();
  }
  bool Bool(bool b) {
    lua_pushboolean(L_, b);
    return Add();
  }
  bool Int(int i) {
    lua_pushinteger(L_, i);
    return Add();
  }
  bool Uint(unsigned u) {
    lua_pushinteger(L_, static_cast<lua_Integer>(u));
    return Add();
  }
  bool Int64(int64_t i) {
    lua_pushinteger(L_, static_cast<lua_Integer>(i));
    return Add();
  }
  bool Uint64(uint64_t u) {
    if (u <= static_cast<uint64_t>(LUA_MAXINTEGER))
      lua_pushinteger(L_, static_cast<lua_Integer>(u));
    else
      lua_pushnumber(L_, static_cast<lua_Number>(u));
    return Add();
  }
  bool Double(double d) {
    lua_pushnumber(L_, static_cast<lua_Number>(d));
    return Add();
  }
  bool RawNumber(const char* s, rj::SizeType n, bool) {
    lua_pushlstring(L_, s, n);
    return Add();
  }
  bool String(const char* s, rj::SizeType n, bool) {
    lua_pushlstring(L_, s, n);
    return Add();
  }
  bool Key(const char* s, rj::SizeType n, bool) {
    lua_pushlstring(L_, s, n);
    return true;
  }
  bool StartObject() { return Open(true); }
  bool EndObject(rj::SizeType) { return Close(); }
  bool StartArray() { return Open(false); }
  bool EndArray(rj::SizeType) { return Close(); }

 private:
  static constexpr int kFlushSlots = 2048;

  bool Open(bool object) {
    if (depth_ >= maxDepth_) {
      stop_ = Stop::kTooDeep;
      return false;
    }
    if (!lua_checkstack(L_, 5)) {
      stop_ = Stop::kNoStack;
      return false;
    }
    lua_pushnil(L_);
    BuildFrame& f = frames_[++depth_];
    f.slot = lua_gettop(L_);
    f.count = 0;
    f.object = object;
    f.made = false;
    return true;
  }

  bool Close() {
    Flush(frames_[depth_]);
    --depth_;
    return Add();
  }

  // Called after each value: leaves it waiting in the open container.
  bool Add() {
    if (depth_ == 0) return true;
    const BuildFrame& f = frames_[depth_];
    if (lua_gettop(L_) - f.slot >= kFlushSlots) Flush(frames_[depth_]);
    if (!lua_checkstack(L_, 4)) {
      stop_ = Stop::kNoStack;
      return false;
    }
    return true;
  }

  // Moves the waiting members into the container's table, making it first if needed; leaves
  // the table on top of the stack.
  void Flush(BuildFrame& f) {
    const int top = lua_gettop(L_);
    const int waiting = top - f.slot;
    if (!f.made) {
      lua_createtable(L_, f.object ? 0 : waiting, f.object ? waiting / 2 : 0);
      lua_pushvalue(L_, f.object ? objectMeta_ : arrayMeta_);
      lua_setmetatable(L_, -2);
      lua_replace(L_, f.slot);
      f.made = true;
    }
    if (f.object) {
      for (int i = f.slot + 1; i < top; i += 2) {
        lua_pushvalue(L_, i);
        lua_pushvalue(L_, i + 1);
        lua_rawset(L_, f.slot);
      }
    } else {
      for (int i = 1; i <= waiting; ++i) {
        lua_pushvalue(L_, f.slot + i);
        lua_rawseti(L_, f.slot, f.count + i);
      }
      f.count += waiting;
    }
    lua_settop(L_, f.slot);
  }

  lua_State* L_;
  BuildFrame* frames_;
  int maxDepth_;
  int objectMeta_;
  int arrayMeta_;
  int depth_ = 0;
  Stop stop_ = Stop::kNone;
};

// Reason text for a stopped or failed parse.
void SetParseFailure(Failure& failure, rj::ParseErrorCode code, size_t offset, LuaBuilder::Stop stop,
                     ErrorStyle style);

// Parses `length` bytes at `text` (which must be followed by a NUL when `terminated`) and
// leaves the value on the stack. On failure the stack is as it was and `failure` says why.
bool ParseToLua(lua_State* L, Scratch& scratch, const char* text, size_t length, bool terminated,
                size_t offsetBase, Failure& failure);

// ---------------------------------------------------------------------------------------
// Lua values -> SAX events, for the writers (encode) and for documents (conversion).
struct WalkOptions {
  int maxDepth = kDefaultMaxDepth;
  bool sortKeys = false;
  bool emptyTableAsArray = false;
};

enum class WalkError { kNone, kTooDeep, kBadType, kBadNumber, kNoStack, kTooLong, kHandler };

// Describes a walk failure; encoding and conversion into a document word some of them apart.
enum class WalkPurpose { kEncode, kConvert };
void SetWalkFailure(Failure& failure, WalkError error, const char* badType, WalkPurpose purpose);

// Whether a table is written as an array: its metatable's __jsontype decides when it is a
// string ("array" or anything else) or a number (object); otherwise a table with a length
// above 0 is an array, an empty table follows emptyTableAsArray, and any other is an object.
bool IsArrayTable(lua_State* L, int idx, bool emptyTableAsArray);

template <class Handler>
class LuaWalker {
 public:
  LuaWalker(lua_State* L, Handler& handler, const WalkOptions& options, std::vector<KeyRef>& keys)
      : L_(L), handler_(handler), options_(options), keys_(keys) {
    if (options_.maxDepth > kMaxNesting) options_.maxDepth = kMaxNesting;
  }

  bool Walk(int idx) { return Value(lua_absindex(L_, idx), 0); }

  WalkError error() const { return error_; }
  const char* badType() const { return badType_; }

 private:
  static constexpr size_t kMaxLength = 0xFFFFFFFFu;  // RapidJSON sizes are 32-bit

  bool Fail(WalkError e) {
    if (error_ == WalkError::kNone) error_ = e;
    return false;
  }
  bool Emit(bool ok) { return ok ? true : Fail(WalkError::kHandler); }

  bool Value(int idx, int depth) {
    switch (lua_type(L_, idx)) {
      case LUA_TNIL:
        return Emit(handler_.Null());
      case LUA_TBOOLEAN:
        return Emit(handler_.Bool(lua_toboolean(L_, idx) != 0));
      case LUA_TNUMBER: {
        if (lua_isinteger(L_, idx)) return Emit(handler_.Int64(static_cast<int64_t>(lua_tointeger(L_, idx))));
        double d = static_cast<double>(lua_tonumber(L_, idx));
        if (d != d || d - d != 0) return Fail(WalkError::kBadNumber);  // NaN or infinite
        return Emit(handler_.Double(d));
      }
      case LUA_TSTRING: {
        size_t n = 0;
        const char* s = lua_tolstring(L_, idx, &n);
        if (n > kMaxLength) return Fail(WalkError::kTooLong);
        return Emit(handler_.String(s, static_cast<rj::SizeType>(n), true));
      }
      case LUA_TTABLE:
        return Table(idx, depth + 1);
      case LUA_TLIGHTUSERDATA:
        if (lua_touserdata(L_, idx) == NullSentinel()) return Emit(handler_.Null());
        [[fallthrough]];
      default:
        badType_ = luaL_typename(L_, idx);
        return Fail(WalkError::kBadType);
    }
  }

  bool Table(int idx, int depth) {
    if (depth > options_.maxDepth) return Fail(WalkError::kTooDeep);
    if (!lua_checkstack(L_, 6)) return Fail(WalkError::kNoStack);
    if (IsArrayTable(L_, idx, options_.emptyTableAsArray)) return Array(idx, depth);
    if (!Emit(handler_.StartObject())) return false;
    rj::SizeType count = 0;
    if (options_.sortKeys) {
      if (!SortedMembers(idx, depth, count)) return false;
    } else {
      lua_pushnil(L_);
      while (lua_next(L_, idx)) {
        if (lua_type(L_, -2) == LUA_TSTRING) {
          size_t n = 0;
          const char* k = lua_tolstring(L_, -2, &n);
          bool ok = n <= kMaxLength ? Emit(handler_.Key(k, static_cast<rj::SizeType>(n), true))
                                    : Fail(WalkError::kTooLong);
          if (ok) ok = Value(lua_gettop(L_), depth);
          if (!ok) {
            lua_pop(L_, 2);
            return false;
          }
          ++count;
        }
        lua_pop(L_, 1);
      }
    }
    return Emit(handler_.EndObject(count));
  }

  bool Array(int idx, int depth) {
    lua_Unsigned n = lua_rawlen(L_, idx);
    if (n > kMaxLength) return Fail(WalkError::kTooLong);
    if (!Emit(handler_.StartArray())) return false;
    for (lua_Unsigned i = 1; i <= n; ++i) {
      lua_rawgeti(L_, idx, static_cast<lua_Integer>(i));
      bool ok = Value(lua_gettop(L_), depth);
      lua_pop(L_, 1);
      if (!ok) return false;
    }
    return Emit(handler_.EndArray(static_cast<rj::SizeType>(n)));
  }

  bool SortedMembers(int idx, int depth, rj::SizeType& count) {
    const size_t base = keys_.size();
    lua_pushnil(L_);
    while (lua_next(L_, idx)) {
      if (lua_type(L_, -2) == LUA_TSTRING) {
        KeyRef k{};
        k.data = lua_tolstring(L_, -2, &k.size);
        keys_.push_back(k);
      }
      lua_pop(L_, 1);
    }
    const size_t end = keys_.size();
    std::sort(keys_.begin() + static_cast<std::ptrdiff_t>(base), keys_.end(), [](const KeyRef& a, const KeyRef& b) {
      int c = std::memcmp(a.data, b.data, a.size < b.size ? a.size : b.size);
      return c != 0 ? c < 0 : a.size < b.size;
    });
    bool ok = true;
    for (size_t i = base; ok && i < end; ++i) {
      // Read by index: nested tables append to keys_ and may move its storage.
      const KeyRef k = keys_[i];
      ok = k.size <= kMaxLength ? Emit(handler_.Key(k.data, static_cast<rj::SizeType>(k.size), true))
                                : Fail(WalkError::kTooLong);
      if (!ok) break;
      lua_pushlstring(L_, k.data, k.size);
      lua_rawget(L_, idx);
      ok = Value(lua_gettop(L_), depth);
      lua_pop(L_, 1);
      ++count;
    }
    keys_.resize(base);
    return ok;
  }

  lua_State* L_;
  Handler& handler_;
  WalkOptions options_;
  std::vector<KeyRef>& keys_;
  WalkError error_ = WalkError::kNone;
  const char* badType_ = "";
};

// A userdata holding a T built in place. `alive` is cleared once the finalizer has run (or __gc
// was called by hand), after which users refuse the object instead of touching freed memory.
template <class T>
struct Cell {
  bool alive;
  alignas(T) unsigned char storage[sizeof(T)];
  T* get() { return std::launder(reinterpret_cast<T*>(storage)); }
};

// Pushes a new userdata holding a default-built T with metatable `meta`; "not enough memory"
// when T cannot be built (the userdata is then never alive, so its finalizer does nothing).
template <class T>
T* PushCell(lua_State* L, const char* meta, int userValues) {
  static_assert(alignof(Cell<T>) <= 8, "Lua aligns userdata memory for doubles, pointers and integers only");
  auto* cell = static_cast<Cell<T>*>(lua_newuserdatauv(L, sizeof(Cell<T>), userValues));
  cell->alive = false;
  bool built = false;
  try {
    new (cell->storage) T();
    built = true;
  } catch (const std::bad_alloc&) {
  }
  if (!built) luaL_error(L, "not enough memory");
  cell->alive = true;
  luaL_setmetatable(L, meta);
  return cell->get();
}

// The __gc of a Cell<T> at stack index 1: destroys the T once.
template <class T>
void CollectCell(lua_State* L, const char* meta) {
  auto* cell = static_cast<Cell<T>*>(luaL_checkudata(L, 1, meta));
  if (cell->alive) {
    cell->alive = false;
    cell->get()->~T();
  }
}

// Reads encode options (pretty, sort_keys, empty_table_as_array, max_depth) from the table at
// idx; none or nil gives the defaults, anything else raises an argument error.
struct EncodeOptions {
  bool pretty = false;
  WalkOptions walk;
};
EncodeOptions ReadEncodeOptions(lua_State* L, int idx);

// Encodes the Lua value at idx into scratch.out. On failure `failure` says why.
bool EncodeToBuffer(lua_State* L, Scratch& scratch, int idx, const EncodeOptions& options, Failure& failure);

// Whole-file helpers; failures are described in `failure`.
bool ReadWholeFile(const char* path, std::string& out, Failure& failure);
bool WriteWholeFile(const char* path, const char* data, size_t size, Failure& failure);

// Registers the Document, SchemaDocument and SchemaValidator metatables. Expects the
// kUpvalueCount upvalues at stack indices first..first+kUpvalueCount-1.
void RegisterDocumentTypes(lua_State* L, int first);
int NewDocument(lua_State* L);
int NewSchemaDocument(lua_State* L);
int NewSchemaValidator(lua_State* L);

}  // namespace lua_rapidjson
