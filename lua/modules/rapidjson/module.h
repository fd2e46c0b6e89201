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

#include "lua/modules/rapidjson/number.h"
#include "lua/modules/rapidjson/rj.h"

namespace lua_rapidjson {

// Deepest nesting of arrays and objects that decoding and parsing accept, that a Lua table may
// have when it is turned into a document, and the ceiling of the encoder's max_depth option.
// Nothing here recurses on the C stack: the reader parses iteratively, and values are built and
// walked with explicit stacks, so the bound only keeps the Lua stack (two slots a level at most)
// and the heap in reason.
inline constexpr int kMaxNesting = 200000;
// A document can be twice as deep: a pointer of kMaxNesting tokens plus a value of kMaxNesting.
inline constexpr int kMaxDocumentDepth = 2 * kMaxNesting + 1;
inline constexpr int kDefaultMaxDepth = 128;
// Setting an array element by pointer may pad the array with nulls up to the index, but only
// by this many elements.
inline constexpr std::uint64_t kMaxArrayPadding = 65536;
// Files that load and parseFile read: regular files of at most this many bytes.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{64} << 20;
// Texts that encode, dump, stringify and save write: at most as long as a file that load reads
// (a pretty text of deep nesting grows with the square of the depth).
inline constexpr size_t kMaxEncodedBytes = static_cast<size_t>(kMaxFileBytes);

// Parse flags used everywhere: the reader keeps its own stack instead of recursing, and hands
// numbers over as text, converted exactly by ConvertNumber.
inline constexpr unsigned kParseFlags = rj::kParseIterativeFlag | rj::kParseNumbersAsStringsFlag;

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

// One open table while turning Lua values into SAX events (see LuaWalker).
struct WalkFrame {
  int table;           // stack index of the table
  bool array;
  bool sorted;         // an object whose keys are walked in order from keys[next, end)
  size_t next;         // array: the next index; sorted object: the next key
  size_t end;          // array: the length; sorted object: the end of its keys
  rj::SizeType count;  // object members written so far
};

// One open array or object while walking a document value (see AcceptValue).
struct AcceptFrame {
  const rj::Value* value;
  rj::SizeType next;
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
  std::vector<BuildFrame> frames;    // one per open array/object while building Lua values
  std::vector<WalkFrame> walk;       // one per open table while walking Lua values
  std::vector<AcceptFrame> accept;   // one per open array/object while walking a document value
  std::vector<KeyRef> keys;          // object keys being sorted, for sort_keys
  std::string text;                  // file contents
  std::string rewritten;             // a text whose refused numbers were rewritten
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

// Why a handler stopped the reader (or a walk): nesting beyond the limit, no room left on the
// Lua stack, or a number beyond the largest double.
enum class Stop { kNone, kTooDeep, kNoStack, kNumberTooBig };

// ---------------------------------------------------------------------------------------
// SAX events -> Lua values. Works for the reader (decode) and for document values.
//
// The members of an open array or object wait on the Lua stack above a placeholder slot; the
// table is made when the container ends, sized for them, so building never rehashes. A long
// container is moved into its table every kFlushSlots stack slots, and once the stack holds
// kStackBudget slots every new member goes into its table at once, so deep nesting costs at
// most two slots a level. The finished value is left on the Lua stack; after a stop the caller
// resets the stack.

class LuaBuilder {
 public:
  // The metatables are given as stack or upvalue indices.
  LuaBuilder(lua_State* L, std::vector<BuildFrame>& frames, int maxDepth, int objectMeta, int arrayMeta)
      : L_(L),
        frames_(frames),
        maxDepth_(maxDepth),
        objectMeta_(objectMeta),
        arrayMeta_(arrayMeta),
        stackBudget_(lua_gettop(L) + kStackBudget) {}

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
    const JsonNumber v = ConvertNumber(s, n);
    switch (v.kind) {
      case JsonNumber::Kind::kInteger:
        lua_pushinteger(L_, static_cast<lua_Integer>(v.integer));
        break;
      case JsonNumber::Kind::kUnsigned:
        lua_pushnumber(L_, static_cast<lua_Number>(v.unsignedInteger));
        break;
      case JsonNumber::Kind::kFloat:
        lua_pushnumber(L_, static_cast<lua_Number>(v.floating));
        break;
      case JsonNumber::Kind::kTooBig:
        stop_ = Stop::kNumberTooBig;
        return false;
    }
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
  static constexpr int kStackBudget = 100000;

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
    ++depth_;
    if (frames_.size() <= static_cast<size_t>(depth_)) frames_.resize(static_cast<size_t>(depth_) * 2 + 16);
    BuildFrame& f = frames_[static_cast<size_t>(depth_)];
    f.slot = lua_gettop(L_);
    f.count = 0;
    f.object = object;
    f.made = false;
    return true;
  }

