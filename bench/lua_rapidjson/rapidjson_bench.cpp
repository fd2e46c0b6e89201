// rapidjson (our module) against Debian's lua-cjson, in the same Lua 5.4 state: decode and
// encode of a 1 MiB catalogue-like document and of 10,000 small documents. After the runs it
// prints, for each workload, our throughput divided by cjson's (target: at least 1.0x), from the
// best time of each: every benchmark is registered several times, the two libraries taking turns,
// so a busy machine slows both alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <lua.hpp>

#include "bench/support/report.h"
#include "lua/modules/rapidjson/lua_rapidjson.h"

namespace {

constexpr const char* kCjsonPath = "/usr/lib/x86_64-linux-gnu/lua/5.4/?.so";
constexpr int kRounds = 5;

// Builds the workloads and one runner function per (library, workload) as globals.
constexpr const char* kSetup = R"lua(
local rapidjson = require("rapidjson")
local ok, cjson = pcall(require, "cjson")
HAVE_CJSON = ok

local function book(i)
  local chapters = {}
  for c = 1, 8 do
    chapters[c] = { id = i * 100 + c, title = "Chapter " .. c .. " of book " .. i, pages = 10 + (i * c) % 40,
      free = c <= 2, duration = c * 1.25 }
  end
  return {
    id = i, title = "The Story Book Number " .. i, author = "Author " .. (i % 97),
    summary = "A reader picks an illustrated story, downloads its pictures and sounds, and plays through it. #" .. i,
    tags = { "adventure", "kids", "audio" .. (i % 5) }, price = (i % 20) + 0.99, rating = 3.5 + (i % 15) / 10,
    updated = 1700000000 + i * 3600, cover = "https://cdn.example.org/covers/" .. i .. ".png",
    new = i % 3 == 0, chapters = chapters,
  }
end

local books = {}
repeat
  for _ = 1, 50 do books[#books + 1] = book(#books + 1) end
  CATALOGUE = { version = 42, region = "global", books = books }
  CATALOGUE_TEXT = rapidjson.encode(CATALOGUE)
until #CATALOGUE_TEXT >= 1024 * 1024

SMALL, SMALL_TEXT = {}, {}
for i = 1, 10000 do
  SMALL[i] = { id = i, event = "chapter_done", book = i % 300, chapter = i % 8 + 1, score = i * 0.5,
    ok = i % 2 == 0, tags = { "t" .. (i % 7), "daily" } }
  SMALL_TEXT[i] = rapidjson.encode(SMALL[i])
end
SMALL_BYTES = 0
for i = 1, #SMALL_TEXT do SMALL_BYTES = SMALL_BYTES + #SMALL_TEXT[i] end

local function runners(lib)
  local decode, encode = lib.decode, lib.encode
  return {
    decode_catalogue = function() return decode(CATALOGUE_TEXT) end,
    encode_catalogue = function() return encode(CATALOGUE) end,
    decode_small = function()
      local docs, last = SMALL_TEXT
      for i = 1, #docs do last = decode(docs[i]) end
      return last
    end,
    encode_small = function()
      local docs, last = SMALL
      for i = 1, #docs do last = encode(docs[i]) end
      return last
    end,
  }
end
RUN = { rapidjson = runners(rapidjson) }
if HAVE_CJSON then
  RUN.cjson = runners(cjson)
  -- both read the other's output the same way
  assert(#cjson.encode(rapidjson.decode(CATALOGUE_TEXT)) > 0)
  assert(rapidjson.decode(cjson.encode(CATALOGUE)).books[1].title == CATALOGUE.books[1].title)
end
)lua";

lua_State* g_L = nullptr;

bool Check(int status) {
  if (status == LUA_OK) return true;
  std::fprintf(stderr, "lua: %s\n", lua_tostring(g_L, -1));
  lua_pop(g_L, 1);
  return false;
}

lua_Integer GlobalInteger(const char* code) {
  luaL_dostring(g_L, code);
  lua_Integer v = lua_tointeger(g_L, -1);
  lua_pop(g_L, 1);
  return v;
}

void RunWorkload(benchmark::State& state, const char* library, const char* workload, int64_t bytes) {
  lua_getglobal(g_L, "RUN");
  lua_getfield(g_L, -1, library);
  lua_getfield(g_L, -1, workload);
  const int fn = lua_gettop(g_L);
  lua_gc(g_L, LUA_GCCOLLECT);
  for (auto _ : state) {
    lua_pushvalue(g_L, fn);
    if (!Check(lua_pcall(g_L, 0, 1, 0))) {
      state.SkipWithError("Lua error");
      break;
    }
    lua_pop(g_L, 1);
  }
  lua_settop(g_L, fn - 3);
  state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace

int main(int argc, char** argv) {
  g_L = luaL_newstate();
  luaL_openlibs(g_L);
  luaL_getsubtable(g_L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushcfunction(g_L, luaopen_rapidjson);
  lua_setfield(g_L, -2, "rapidjson");
  lua_pop(g_L, 1);
  const std::string cpath = std::string("package.cpath = '") + kCjsonPath + ";' .. package.cpath";
  if (!Check(luaL_dostring(g_L, cpath.c_str())) || !Check(luaL_dostring(g_L, kSetup))) return 1;
  const bool haveCjson = GlobalInteger("return HAVE_CJSON and 1 or 0") == 1;
  const int64_t catalogueBytes = GlobalInteger("return #CATALOGUE_TEXT");
  const int64_t smallBytes = GlobalInteger("return SMALL_BYTES");
  std::printf("catalogue: %lld bytes; small documents: 10000, %lld bytes in all%s\n",
              static_cast<long long>(catalogueBytes), static_cast<long long>(smallBytes),
              haveCjson ? "" : "; lua-cjson not found, peer not measured");

  const struct {
    const char* workload;
    int64_t bytes;
  } workloads[] = {{"decode_catalogue", catalogueBytes},
                   {"encode_catalogue", catalogueBytes},
                   {"decode_small", smallBytes},
                   {"encode_small", smallBytes}};
  for (int round = 0; round < kRounds; ++round) {
    for (const auto& w : workloads) {
      for (const char* library : {"rapidjson", "cjson"}) {
        if (std::string(library) == "cjson" && !haveCjson) continue;
        const std::string name = std::string(library) + "/" + w.workload;
        benchmark::RegisterBenchmark(name.c_str(), [library, w](benchmark::State& state) {
          RunWorkload(state, library, w.workload, w.bytes);
        })->Unit(benchmark::kMillisecond)->MinTime(0.3);
      }
    }
  }

  benchsupport::Report report(argc, argv);
  report.Run();
  for (const auto& w : workloads)
    report.BestThroughput(std::string(w.workload) + ": rapidjson vs lua-cjson, best of " + std::to_string(kRounds),
                          std::string("rapidjson/") + w.workload, std::string("cjson/") + w.workload, 1.0);
  const int status = report.Finish();
  lua_close(g_L);
  return status;
}
