// The "protoc" Lua module: compiles .proto text for "pb", with the interface of the
// open-source Lua module of that name (parsers made by protoc.new(), or the module itself as
// the shared default parser; `paths`, `loaded`, `typemap`, `unknown_import`, `unknown_type`,
// `include_imports`, `proto3_optional`, `on_import`). The text is read by our own parser
// (proto_parser.h) in the lenient dialect content is written in; imports come from
// `loaded`, the search paths, the descriptors built into libprotobuf (google/protobuf/*.proto)
// or the `unknown_import` rule.
//
// Lua may raise (longjmp) out of any API call, which would skip C++ destructors. So the work
// runs in a C++ scope that calls Lua only through lua_pcall, and results and errors are pushed
// to Lua after that scope has ended.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lua/modules/pb/lua_pb.h"
#include "lua/modules/pb/pb_internal.h"
#include "lua/modules/pb/proto_compiler.h"

namespace luapb {
namespace {

namespace gp = google::protobuf;

constexpr const char* kInputName = "<input>";
// An imported .proto file larger than this is refused.
constexpr uintmax_t kMaxFileSize = uintmax_t(64) << 20;

// pcall'd helpers -----------------------------------------------------------------------------

// (table) -> FileDescriptorProto bytes, using the private descriptor state.
int EncodeInfo(lua_State* L) {
  State* S = PushDescriptorState(L);
  int sidx = lua_gettop(L);
  Type* t = S->active->Find(".google.protobuf.FileDescriptorProto");
  if (t == nullptr || !lua_istable(L, 1)) return luaL_error(L, "descriptor table expected");
  PushEncoded(L, S, sidx, t, 1);
  return 1;
}

// (bytes) -> table
int DecodeInfo(lua_State* L) {
  State* S = PushDescriptorState(L);
  int sidx = lua_gettop(L);
  Type* t = S->active->Find(".google.protobuf.FileDescriptorProto");
  View v = CheckView(L, 1);
  return DecodeInto(L, S, sidx, t, v, 0);
}

// Calls f(args...) under pcall; on failure stores the message in *err. Leaves `nresults`.
bool PCall(lua_State* L, int nargs, int nresults, std::string* err) {
  if (lua_pcall(L, nargs, nresults, 0) == LUA_OK) return true;
  const char* m = lua_tostring(L, -1);
  *err = m ? m : "error in a protoc callback";
  lua_pop(L, 1);
  return false;
}

bool MatchPattern(lua_State* L, const std::string& s, int pattern_idx, bool* matched,
                  std::string* err) {
  lua_getglobal(L, "string");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    *matched = false;
    return true;
  }
  lua_getfield(L, -1, "match");
  lua_remove(L, -2);
  lua_pushlstring(L, s.data(), s.size());
  lua_pushvalue(L, pattern_idx);
  if (!PCall(L, 2, 1, err)) return false;
  *matched = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return true;
}

// Encodes the descriptor table on top of the stack (popped) into *out.
bool TableToDescriptor(lua_State* L, gp::FileDescriptorProto* out, std::string* err,
                       const std::string& which) {
  lua_pushcfunction(L, EncodeInfo);
  lua_insert(L, -2);
  if (!PCall(L, 1, 1, err)) return false;
  size_t n = 0;
  const char* p = lua_tolstring(L, -1, &n);
  const bool parsed = p && ParseQuietly(p, n, out);
  lua_pop(L, 1);
  if (!parsed) *err = "bad descriptor table " + which;
  return parsed;
}

bool ReadFile(const std::string& path, std::string* out, bool* too_large) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  if (size > kMaxFileSize) {
    *too_large = true;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

// The Lua side of one compile: the stack slots the host reads from.
struct LuaSide {
  lua_State* L = nullptr;
  int self = 0;            // the parser table
  int loaded = 0;          // self.loaded
  int unknown_import = 0;  // self.unknown_import
  int unknown_type = 0;    // self.unknown_type
};

class LuaHost : public proto::CompilerHost {
 public:
  LuaHost(LuaSide lua, std::vector<std::string> paths, std::shared_ptr<TypeDB> db)
      : lua_(lua), paths_(std::move(paths)), db_(std::move(db)) {}

  proto::ImportSource FindImport(const std::string& name) override {
    proto::ImportSource src;
    lua_State* L = lua_.L;
    lua_pushlstring(L, name.data(), name.size());
    int type = lua_rawget(L, lua_.loaded);
    if (type == LUA_TTABLE) {  // parsed earlier by this parser
      src.kind = TableToDescriptor(L, &src.descriptor, &src.error,
                                   "in loaded[\"" + name + "\"]")
                     ? proto::ImportSource::kDescriptor
                     : proto::ImportSource::kFailed;
      return src;
    }
    lua_pop(L, 1);
    if (type == LUA_TBOOLEAN) {  // being parsed by a call further up
      src.kind = proto::ImportSource::kFailed;
      src.error = "loop loaded: " + name;
      return src;
    }
    std::string tried;
    for (const std::string& dir : paths_) {
      std::string path = dir.empty() ? name : dir + "/" + name;
      bool too_large = false;
      if (ReadFile(path, &src.text, &too_large)) {
        src.kind = proto::ImportSource::kText;
        return src;
      }
      if (too_large) {
        src.kind = proto::ImportSource::kFailed;
        src.error = path + ": file too large";
        return src;
      }
      tried += "\n\t" + path + ": No such file or directory";
    }
    if (const gp::FileDescriptor* builtin =
            gp::DescriptorPool::generated_pool()->FindFileByName(name)) {
      builtin->CopyTo(&src.descriptor);
      src.kind = proto::ImportSource::kDescriptor;
      return src;
    }
    int how = lua_type(L, lua_.unknown_import);
    if (how == LUA_TBOOLEAN && lua_toboolean(L, lua_.unknown_import)) {
      src.kind = proto::ImportSource::kMissing;
      return src;
    }
    if (how == LUA_TSTRING) {
      bool matched = false;
      if (!MatchPattern(L, name, lua_.unknown_import, &matched, &src.error)) {
        src.kind = proto::ImportSource::kFailed;
        return src;
      }
      if (matched) {
        src.kind = proto::ImportSource::kMissing;
        return src;
      }
    } else if (how != LUA_TNIL && how != LUA_TBOOLEAN) {
      lua_pushvalue(L, lua_.unknown_import);
      lua_pushvalue(L, lua_.self);
      lua_pushlstring(L, name.data(), name.size());
      if (!PCall(L, 2, 1, &src.error)) {
        src.kind = proto::ImportSource::kFailed;
        return src;
      }
      if (lua_istable(L, -1)) {
        src.kind = TableToDescriptor(L, &src.descriptor, &src.error, "for import " + name)
                       ? proto::ImportSource::kDescriptor
                       : proto::ImportSource::kFailed;
        return src;
      }
      bool given = lua_toboolean(L, -1);
      lua_pop(L, 1);
      if (given) {
        src.kind = proto::ImportSource::kMissing;
        return src;
      }
    }
    src.kind = proto::ImportSource::kNotFound;
    src.error = tried;
    return src;
  }

  proto::UnknownTypeAnswer UnknownType(const std::string& name) override {
    proto::UnknownTypeAnswer a;
    lua_State* L = lua_.L;
    int how = lua_type(L, lua_.unknown_type);
    if (how == LUA_TBOOLEAN) {
      a.allow = lua_toboolean(L, lua_.unknown_type);
    } else if (how == LUA_TSTRING) {
      if (!MatchPattern(L, name, lua_.unknown_type, &a.allow, &a.error)) a.failed = true;
    } else if (how != LUA_TNIL) {
      lua_pushvalue(L, lua_.unknown_type);
      lua_pushvalue(L, lua_.self);
      lua_pushlstring(L, name.data(), name.size());
      if (!PCall(L, 2, 2, &a.error)) {
        a.failed = true;
        return a;
      }
      if (lua_type(L, -2) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -2, &n);
        a.full_name.assign(s, n);
        if (a.full_name.empty() || a.full_name[0] != '.') a.full_name.insert(0, ".");
        a.allow = true;
      } else {
        a.allow = lua_toboolean(L, -2);
      }
      if (a.allow && lua_type(L, -1) == LUA_TSTRING) {
        std::string kind = lua_tostring(L, -1);
        if (kind == "enum") {
          a.is_enum = true;
        } else if (kind != "message") {
          a.failed = true;
          a.error = "invalid type '" + kind + "'";
        }
      }
      lua_pop(L, 2);
    }
    return a;
  }

  bool FindOptionExtension(const std::string& options_type, std::string_view name,
                           proto::ExtensionInfo* out) override {
    if (!db_) return false;
    Type* t = db_->Find(options_type);
    Field* f = t ? t->FindByName(name) : nullptr;
    if (f == nullptr || !f->live || f->type_id == kTypeNone || f->type_id >= kTypeCount) return false;
    out->number = f->number;
    out->type = gp::FieldDescriptorProto::Type(f->type_id);
    if (f->type_id == kTypeEnum && f->type != nullptr)
      for (Field* v : f->type->Sorted()) out->enum_values.emplace_back(v->name, v->number);
    return true;
  }

 private:
  LuaSide lua_;
  std::vector<std::string> paths_;
  std::shared_ptr<TypeDB> db_;
};

// Lua API -------------------------------------------------------------------------------------

const char kModuleKey = 0;

void PushModule(lua_State* L) { lua_rawgetp(L, LUA_REGISTRYINDEX, &kModuleKey); }

// A parser's own state on the table at the top: its search paths ("" and "."), the files it
// loaded and its type map, all empty.
void SetParserState(lua_State* L) {
  lua_createtable(L, 2, 0);
  lua_pushliteral(L, "");
  lua_rawseti(L, -2, 1);
  lua_pushliteral(L, ".");
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -2, "paths");
  lua_newtable(L);
  lua_setfield(L, -2, "loaded");
  lua_newtable(L);
  lua_setfield(L, -2, "typemap");
}

