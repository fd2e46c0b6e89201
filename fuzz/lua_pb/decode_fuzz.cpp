// pb.decode (and pb.unpack) of arbitrary bytes as one of the types of a schema that uses every
// field kind, under every decode option; what decodes is encoded again.
//
// Input: byte 0 picks the options, byte 1 the type; the rest is the message.
#include "lua_harness.h"

namespace {

const char kSetup[] = R"lua(
pb = require "pb"
local protoc = require "protoc"
local p = protoc.new()
assert(p:load([[
  syntax = "proto3";
  package f3;
  enum Color { UNSET = 0; RED = 1; NEG = -5; }
  message Scalars {
    double d = 1; float f = 2; int64 i64 = 3; uint64 u64 = 4; int32 i32 = 5; fixed64 f64 = 6;
    fixed32 f32 = 7; bool b = 8; string s = 9; bytes by = 12; uint32 u32 = 13; Color c = 14;
    sfixed32 sf32 = 15; sfixed64 sf64 = 16; sint32 s32 = 17; sint64 s64 = 18;
  }
  message Node { string name = 1; repeated Node kids = 2; Node next = 3; }
  message All {
    Scalars one = 1;
    repeated int32 ints = 2;
    repeated sint64 sints = 3;
    repeated double doubles = 4;
    repeated string names = 5;
    repeated Node nodes = 6;
    map<string, int64> counts = 7;
    map<int32, Node> by_id = 8;
    oneof pick { string text = 9; int32 num = 10; Node node = 11; }
    repeated Color colors = 12;
    optional int32 maybe = 13;
    map<bool, Color> flags = 14;
    repeated fixed64 fixeds = 15;
  }
]], "f3.proto"))
assert(p:load([[
  syntax = "proto2";
  package f2;
  message Old {
    required int32 id = 1;
    optional string label = 2 [default = "none"];
    repeated group Item = 3 { optional int32 v = 4; optional Old inner = 5; }
    optional Old next = 6;
    repeated int32 packed = 7 [packed = true];
    extensions 100 to max;
  }
  extend Old { optional int64 ext = 100; }
]], "f2.proto"))
TYPES = { "f3.All", "f3.Scalars", "f3.Node", "f2.Old" }
local options = {
  { "enum_as_name", "enum_as_value" },
  { "int64_as_number", "int64_as_string", "int64_as_hexstring" },
  { "auto_default_values", "no_default_values", "use_default_values", "use_default_metatable" },
  { "no_decode_default_array", "decode_default_array" },
  { "no_decode_default_message", "decode_default_message" },
}
local function hook(t) return t end
for _, t in ipairs(TYPES) do pb.hook(t, hook) end
function run(input)
  local pick, which = input:byte(1, 2)
  if not which then return end
  local bits = pick
  for _, group in ipairs(options) do
    pb.option(group[bits % #group + 1])
    bits = bits // #group
  end
  pb.option(bits % 2 == 0 and "disable_hooks" or "enable_hooks")
  local name = TYPES[which % #TYPES + 1]
  local bytes = input:sub(3)
  local ok, t = pcall(pb.decode, name, bytes)
  if ok then pcall(pb.encode, name, t) end
  pcall(pb.unpack, name, bytes)
end
)lua";

}  // namespace

LUA_PB_FUZZ_TARGET(kSetup)