  bool Close() {
    Flush(frames_[static_cast<size_t>(depth_)]);
    --depth_;
    return Add();
  }

  // Called after each value: leaves it waiting in the open container.
  bool Add() {
    if (depth_ == 0) return true;
    BuildFrame& f = frames_[static_cast<size_t>(depth_)];
    const int top = lua_gettop(L_);
    if (top - f.slot >= kFlushSlots || (top >= stackBudget_ && (!f.object || (top - f.slot) % 2 == 0))) Flush(f);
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
  std::vector<BuildFrame>& frames_;
  int maxDepth_;
  int objectMeta_;
  int arrayMeta_;
  int stackBudget_;
  int depth_ = 0;
  Stop stop_ = Stop::kNone;
};

// Forwards the reader's events to a document, converting numbers given as text and stopping at
// `maxDepth` levels.
template <class Handler>
class DocumentSink {
 public:
  DocumentSink(Handler& handler, int maxDepth) : handler_(handler), maxDepth_(maxDepth) {}
  Stop stop() const { return stop_; }

  bool Null() { return handler_.Null(); }
  bool Bool(bool b) { return handler_.Bool(b); }
  bool Int(int i) { return handler_.Int(i); }
  bool Uint(unsigned u) { return handler_.Uint(u); }
  bool Int64(int64_t i) { return handler_.Int64(i); }
  bool Uint64(uint64_t u) { return handler_.Uint64(u); }
  bool Double(double d) { return handler_.Double(d); }
  bool RawNumber(const char* s, rj::SizeType n, bool) {
    const JsonNumber v = ConvertNumber(s, n);
    switch (v.kind) {
      case JsonNumber::Kind::kInteger:
        return handler_.Int64(v.integer);
      case JsonNumber::Kind::kUnsigned:
        return handler_.Uint64(v.unsignedInteger);
      case JsonNumber::Kind::kFloat:
        return handler_.Double(v.floating);
      case JsonNumber::Kind::kTooBig:
        break;
    }
    stop_ = Stop::kNumberTooBig;
    return false;
  }
  bool String(const char* s, rj::SizeType n, bool copy) { return handler_.String(s, n, copy); }
  bool Key(const char* s, rj::SizeType n, bool copy) { return handler_.Key(s, n, copy); }
  bool StartObject() { return Enter() && handler_.StartObject(); }
  bool EndObject(rj::SizeType n) {
    --depth_;
    return handler_.EndObject(n);
  }
  bool StartArray() { return Enter() && handler_.StartArray(); }
  bool EndArray(rj::SizeType n) {
    --depth_;
    return handler_.EndArray(n);
  }

 private:
  bool Enter() {
    if (++depth_ > maxDepth_) {
      stop_ = Stop::kTooDeep;
      return false;
    }
    return true;
  }