int NewParser(lua_State* L) {
  lua_createtable(L, 0, 4);
  SetParserState(L);
  lua_createtable(L, 0, 2);
  PushModule(L);
  lua_setfield(L, -2, "__index");
  lua_pushliteral(L, "Parser");
  lua_setfield(L, -2, "__name");
  lua_setmetatable(L, -2);
  return 1;
}

int Lnew(lua_State* L) { return NewParser(L); }

// Argument 1 as the parser: a parser table, or the module itself (the shared default parser,
// as `protoc:load(...)` uses it). A call without one (`protoc.compile(text)`) gets the module.
void SelfArg(lua_State* L) {
  if (lua_istable(L, 1)) return;
  PushModule(L);
  lua_insert(L, 1);
}

// t[key] as a table, created when missing; pushed.
int FieldTable(lua_State* L, int t, const char* key) {
  if (lua_getfield(L, t, key) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, t, key);
  }
  return lua_gettop(L);
}

// Plain values only: this lives in frames that Lua errors jump out of.
struct Settings {
  bool include_imports = false;
  bool proto3_optional = true;
  int paths = 0;    // stack slot of self.paths (or nil)
  int typemap = 0;  // stack slot of self.typemap
};

// Reads the parser's (argument 1) tables and switches, pushing self.loaded, self.typemap,
// unknown_import, unknown_type and paths.
void ReadSettings(lua_State* L, Settings* s, LuaSide* side) {
  side->L = L;
  side->self = 1;
  side->loaded = FieldTable(L, 1, "loaded");
  s->typemap = FieldTable(L, 1, "typemap");
  lua_getfield(L, 1, "unknown_import");
  side->unknown_import = lua_gettop(L);
  lua_getfield(L, 1, "unknown_type");
  side->unknown_type = lua_gettop(L);
  lua_getfield(L, 1, "include_imports");
  s->include_imports = lua_toboolean(L, -1);
  lua_pop(L, 1);
  lua_getfield(L, 1, "proto3_optional");  // proto3 `optional` is accepted unless this is false
  s->proto3_optional = !(lua_isboolean(L, -1) && !lua_toboolean(L, -1));
  lua_pop(L, 1);
  lua_getfield(L, 1, "paths");
  s->paths = lua_gettop(L);
}

