// pb.decode / pb.encode of a typical message (nested, repeated, maps, strings) against
// libprotobuf parsing and serialising the same bytes as a DynamicMessage (target: within 3x).
#include <benchmark/benchmark.h>
#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/report.h"
#include "lua/modules/pb/lua_pb.h"

namespace {

namespace gp = google::protobuf;

const char kProto[] = R"(
syntax = "proto3";
package bench;
message Item {
  int32 id = 1;
  string name = 2;
  double price = 3;
  repeated string tags = 4;
}
message Player {
  int64 uid = 1;
  string nick = 2;
  int32 level = 3;
  repeated Item items = 4;
  map<string, int32> stats = 5;
  Item equipped = 6;
  repeated int32 scores = 7;
  bool online = 8;
  string motto = 9;
}
)";

const char kLuaSetup[] = R"lua(
pb = require "pb"
assert(pb.load(DESC))
local items = {}
for i = 1, 20 do
  items[i] = { id = i, name = "item number " .. i, price = i * 1.25,
               tags = { "rare", "tag" .. i, "sword" } }
end
local stats = {}
for i = 1, 10 do stats["stat_" .. i] = i * 100 end
local scores = {}
for i = 1, 30 do scores[i] = i * 37 end
PLAYER = { uid = 1234567890123, nick = "the hero of the story", level = 42, items = items,
           stats = stats, equipped = items[3], scores = scores, online = true,
           motto = ("to be or not to be "):rep(4) }
BYTES = pb.encode("bench.Player", PLAYER)
function decode_once() return pb.decode("bench.Player", BYTES) end
function encode_once() return pb.encode("bench.Player", PLAYER) end
)lua";

struct Fixture {
  Fixture() {
    gp::io::ArrayInputStream raw(kProto, int(sizeof(kProto) - 1));
    gp::io::Tokenizer tok(&raw, nullptr);
    gp::compiler::Parser parser;
    gp::FileDescriptorProto file;
    parser.Parse(&tok, &file);
    file.set_name("bench.proto");
    const gp::FileDescriptor* fd = pool.BuildFile(file);
    gp::FileDescriptorSet set;
    fd->CopyTo(set.add_file());
    desc = set.SerializeAsString();
    prototype = factory.GetPrototype(pool.FindMessageTypeByName("bench.Player"));

    L = luaL_newstate();
    luaL_openlibs(L);
    PreloadPbModules(L);
    lua_pushlstring(L, desc.data(), desc.size());
    lua_setglobal(L, "DESC");
    if (luaL_dostring(L, kLuaSetup) != LUA_OK) {
      std::fprintf(stderr, "setup failed: %s\n", lua_tostring(L, -1));
      std::abort();
    }
    lua_getglobal(L, "BYTES");
    size_t n = 0;
    const char* p = lua_tolstring(L, -1, &n);
    bytes.assign(p, n);
    lua_pop(L, 1);
  }
  ~Fixture() { lua_close(L); }

  void CallLua(const char* fn) {
    lua_getglobal(L, fn);
    lua_call(L, 0, 1);
    lua_pop(L, 1);
  }

  gp::DescriptorPool pool;
  gp::DynamicMessageFactory factory{&pool};
  const gp::Message* prototype = nullptr;
  std::string desc;
  std::string bytes;
  lua_State* L = nullptr;
};

Fixture& Get() {
  static Fixture f;
  return f;
}

void BM_LuaDecode(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) f.CallLua("decode_once");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_CppDynamicParse(benchmark::State& state) {
  Fixture& f = Get();
  std::unique_ptr<gp::Message> m(f.prototype->New());
  for (auto _ : state) {
    m->Clear();
    benchmark::DoNotOptimize(m->ParseFromString(f.bytes));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_LuaEncode(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) f.CallLua("encode_once");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

void BM_CppDynamicSerialize(benchmark::State& state) {
  Fixture& f = Get();
  std::unique_ptr<gp::Message> m(f.prototype->New());
  m->ParseFromString(f.bytes);
  std::string out;
  for (auto _ : state) {
    out.clear();
    benchmark::DoNotOptimize(m->SerializeToString(&out));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes.size()));
}

BENCHMARK(BM_LuaDecode);
BENCHMARK(BM_CppDynamicParse);
BENCHMARK(BM_LuaEncode);
BENCHMARK(BM_CppDynamicSerialize);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv);
  report.Run();
  std::printf("message: %zu bytes\n", Get().bytes.size());
  report.Time("pb.decode vs libprotobuf DynamicMessage parse", "BM_LuaDecode", "BM_CppDynamicParse", 3);
  report.Time("pb.encode vs libprotobuf DynamicMessage serialise", "BM_LuaEncode", "BM_CppDynamicSerialize", 3);
  return report.Finish();
}