  Handler& handler_;
  int maxDepth_;
  int depth_ = 0;
  Stop stop_ = Stop::kNone;
};

// Reason text for a stopped or failed parse.
void SetParseFailure(Failure& failure, rj::ParseErrorCode code, size_t offset, Stop stop, ErrorStyle style);

// Parses `length` bytes at `text` (which must be followed by a NUL when `terminated`) and
// leaves the value on the stack. On failure the stack is as it was and `failure` says why.
bool ParseToLua(lua_State* L, Scratch& scratch, const char* text, size_t length, bool terminated,
                size_t offsetBase, Failure& failure);

// Runs `parse(text, length, terminated)` (which returns the reader's result) once, and when it
// failed on a number that the reader refuses although it fits (see RewriteRefusedNumbers), once
// more on the rewritten text.
template <class Parse>
rj::ParseResult ParseWithNumberRescue(Scratch& scratch, const char* text, size_t length, bool terminated,
                                      Parse&& parse) {
  rj::ParseResult result = parse(text, length, terminated);
  if (result.Code() == rj::kParseErrorNumberTooBig &&
      RewriteRefusedNumbers(text, length, result.Offset(), scratch.rewritten)) {
    result = parse(scratch.rewritten.c_str(), length, true);
  }
  return result;
}

// Walks a document value, sending its SAX events to `handler` like Value::Accept does, but
// with an explicit stack. Strings are given with copy set, so a document handler copies them.
template <class Handler>
bool AcceptValue(const rj::Value& root, Handler& handler, std::vector<AcceptFrame>& stack) {
  auto scalar = [&handler](const rj::Value& v) -> bool {
    switch (v.GetType()) {
      case rj::kNullType:
        return handler.Null();
      case rj::kFalseType:
        return handler.Bool(false);
      case rj::kTrueType:
        return handler.Bool(true);
      case rj::kStringType:
        return handler.String(v.GetString(), v.GetStringLength(), true);
      case rj::kNumberType:
        if (v.IsDouble()) return handler.Double(v.GetDouble());
        if (v.IsInt()) return handler.Int(v.GetInt());
        if (v.IsUint()) return handler.Uint(v.GetUint());
        if (v.IsInt64()) return handler.Int64(v.GetInt64());
        return handler.Uint64(v.GetUint64());
      default:
        return false;
    }
  };
  auto open = [&handler, &stack](const rj::Value& v) -> bool {
    stack.push_back(AcceptFrame{&v, 0});
    return v.IsObject() ? handler.StartObject() : handler.StartArray();
  };
  const size_t base = stack.size();
  bool ok = root.IsObject() || root.IsArray() ? open(root) : scalar(root);
  while (ok && stack.size() > base) {
    AcceptFrame& f = stack.back();
    const rj::Value* child = nullptr;
    if (f.value->IsObject()) {
      if (f.next == f.value->MemberCount()) {
        const rj::SizeType n = f.next;
        stack.pop_back();
        ok = handler.EndObject(n);
        continue;
      }
      const auto& member = f.value->MemberBegin()[f.next++];
      ok = handler.Key(member.name.GetString(), member.name.GetStringLength(), true);
      child = &member.value;
    } else {
      if (f.next == f.value->Size()) {
        const rj::SizeType n = f.next;
        stack.pop_back();
        ok = handler.EndArray(n);
        continue;
      }
      child = &(*f.value)[f.next++];
    }
    if (ok) ok = child->IsObject() || child->IsArray() ? open(*child) : scalar(*child);
  }
  stack.resize(base);
  return ok;
}

// Forwards SAX events to a writer into `out`, stopping once the text is longer than
// kMaxEncodedBytes.
template <class Writer>
class BoundedWriter {
 public:
  BoundedWriter(Writer& writer, const rj::StringBuffer& out) : w_(writer), out_(out) {}
  bool tooLong() const { return tooLong_; }

  bool Null() { return Check(w_.Null()); }
  bool Bool(bool b) { return Check(w_.Bool(b)); }
  bool Int(int i) { return Check(w_.Int(i)); }
  bool Uint(unsigned u) { return Check(w_.Uint(u)); }
  bool Int64(int64_t i) { return Check(w_.Int64(i)); }
  bool Uint64(uint64_t u) { return Check(w_.Uint64(u)); }
  bool Double(double d) { return Check(w_.Double(d)); }
  bool RawNumber(const char* s, rj::SizeType n, bool copy) { return Check(w_.RawNumber(s, n, copy)); }
  bool String(const char* s, rj::SizeType n, bool copy) { return Check(w_.String(s, n, copy)); }
  bool Key(const char* s, rj::SizeType n, bool copy) { return Check(w_.Key(s, n, copy)); }
  bool StartObject() { return Check(w_.StartObject()); }
  bool EndObject(rj::SizeType n) { return Check(w_.EndObject(n)); }
  bool StartArray() { return Check(w_.StartArray()); }
  bool EndArray(rj::SizeType n) { return Check(w_.EndArray(n)); }

 private:
  bool Check(bool ok) {
    if (out_.GetSize() <= kMaxEncodedBytes) return ok;
    tooLong_ = true;
    return false;
  }

  Writer& w_;
  const rj::StringBuffer& out_;
  bool tooLong_ = false;
};

void SetTooLongFailure(Failure& failure);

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

// Walks a Lua value with an explicit stack of open tables (each kept on the Lua stack, with the
// current key of an object). Integers are written as integers, and so are floats with a whole
// value that fits an int64 (2.0 as 2); other floats as doubles.
template <class Handler>
class LuaWalker {
 public:
  LuaWalker(lua_State* L, Handler& handler, const WalkOptions& options, std::vector<WalkFrame>& frames,
            std::vector<KeyRef>& keys)
      : L_(L), handler_(handler), options_(options), frames_(frames), keys_(keys) {
    if (options_.maxDepth > kMaxNesting) options_.maxDepth = kMaxNesting;
  }

