// Pieces shared by the files of the "pb" Lua modules. Not part of the public interface.
//
// Lua raises errors with longjmp, which skips C++ destructors. So no function here keeps an
// object that owns heap memory on its stack across a Lua call that may raise: scratch memory
// lives in userdata (collected by Lua after an error) and long-lived state in the pb.State
// userdata.
#pragma once

#include <google/protobuf/io/coded_stream.h>
#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lua/modules/pb/pb_types.h"

namespace luapb {

inline constexpr const char* kStateMeta = "pb.State";
inline constexpr const char* kBufferMeta = "pb.Buffer";
inline constexpr const char* kSliceMeta = "pb.Slice";

enum Int64Mode { kInt64Number = 0, kInt64String = 1, kInt64Hex = 2 };
enum DefaultMode { kDefAuto = 0, kDefCopy = 1, kDefMeta = 2, kDefNone = 3 };

struct Options {
  bool enum_as_value = false;
  int int64_mode = kInt64Number;
  int default_mode = kDefAuto;
  bool encode_default_values = false;
  bool decode_default_array = false;
  bool decode_default_message = false;
  bool encode_order = false;
  bool use_dec_hooks = false;
  bool use_enc_hooks = false;
};

// The userdata behind pb.state(). User values: 1 default tables, 2 decode hooks,
// 3 encode hooks, 4 a cached scratch buffer.
struct State {
  std::shared_ptr<TypeDB> local = std::make_shared<TypeDB>();
  std::shared_ptr<TypeDB> active = local;
  // Databases this state used before (pb.unsafe.use); kept so that no type dies under a call.
  std::vector<std::shared_ptr<TypeDB>> retired;
  Options opt;
  bool array_meta = false;  // pb.defaults("*array", mt) is set
  bool map_meta = false;    // pb.defaults("*map", mt) is set
};

enum StateSlot { kSlotDefaults = 1, kSlotDecHooks = 2, kSlotEncHooks = 3, kSlotScratch = 4 };

// pb.Buffer userdata.
struct Buffer {
  std::string data;
};

struct View {
  const char* p = nullptr;
  const char* start = nullptr;
  const char* end = nullptr;
  size_t size() const { return size_t(end - p); }
};

// pb.Slice userdata; its user value anchors the string it reads from.
struct Slice {
  View curr;
  std::vector<View> saved;  // enter() stack; saved[0] is the whole data
  bool raw = false;         // made by pb.unsafe.slice: no enter/leave
};

// Pushes the current state userdata (creating it on first use) and returns it.
State* PushState(lua_State* L);
// Pushes a new state userdata that is not the current one.
State* NewStateUserdata(lua_State* L);
// The current state, without leaving anything on the stack.
State* CurrentState(lua_State* L);

// Reads the bytes of a string, pb.Buffer or pb.Slice at `idx`; false for any other value.
bool ToView(lua_State* L, int idx, View* v);
View CheckView(lua_State* L, int idx);

// Integer of a number or a string ("123", "#123", "-0x7B", "#0x7B"); false when the value is no
// number or string. Raises "integer format error" for a malformed string.
bool ToInteger(lua_State* L, int idx, uint64_t* out);
uint64_t CheckInteger(lua_State* L, int idx);
// Parses such an integer string without raising; false when it is malformed or overflows.
bool ParseInteger(const char* s, uint64_t* out);
// Pushes a 64-bit value as the state's int64 mode asks (integer, "#123" or "#0x7B").
void PushInt64(lua_State* L, int64_t v, int mode);
void PushUint64(lua_State* L, uint64_t v, int mode);

// Appends `v` in the value encoding of field type `type` (scalar types only). Returns 0, or the
// Lua type that was expected when the value does not fit. `*zero` tells whether it was the
// type's zero value.
int AppendScalar(lua_State* L, std::string* out, int idx, int type, bool* zero);
// What a value of field type `type` must be, for "... expected" errors: "number/'#number'"
// for integers (a "#"-prefixed string works too), "number" for floats, "string" for bytes.
const char* ExpectedText(int type);
// Reads one value of field type `type` (scalars, and string/bytes/message as raw bytes) and
// pushes it. Malformed or missing bytes raise an error naming the offset (stream position + 1 +
// `base`) and, when given, the field.
void ReadScalar(lua_State* L, google::protobuf::io::CodedInputStream* in, int type,
                int int64_mode, int base);
// Reads a length-delimited value and raises like ReadScalar when it is malformed.
void ReadBytes(lua_State* L, google::protobuf::io::CodedInputStream* in, const char** data,
               size_t* size, int base);

void AppendVarint(std::string* out, uint64_t v);
void AppendFixed32(std::string* out, uint32_t v);
void AppendFixed64(std::string* out, uint64_t v);
// Inserts the varint length of everything after `at` at `at`.
void PrefixLength(std::string* out, size_t at);

// New pb.Buffer / pb.Slice userdata on the stack, with their full metatables.
Buffer* NewBuffer(lua_State* L);
Buffer* TestBuffer(lua_State* L, int idx);
Slice* TestSlice(lua_State* L, int idx);
Slice* NewSlice(lua_State* L);

// Pushes "%s expected, got %s" as an argument error.
int TypeError(lua_State* L, int idx, const char* expected);
// Clamps a 1-based Lua range [i, j] (negative counts from the end) to a length; returns size.
size_t RangeOf(lua_State* L, int idx, size_t len, size_t* first);

// pb.state([new]).
int LuaState(lua_State* L);
// pb.tohex / pb.fromhex / pb.result, also methods of buffers and slices.
int Ltohex(lua_State* L);
int Lfromhex(lua_State* L);
int Lresult(lua_State* L);
// Loads a serialised FileDescriptorSet into the current state and pushes (ok, offset), as
// pb.load answers.
int LoadSchema(lua_State* L, const char* data, size_t size);
// Decodes `size` bytes at `data` as the type named by argument 1 into the table at `table_idx`
// (0: a new table) and pushes the result (pb.unsafe.decode).
int DecodeRaw(lua_State* L, const char* data, size_t size, int table_idx);
// Decodes `v` as `t` with state `S` (its userdata at `state_idx`) and pushes the table.
int DecodeInto(lua_State* L, State* S, int state_idx, Type* t, View v, int table_idx);
// Encodes the table at `table_idx` as `t` with state `S` and pushes the bytes.
void PushEncoded(lua_State* L, State* S, int state_idx, Type* t, int table_idx);
// Pushes a private state that holds google/protobuf/descriptor.proto with default options.
State* PushDescriptorState(lua_State* L);

}  // namespace luapb
