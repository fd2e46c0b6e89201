// pb.decode / pb.encode of a typical message (nested, repeated, maps, strings) against
// libprotobuf parsing and serialising the same bytes as a DynamicMessage (target: within 3x),
// and the built-in protoc compiling a corpus of .proto files against libprotoc doing the same
// (parse, link, write each file's descriptor; target: within 2x).
#include <benchmark/benchmark.h>
#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/stubs/logging.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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

// The protoc corpus: files in an order where imports come first.
struct ProtoFile {
  std::string name, text;
};

const std::vector<ProtoFile>& Corpus() {
  static const std::vector<ProtoFile> files = [] {
    std::vector<ProtoFile> out;
    auto add = [&](const std::string& dir, const std::string& name) {
      std::ifstream in(dir + "/" + name, std::ios::binary);
      std::ostringstream ss;
      ss << in.rdbuf();
      out.push_back({name, ss.str()});
    };
    for (const char* wk : {"google/protobuf/descriptor.proto", "google/protobuf/timestamp.proto",
                           "google/protobuf/duration.proto", "google/protobuf/empty.proto"})
      add("/usr/include", wk);
    for (const char* f : {"options_def.proto", "options_use.proto", "everything2.proto",
                          "everything3.proto", "keywords.proto", "optional3.proto"})
      add(PB_PROTOC_CORPUS, f);
    return out;
  }();
  return files;
}

const char kProtocSetup[] = R"lua(
local protoc = require "protoc"
function protoc_once()
  local p = protoc.new()
  for i = 1, #TEXTS do p:compile(TEXTS[i], NAMES[i]) end
end
)lua";

struct ProtocFixture {
  ProtocFixture() {
    L = luaL_newstate();
    luaL_openlibs(L);
    PreloadPbModules(L);
    lua_createtable(L, 0, 0);
    lua_createtable(L, 0, 0);
    lua_Integer i = 0;
    for (const ProtoFile& f : Corpus()) {
      ++i;
      lua_pushlstring(L, f.text.data(), f.text.size());
      lua_rawseti(L, -3, i);
      lua_pushlstring(L, f.name.data(), f.name.size());
      lua_rawseti(L, -2, i);
      bytes += f.text.size();
    }
    lua_setglobal(L, "NAMES");
    lua_setglobal(L, "TEXTS");
    if (luaL_dostring(L, kProtocSetup) != LUA_OK) {
      std::fprintf(stderr, "setup failed: %s\n", lua_tostring(L, -1));
      std::abort();
    }
  }
  ~ProtocFixture() { lua_close(L); }
  lua_State* L = nullptr;
  size_t bytes = 0;
};

ProtocFixture& GetProtoc() {
  static ProtocFixture f;
  return f;
}

void BM_LuaProtocCorpus(benchmark::State& state) {
  ProtocFixture& f = GetProtoc();
  for (auto _ : state) {
    lua_getglobal(f.L, "protoc_once");
    if (lua_pcall(f.L, 0, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(f.L, -1));
      lua_pop(f.L, 1);
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

class NoErrors : public gp::io::ErrorCollector {
 public:
  void AddError(int, int, const std::string&) override { failed = true; }
  bool failed = false;
};

void SilentLog(gp::LogLevel, const char*, int, const std::string&) {}

void BM_LibprotocCorpus(benchmark::State& state) {
  const std::vector<ProtoFile>& files = Corpus();
  size_t bytes = 0;
  for (const ProtoFile& f : files) bytes += f.text.size();
  gp::LogHandler* old = gp::SetLogHandler(&SilentLog);
  for (auto _ : state) {
    gp::DescriptorPool pool;
    for (const ProtoFile& f : files) {
      gp::io::ArrayInputStream raw(f.text.data(), int(f.text.size()));
      NoErrors errors;
      gp::io::Tokenizer tok(&raw, &errors);
      gp::compiler::Parser parser;
      gp::FileDescriptorProto proto;
      parser.Parse(&tok, &proto);
      proto.set_name(f.name);
      const gp::FileDescriptor* fd = pool.BuildFile(proto);
      if (fd == nullptr || errors.failed) {
        state.SkipWithError(("libprotoc refused " + f.name).c_str());
        break;
      }
      gp::FileDescriptorProto out;
      fd->CopyTo(&out);
      benchmark::DoNotOptimize(out.SerializeAsString());
    }
  }
  gp::SetLogHandler(old);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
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
BENCHMARK(BM_LuaProtocCorpus);
BENCHMARK(BM_LibprotocCorpus);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv);
  report.Run();
  std::printf("message: %zu bytes\n", Get().bytes.size());
  report.Time("pb.decode vs libprotobuf DynamicMessage parse", "BM_LuaDecode", "BM_CppDynamicParse", 3);
  report.Time("pb.encode vs libprotobuf DynamicMessage serialise", "BM_LuaEncode", "BM_CppDynamicSerialize", 3);
  report.Time("protoc vs libprotoc, compiling a .proto corpus", "BM_LuaProtocCorpus", "BM_LibprotocCorpus", 2);
  return report.Finish();
}