  // Leaves the Lua stack as it found it.
  bool Walk(int idx) {
    idx = lua_absindex(L_, idx);
    const int top = lua_gettop(L_);
    const size_t frameBase = frames_.size();
    const size_t keyBase = keys_.size();
    bool ok = Run(idx, frameBase);
    frames_.resize(frameBase);
    keys_.resize(keyBase);
    lua_settop(L_, top);
    return ok;
  }

  WalkError error() const { return error_; }
  const char* badType() const { return badType_; }

 private:
  static constexpr size_t kMaxLength = 0xFFFFFFFFu;  // RapidJSON sizes are 32-bit

  bool Fail(WalkError e) {
    if (error_ == WalkError::kNone) error_ = e;
    return false;
  }
  bool Emit(bool ok) { return ok ? true : Fail(WalkError::kHandler); }

  bool Run(int idx, size_t base) {
    if (lua_type(L_, idx) == LUA_TNONE) {
      badType_ = "no value";
      return Fail(WalkError::kBadType);
    }
    if (!lua_checkstack(L_, 4)) return Fail(WalkError::kNoStack);
    lua_pushvalue(L_, idx);
    if (!Visit(base)) return false;
    while (frames_.size() > base) {
      WalkFrame& f = frames_.back();
      if (f.array) {
        if (f.next > f.end) {
          const auto n = static_cast<rj::SizeType>(f.end);
          Close(f);
          if (!Emit(handler_.EndArray(n))) return false;
          continue;
        }
        lua_rawgeti(L_, f.table, static_cast<lua_Integer>(f.next++));
      } else if (f.sorted) {
        if (f.next == f.end) {
          const rj::SizeType n = f.count;
          keys_.resize(f.next - n);
          Close(f);
          if (!Emit(handler_.EndObject(n))) return false;
          continue;
        }
        // By index: nested tables append to keys_ and may move its storage.
        const KeyRef k = keys_[f.next++];
        ++f.count;
        if (k.size > kMaxLength) return Fail(WalkError::kTooLong);
        if (!Emit(handler_.Key(k.data, static_cast<rj::SizeType>(k.size), true))) return false;
        lua_pushlstring(L_, k.data, k.size);
        lua_rawget(L_, f.table);
      } else {
        // The key of the previous member is on top of the table's slot.
        if (!NextStringKey(f)) {
          if (error_ != WalkError::kNone) return false;
          const rj::SizeType n = f.count;
          Close(f);
          if (!Emit(handler_.EndObject(n))) return false;
          continue;
        }
      }
      if (!Visit(base)) return false;
    }
    return true;
  }

  // Pops the value on top of the stack after writing it, or opens a frame for a table (which
  // stays on the stack).
  bool Visit(size_t base) {
    const int idx = lua_gettop(L_);
    switch (lua_type(L_, idx)) {
      case LUA_TNIL:
        lua_pop(L_, 1);
        return Emit(handler_.Null());
      case LUA_TBOOLEAN: {
        const bool b = lua_toboolean(L_, idx) != 0;
        lua_pop(L_, 1);
        return Emit(handler_.Bool(b));
      }
      case LUA_TNUMBER: {
        if (lua_isinteger(L_, idx)) {
          const auto i = static_cast<int64_t>(lua_tointeger(L_, idx));
          lua_pop(L_, 1);
          return Emit(handler_.Int64(i));
        }
        const auto d = static_cast<double>(lua_tonumber(L_, idx));
        lua_pop(L_, 1);
        if (d != d || d - d != 0) return Fail(WalkError::kBadNumber);  // NaN or infinite
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<double>(static_cast<int64_t>(d)) == d)
          return Emit(handler_.Int64(static_cast<int64_t>(d)));
        return Emit(handler_.Double(d));
      }
      case LUA_TSTRING: {
        size_t n = 0;
        const char* s = lua_tolstring(L_, idx, &n);
        if (n > kMaxLength) return Fail(WalkError::kTooLong);
        const bool ok = Emit(handler_.String(s, static_cast<rj::SizeType>(n), true));
        lua_pop(L_, 1);
        return ok;
      }
      case LUA_TTABLE:
        return Open(idx, base);
      case LUA_TLIGHTUSERDATA:
        if (lua_touserdata(L_, idx) == NullSentinel()) {
          lua_pop(L_, 1);
          return Emit(handler_.Null());
        }
        [[fallthrough]];
      default:
        badType_ = luaL_typename(L_, idx);
        return Fail(WalkError::kBadType);
    }
  }

