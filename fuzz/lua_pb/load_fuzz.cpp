// pb.load of arbitrary bytes as a FileDescriptorSet; what loads is then used: every type's
// fields listed, an empty message decoded and encoded, its defaults built.
#include "lua_harness.h"

namespace {

const char kSetup[] = R"lua(
pb = require "pb"
local function use(input)
  local ok = pb.load(input)
  if not ok then return end
  local n = 0
  for name, _, kind in pb.types() do
    n = n + 1
    if n > 64 then break end
    for _ in pb.fields(name) do end
    if kind ~= "enum" then
      local dok, t = pcall(pb.decode, name, "")
      if dok then pcall(pb.encode, name, t) end
      pcall(pb.defaults, name)
      pcall(pb.decode, name, "\8\1\18\0\26\1\1")
    end
  end
end
function run(input)
  pb.state(nil)  -- every input gets a fresh type database
  use(input)
  pb.state(nil)  -- and nothing of it outlives the input (the last loaded one is kept process-wide)
  pb.load("")
end
)lua";

}  // namespace

LUA_PB_FUZZ_TARGET(kSetup)