std::vector<std::string> PathList(lua_State* L, int paths) {
  std::vector<std::string> out;
  if (!lua_istable(L, paths)) return out;
  lua_Integer n = lua_Integer(lua_rawlen(L, paths));
  for (lua_Integer i = 1; i <= n; ++i) {
    if (lua_rawgeti(L, paths, i) == LUA_TSTRING) out.emplace_back(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  return out;
}

// Feeds the parser's typemap to the compiler (raw reads of string keys only: nothing raises).
void FeedTypemap(lua_State* L, int typemap, proto::ProtoCompiler* c) {
  lua_pushnil(L);
  while (lua_next(L, typemap) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      size_t n = 0;
      const char* k = lua_tolstring(L, -2, &n);
      bool is_enum = lua_type(L, -1) == LUA_TSTRING && std::string_view(lua_tostring(L, -1)) == "enum";
      c->AddKnownType(std::string_view(k, n), is_enum);
    }
    lua_pop(L, 1);
  }
}

enum class Op { kParse, kCompile, kLoad };

// Runs one compile of text (`from_file` false) or of a file name, and pushes the result.
int Run(lua_State* L, bool from_file, Op op) {
  SelfArg(L);
  lua_settop(L, 3);
  size_t arg_len = 0;
  const char* arg = luaL_checklstring(L, 2, &arg_len);
  if (!from_file && lua_isnoneornil(L, 3)) {
    lua_pushstring(L, kInputName);
    lua_replace(L, 3);
  }
  const char* name = from_file ? arg : luaL_checkstring(L, 3);
  Settings settings;
  LuaSide side;
  ReadSettings(L, &settings, &side);
  const int loaded = side.loaded, typemap = settings.typemap;
  // A file parsed before is answered from self.loaded, like the Lua compiler does.
  lua_pushstring(L, name);
  int cached = lua_rawget(L, loaded);
  if (cached == LUA_TBOOLEAN && lua_toboolean(L, -1)) return luaL_error(L, "loop loaded: %s", name);
  const bool have_cached = cached == LUA_TTABLE;
  const int cached_idx = lua_gettop(L);
  if (have_cached && op == Op::kParse) return 1;
  State* S = CurrentState(L);
  const int base = lua_gettop(L);
  bool ok = false;
  int nfresh = 0, ntypes = 0;
  {
    LuaHost host(side, PathList(L, settings.paths), S->active);
    proto::ParseSettings ps;
    ps.proto3_optional = settings.proto3_optional;
    proto::ProtoCompiler c(&host, ps);
    FeedTypemap(L, typemap, &c);
    if (have_cached || from_file)
      ok = c.CompileImport(name);
    else
      ok = c.CompileText(std::string_view(arg, arg_len), name);
    if (ok) {
      const size_t need = 2 * (c.fresh().size() + c.new_types().size()) + 4;
      ok = need < size_t(INT32_MAX) && lua_checkstack(L, int(need));
      if (!ok) {
        lua_pushliteral(L, "too many types to return");
      } else {
        std::string set = c.SetBytes(name, settings.include_imports);
        lua_pushlstring(L, set.data(), set.size());
        for (const std::string& f : c.fresh()) {
          std::string bytes = c.FileBytes(f);
          lua_pushlstring(L, f.data(), f.size());
          lua_pushlstring(L, bytes.data(), bytes.size());
          ++nfresh;
        }
        for (const auto& t : c.new_types()) {
          lua_pushlstring(L, t.first.data(), t.first.size());
          lua_pushboolean(L, t.second);
          ++ntypes;
        }
      }
    } else {
      const std::string& e = c.error();
      lua_pushlstring(L, e.data(), e.size());
    }
  }
  if (!ok) return lua_error(L);
  const int set_idx = base + 1;
  const int types_idx = set_idx + 1 + 2 * nfresh;
  for (int i = 0; i < ntypes; ++i) {
    lua_pushvalue(L, types_idx + 2 * i);
    lua_pushstring(L, lua_toboolean(L, types_idx + 2 * i + 1) ? "enum" : "message");
    lua_rawset(L, typemap);
  }
  // Store the parsed files as descriptor tables in self.loaded.
  int main_info = 0;
  for (int i = 0; i < nfresh; ++i) {
    int name_idx = set_idx + 1 + 2 * i;
    lua_pushcfunction(L, DecodeInfo);
    lua_pushvalue(L, name_idx + 1);
    lua_call(L, 1, 1);
    lua_replace(L, name_idx + 1);  // the bytes give way to the table
    if (lua_rawequal(L, name_idx, 3) || (from_file && lua_rawequal(L, name_idx, 2)))
      main_info = name_idx + 1;
    if (std::string_view(lua_tostring(L, name_idx)) == kInputName) continue;
    lua_pushvalue(L, name_idx);
    lua_pushvalue(L, name_idx + 1);
    lua_rawset(L, loaded);
  }
  // on_import(info) for every file this run brought in from text.
  lua_getfield(L, 1, "on_import");
  if (lua_isfunction(L, -1)) {
    int fn = lua_gettop(L);
    for (int i = 0; i < nfresh; ++i) {
      int name_idx = set_idx + 1 + 2 * i;
      if (name_idx + 1 == main_info ||
          std::string_view(lua_tostring(L, name_idx)) == kInputName)
        continue;
      lua_pushvalue(L, fn);
      lua_pushvalue(L, name_idx + 1);
      lua_call(L, 1, 0);
    }
  }
  lua_pop(L, 1);
  if (op == Op::kParse) {
    if (main_info == 0 && have_cached) main_info = cached_idx;
    if (main_info == 0) return luaL_error(L, "%s: nothing parsed", name);
    lua_pushvalue(L, main_info);
    return 1;
  }
  if (op == Op::kCompile) {
    lua_pushvalue(L, set_idx);
    return 1;
  }
  View v = CheckView(L, set_idx);
  LoadSchema(L, v.p, v.size());
  if (!lua_toboolean(L, -2))
    return luaL_error(L, "load failed at offset %d", int(lua_tointeger(L, -1)));
  return 2;
}

int Lparse(lua_State* L) { return Run(L, false, Op::kParse); }
int Lparsefile(lua_State* L) { return Run(L, true, Op::kParse); }
int Lcompile(lua_State* L) { return Run(L, false, Op::kCompile); }
int Lcompilefile(lua_State* L) { return Run(L, true, Op::kCompile); }
int Lload(lua_State* L) { return Run(L, false, Op::kLoad); }
int Lloadfile(lua_State* L) { return Run(L, true, Op::kLoad); }

// p:resolve([lex,] info): resolves the type names of a descriptor table in place (names of the
// parser's known types, of the file itself and of its imports) and returns it.
int Lresolve(lua_State* L) {
  SelfArg(L);
  int info = lua_istable(L, 3) ? 3 : 2;
  luaL_checktype(L, info, LUA_TTABLE);
  lua_settop(L, 3);
  Settings settings;
  LuaSide side;
  ReadSettings(L, &settings, &side);
  State* S = CurrentState(L);
  lua_pushvalue(L, info);
  bool ok = false;
  {
    std::string err;
    gp::FileDescriptorProto file;
    if (TableToDescriptor(L, &file, &err, "to resolve")) {
      LuaHost host(side, PathList(L, settings.paths), S->active);
      proto::ProtoCompiler c(&host, proto::ParseSettings{});
      FeedTypemap(L, settings.typemap, &c);
      ok = c.ResolveDescriptor(&file);
      if (!ok) err = c.error();
    }
    if (ok) {
      std::string bytes = SerializeQuietly(file);
      lua_pushlstring(L, bytes.data(), bytes.size());
    } else {
      lua_pushlstring(L, err.data(), err.size());
    }
  }
  if (!ok) return lua_error(L);
  lua_pushcfunction(L, DecodeInfo);
  lua_insert(L, -2);
  lua_call(L, 1, 1);
  int resolved = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, resolved) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, info);
  }
  lua_pushvalue(L, info);
  return 1;
}

