// protoc on arbitrary .proto text (unknown imports and types allowed, so that more of the text
// is reached); what compiles is loaded into a fresh pb state.
#include "lua_harness.h"

namespace {

const char kSetup[] = R"lua(
pb = require "pb"
protoc = require "protoc"
function run(input)
  local p = protoc.new()
  p.unknown_import = true
  p.unknown_type = true
  local ok, bytes = pcall(p.compile, p, input, "fuzz.proto")
  if ok then
    pb.state(nil)
    pb.load(bytes)
  end
end
)lua";

}  // namespace

LUA_PB_FUZZ_TARGET(kSetup)