  bool Open(int idx, size_t base) {
    if (frames_.size() - base + 1 > static_cast<size_t>(options_.maxDepth)) return Fail(WalkError::kTooDeep);
    if (!lua_checkstack(L_, 6)) return Fail(WalkError::kNoStack);
    WalkFrame f{};
    f.table = idx;
    if (IsArrayTable(L_, idx, options_.emptyTableAsArray)) {
      const lua_Unsigned n = lua_rawlen(L_, idx);
      if (n > kMaxLength) return Fail(WalkError::kTooLong);
      f.array = true;
      f.next = 1;
      f.end = static_cast<size_t>(n);
      frames_.push_back(f);
      return Emit(handler_.StartArray());
    }
    if (options_.sortKeys) {
      f.sorted = true;
      f.next = keys_.size();
      lua_pushnil(L_);
      while (lua_next(L_, idx)) {
        if (lua_type(L_, -2) == LUA_TSTRING) {
          KeyRef k{};
          k.data = lua_tolstring(L_, -2, &k.size);
          keys_.push_back(k);
        }
        lua_pop(L_, 1);
      }
      f.end = keys_.size();
      std::sort(keys_.begin() + static_cast<std::ptrdiff_t>(f.next), keys_.end(), [](const KeyRef& a, const KeyRef& b) {
        int c = std::memcmp(a.data, b.data, a.size < b.size ? a.size : b.size);
        return c != 0 ? c < 0 : a.size < b.size;
      });
    } else {
      lua_pushnil(L_);  // the first key for lua_next
    }
    frames_.push_back(f);
    return Emit(handler_.StartObject());
  }

  // Advances an unsorted object to its next member with a string key and writes the key; the
  // key and the value are left on the stack. False at the end (the key is then gone) or when
  // the key could not be written (error() says so).
  bool NextStringKey(WalkFrame& f) {
    while (lua_next(L_, f.table)) {
      if (lua_type(L_, -2) == LUA_TSTRING) {
        size_t n = 0;
        const char* k = lua_tolstring(L_, -2, &n);
        if (n > kMaxLength) return Fail(WalkError::kTooLong);
        ++f.count;
        if (!Emit(handler_.Key(k, static_cast<rj::SizeType>(n), true))) return false;
        return true;
      }
      lua_pop(L_, 1);
    }
    return false;
  }

  // Ends the innermost frame: pops its table (and anything above it) and the frame.
  void Close(const WalkFrame& f) {
    lua_settop(L_, f.table - 1);
    frames_.pop_back();
  }

  lua_State* L_;
  Handler& handler_;
  WalkOptions options_;
  std::vector<WalkFrame>& frames_;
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

// Whole-file helpers; failures are described in `failure`. ReadWholeFile reads regular files of
// at most kMaxFileBytes only.
enum class FileRead { kOk, kOpenFailed, kFailed };
FileRead ReadWholeFile(const char* path, std::string& out, Failure& failure);
// luaL_checkstring for a file name, refusing one with a NUL byte inside (which would cut it short).
const char* CheckPath(lua_State* L, int arg);
bool WriteWholeFile(const char* path, const char* data, size_t size, Failure& failure);

// The live object of a Cell userdata at idx with metatable `meta`; raises when it is not one or
// was closed.
template <class T>
T* CheckCell(lua_State* L, int idx, const char* meta) {
  auto* cell = static_cast<Cell<T>*>(luaL_checkudata(L, idx, meta));
  if (!cell->alive) luaL_error(L, "%s already closed", meta);
  return cell->get();
}
rj::Document* CheckDocument(lua_State* L, int idx);

// Parses NUL-terminated text into `doc`, replacing its contents; on failure `doc` keeps its
// old contents and `failure` says why.
bool ParseDocument(Scratch& scratch, rj::Document& doc, const char* text, size_t length, size_t offsetBase,
                   Failure& failure);
// Converts the Lua value at idx into `target` (replacing its root).
bool ConvertInto(lua_State* L, Scratch& scratch, int idx, rj::Document& target, Failure& failure);

// Makes metatable `meta` with `methods` (sharing the module's upvalues, at stack indices
// first..first+kUpvalueCount-1) as its own __index.
void RegisterType(lua_State* L, const char* meta, const luaL_Reg* methods, int first);
// Registers the Document, SchemaDocument and SchemaValidator metatables. Expects the
// kUpvalueCount upvalues at stack indices first..first+kUpvalueCount-1.
void RegisterDocumentTypes(lua_State* L, int first);
void RegisterSchemaTypes(lua_State* L, int first);
int NewDocument(lua_State* L);
int NewSchemaDocument(lua_State* L);
int NewSchemaValidator(lua_State* L);

}  // namespace lua_rapidjson