// p:error(message): raises the message, as the parser reports its own errors.
int Lerror(lua_State* L) {
  int at = lua_istable(L, 1) ? 2 : 1;
  luaL_checkany(L, at);
  lua_pushvalue(L, at);
  return lua_error(L);
}

int Laddpath(lua_State* L) {
  SelfArg(L);
  luaL_checkstring(L, 2);
  FieldTable(L, 1, "paths");
  lua_pushvalue(L, 2);
  lua_rawseti(L, -2, lua_Integer(lua_rawlen(L, -2)) + 1);
  lua_settop(L, 1);
  return 1;
}

int Lreset(lua_State* L) {
  SelfArg(L);
  lua_newtable(L);
  lua_setfield(L, 1, "loaded");
  lua_newtable(L);
  lua_setfield(L, 1, "typemap");
  lua_settop(L, 1);
  return 1;
}

// Loads google/protobuf/descriptor.proto's types into the current pb state, so that scripts can
// decode and build descriptors as tables.
int Lreload(lua_State* L) {
  bool ok;
  {
    gp::FileDescriptorSet set;
    gp::FileDescriptorSet::descriptor()->file()->CopyTo(set.add_file());
    std::string bytes = set.SerializeAsString();
    ok = CurrentState(L)->local->Load(bytes.data(), bytes.size()).ok;
  }
  if (!ok) return luaL_error(L, "load descriptor msg failed");
  lua_pushboolean(L, 1);
  return 1;
}

}  // namespace
}  // namespace luapb

extern "C" int luaopen_protoc(lua_State* L) {
  using namespace luapb;
  luaL_Reg libs[] = {{"new", Lnew},          {"parse", Lparse},       {"parsefile", Lparsefile},
                     {"compile", Lcompile},  {"compilefile", Lcompilefile},
                     {"load", Lload},        {"loadfile", Lloadfile}, {"addpath", Laddpath},
                     {"reset", Lreset},      {"reload", Lreload},     {"resolve", Lresolve},
                     {"error", Lerror},      {nullptr, nullptr}};
  luaL_newlib(L, libs);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kModuleKey);
  // The shared default parser's state, also what parsers made by new() fall back to.
  SetParserState(L);
  lua_pushcfunction(L, Lreload);
  lua_call(L, 0, 0);
  return 1;
}
