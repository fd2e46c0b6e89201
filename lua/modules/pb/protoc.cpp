// The "protoc" Lua module: compiles .proto text for "pb".
//
// libprotoc's Parser turns text into FileDescriptorProtos; imports are found on the parser's
// search paths (or among the descriptors built into libprotobuf for google/protobuf/*.proto);
// type names are resolved here, so that unknown imports and types can be let through as the
// scripts ask; libprotobuf's DescriptorPool (allowing unknown dependencies) then checks the
// result and writes the final descriptors, as `protoc -o` would.
//
// Lua may raise (longjmp) out of any API call, which would skip C++ destructors. So the work
// runs in a C++ scope that calls Lua only through lua_pcall, and results and errors are pushed
// to Lua after that scope has ended.
#include <google/protobuf/compiler/parser.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/stubs/logging.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lua/modules/pb/lua_pb.h"
#include "lua/modules/pb/pb_internal.h"

namespace luapb {
namespace {

namespace gp = google::protobuf;

constexpr const char* kInputName = "<input>";

class TextErrors : public gp::io::ErrorCollector {
 public:
  explicit TextErrors(std::string name) : name_(std::move(name)) {}
  void AddError(int line, int column, const std::string& message) override {
    if (!text.empty()) text += "\n";
    text += name_ + ":" + std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " +
            message;
  }
  std::string text;

 private:
  std::string name_;
};

class PoolErrors : public gp::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element, const gp::Message*,
                ErrorLocation, const std::string& message) override {
    if (!text.empty()) text += "\n";
    text += filename + ": " + (element.empty() ? "" : element + ": ") + message;
  }
  void AddWarning(const std::string&, const std::string&, const gp::Message*, ErrorLocation,
                  const std::string&) override {}
  std::string text;
};

void SilentLog(gp::LogLevel, const char*, int, const std::string&) {}

// Lua side of one operation: the stack slots the C++ work reads from.
struct LuaSide {
  lua_State* L = nullptr;
  int self = 0;            // the parser table
  int loaded = 0;          // self.loaded
  int unknown_import = 0;  // self.unknown_import
  int unknown_type = 0;    // self.unknown_type
};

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

// The compiler --------------------------------------------------------------------------------

struct Symbol {
  bool is_enum = false;
  bool is_package = false;
};

class Compiler {
 public:
  Compiler(LuaSide lua, std::vector<std::string> paths, bool proto3_optional)
      : lua_(lua), paths_(std::move(paths)), proto3_optional_(proto3_optional) {}

  // Parses `text` as file `name` (and its imports); false with error().
  bool CompileText(const std::string& text, const std::string& name) {
    return ParseAndResolve(text, name);
  }

  // Finds and compiles a file by name, as an import would.
  bool CompileFile(const std::string& name) { return Require(name); }

  // Checks everything with libprotobuf and collects the final descriptors of `name` (with its
  // imports first when `with_imports`).
  bool Finish(const std::string& name, bool with_imports) {
    pool_.AllowUnknownDependencies();
    const gp::FileDescriptor* fd = Build(name);
    if (fd == nullptr) return false;
    std::vector<const gp::FileDescriptor*> list;
    std::set<const gp::FileDescriptor*> seen;
    if (with_imports) Collect(fd, &seen, &list);
    if (list.empty() || list.back() != fd) list.push_back(fd);
    gp::FileDescriptorSet set;
    for (const gp::FileDescriptor* f : list) {
      if (f->name() == kInputName && f != fd) continue;
      if (missing_.count(f->name())) continue;
      Output(f, set.add_file());
    }
    set_bytes_ = set.SerializeAsString();
    for (const std::string& n : fresh_) {
      const gp::FileDescriptor* f = pool_.FindFileByName(n);
      gp::FileDescriptorProto p;
      if (f) Output(f, &p);
      fresh_bytes_.emplace_back(n, p.SerializeAsString());
    }
    return true;
  }

  const std::string& error() const { return error_; }
  const std::string& set_bytes() const { return set_bytes_; }
  // Files parsed from text during this run, as FileDescriptorProto bytes (for self.loaded).
  const std::vector<std::pair<std::string, std::string>>& fresh() const { return fresh_bytes_; }
  // Names marked as being loaded in self.loaded; cleared again when the run fails.
  const std::vector<std::string>& marked() const { return marked_; }

 private:
  bool Fail(const std::string& msg) {
    if (error_.empty()) error_ = msg;
    return false;
  }

  void SetLoaded(const std::string& name, bool loading) {
    lua_State* L = lua_.L;
    lua_pushlstring(L, name.data(), name.size());
    if (loading)
      lua_pushboolean(L, 1);
    else
      lua_pushnil(L);
    lua_rawset(L, lua_.loaded);
  }

  bool ParseAndResolve(const std::string& text, const std::string& name) {
    gp::io::ArrayInputStream raw(text.data(), int(text.size()));
    TextErrors errors(name);
    gp::io::Tokenizer tokenizer(&raw, &errors);
    gp::compiler::Parser parser;
    parser.RecordErrorsTo(&errors);
    auto locs = std::make_unique<gp::compiler::SourceLocationTable>();
    parser.RecordSourceLocationsTo(locs.get());
    gp::FileDescriptorProto file;
    gp::LogHandler* old = gp::SetLogHandler(&SilentLog);  // "no syntax specified" chatter
    bool ok = parser.Parse(&tokenizer, &file);
    gp::SetLogHandler(old);
    if (!ok || !errors.text.empty())
      return Fail(errors.text.empty() ? name + ": parse error" : errors.text);
    file.set_name(name);
    if (!proto3_optional_ && file.syntax() == "proto3")
      for (const auto& m : file.message_type())
        if (HasProto3Optional(m)) return Fail(name + ": proto3 disallow 'optional' label");
    if (name != kInputName) {
      SetLoaded(name, true);
      marked_.push_back(name);
    }
    for (const std::string& dep : file.dependency())
      if (!Require(dep)) return false;
    if (!Resolve(&file, *locs, name)) return false;
    files_[name] = std::move(file);
    fresh_.push_back(name);
    return true;
  }

  static bool HasProto3Optional(const gp::DescriptorProto& m) {
    for (const auto& f : m.field())
      if (f.proto3_optional()) return true;
    for (const auto& n : m.nested_type())
      if (HasProto3Optional(n)) return true;
    return false;
  }

  // Adds `file` as `name` to files_, after the imports it names.
  bool AddWithImports(const std::string& name, gp::FileDescriptorProto file) {
    for (const std::string& dep : file.dependency())
      if (!Require(dep)) return false;
    files_[name] = std::move(file);
    return true;
  }

  // Adds the descriptor table on top of the stack (popped) as `name`; `which` says which table
  // in the failure.
  bool AddFromTable(const std::string& name, const std::string& which) {
    lua_State* L = lua_.L;
    lua_pushcfunction(L, EncodeInfo);
    lua_insert(L, -2);
    if (!PCall(L, 1, 1, &error_)) return false;
    size_t n = 0;
    const char* p = lua_tolstring(L, -1, &n);
    gp::FileDescriptorProto file;
    const bool parsed = p && file.ParseFromArray(p, int(n));
    lua_pop(L, 1);
    if (!parsed) return Fail("bad descriptor table " + which);
    file.set_name(name);
    return AddWithImports(name, std::move(file));
  }

  // Makes the import `name` available in files_ (or marks it missing, when allowed).
  bool Require(const std::string& name) {
    if (files_.count(name) || missing_.count(name)) return true;
    lua_State* L = lua_.L;
    lua_pushlstring(L, name.data(), name.size());
    int type = lua_rawget(L, lua_.loaded);
    if (type == LUA_TBOOLEAN && lua_toboolean(L, -1)) {
      lua_pop(L, 1);
      return Fail("loop loaded: " + name);
    }
    if (type == LUA_TTABLE)  // parsed earlier by this parser
      return AddFromTable(name, "in loaded[\"" + name + "\"]");
    lua_pop(L, 1);
    std::string tried;
    for (const std::string& dir : paths_) {
      std::string path = dir.empty() ? name : dir + "/" + name;
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        tried += "\n\t" + path + ": No such file or directory";
        continue;
      }
      std::stringstream ss;
      ss << in.rdbuf();
      return ParseAndResolve(ss.str(), name);
    }
    if (const gp::FileDescriptor* builtin = gp::DescriptorPool::generated_pool()->FindFileByName(name)) {
      gp::FileDescriptorProto file;
      builtin->CopyTo(&file);
      return AddWithImports(name, std::move(file));
    }
    int how = lua_type(L, lua_.unknown_import);
    if (how == LUA_TBOOLEAN && lua_toboolean(L, lua_.unknown_import)) {
      missing_.insert(name);
      return true;
    }
    if (how == LUA_TSTRING) {
      bool matched = false;
      if (!MatchPattern(L, name, lua_.unknown_import, &matched, &error_)) return false;
      if (matched) {
        missing_.insert(name);
        return true;
      }
    } else if (how == LUA_TFUNCTION || (how != LUA_TNIL && how != LUA_TBOOLEAN)) {
      lua_pushvalue(L, lua_.unknown_import);
      lua_pushvalue(L, lua_.self);
      lua_pushlstring(L, name.data(), name.size());
      if (!PCall(L, 2, 1, &error_)) return false;
      if (lua_istable(L, -1)) return AddFromTable(name, "for import " + name);
      bool given = lua_toboolean(L, -1);
      lua_pop(L, 1);
      if (given) {
        missing_.insert(name);
        return true;
      }
    }
    return Fail("module load error: " + name + tried);
  }

  // Symbols -----------------------------------------------------------------------------------

  void AddPackage(std::map<std::string, Symbol>* syms, const std::string& pkg) {
    if (pkg.empty()) return;
    std::string full;
    size_t start = 0;
    while (start <= pkg.size()) {
      size_t dot = pkg.find('.', start);
      if (dot == std::string::npos) dot = pkg.size();
      full = "." + pkg.substr(0, dot);
      Symbol s;
      s.is_package = true;
      syms->emplace(full, s);
      start = dot + 1;
    }
  }

  void AddMessage(std::map<std::string, Symbol>* syms, const std::string& scope,
                  const gp::DescriptorProto& m) {
    std::string full = scope + "." + m.name();
    (*syms)[full] = Symbol{};
    for (const auto& e : m.enum_type()) (*syms)[full + "." + e.name()].is_enum = true;
    for (const auto& n : m.nested_type()) AddMessage(syms, full, n);
  }

  void AddFile(std::map<std::string, Symbol>* syms, const gp::FileDescriptorProto& f) {
    AddPackage(syms, f.package());
    std::string scope = f.package().empty() ? "" : "." + f.package();
    for (const auto& e : f.enum_type()) (*syms)[scope + "." + e.name()].is_enum = true;
    for (const auto& m : f.message_type()) AddMessage(syms, scope, m);
  }

  void AddDeps(std::map<std::string, Symbol>* syms, const gp::FileDescriptorProto& f,
               std::set<std::string>* seen) {
    for (const std::string& dep : f.dependency()) {
      if (!seen->insert(dep).second) continue;
      auto it = files_.find(dep);
      if (it == files_.end()) continue;
      AddFile(syms, it->second);
      AddDeps(syms, it->second, seen);
    }
  }

  // Finds `name` as written in `scope` (C++-like: innermost scope first).
  const Symbol* Lookup(const std::map<std::string, Symbol>& syms, const std::string& name,
                       std::string scope, std::string* full) {
    if (!name.empty() && name[0] == '.') {
      auto it = syms.find(name);
      if (it == syms.end() || it->second.is_package) return nullptr;
      *full = name;
      return &it->second;
    }
    for (;;) {
      std::string candidate = scope + "." + name;
      auto it = syms.find(candidate);
      if (it != syms.end() && !it->second.is_package) {
        *full = candidate;
        return &it->second;
      }
      if (scope.empty()) return nullptr;
      size_t dot = scope.rfind('.');
      scope = dot == std::string::npos ? "" : scope.substr(0, dot);
    }
  }

  std::string Where(const gp::compiler::SourceLocationTable& locs, const gp::Message* m,
                    const std::string& file) {
    int line = 0, col = 0;
    if (locs.Find(m, gp::DescriptorPool::ErrorCollector::TYPE, &line, &col))
      return file + ":" + std::to_string(line + 1) + ":" + std::to_string(col + 1) + ": ";
    return file + ": ";
  }

  // Resolves `name` or applies the unknown_type rule; *is_enum tells the kind.
  bool ResolveName(const std::map<std::string, Symbol>& syms, const std::string& name,
                   const std::string& scope, std::string* full, bool* is_enum,
                   const std::string& where) {
    if (const Symbol* s = Lookup(syms, name, scope, full)) {
      *is_enum = s->is_enum;
      return true;
    }
    lua_State* L = lua_.L;
    std::string bare = !name.empty() && name[0] == '.' ? name.substr(1) : name;
    int how = lua_type(L, lua_.unknown_type);
    bool allow = false;
    *is_enum = false;
    *full = "." + bare;
    if (how == LUA_TBOOLEAN) {
      allow = lua_toboolean(L, lua_.unknown_type);
    } else if (how == LUA_TSTRING) {
      if (!MatchPattern(L, bare, lua_.unknown_type, &allow, &error_)) return false;
    } else if (how != LUA_TNIL) {
      lua_pushvalue(L, lua_.unknown_type);
      lua_pushvalue(L, lua_.self);
      lua_pushlstring(L, bare.data(), bare.size());
      if (!PCall(L, 2, 2, &error_)) return false;
      if (lua_type(L, -2) == LUA_TSTRING) {
        *full = lua_tostring(L, -2);
        allow = true;
      } else {
        allow = lua_toboolean(L, -2);
      }
      if (lua_type(L, -1) == LUA_TSTRING) *is_enum = std::string(lua_tostring(L, -1)) == "enum";
      lua_pop(L, 2);
    }
    if (!allow) return Fail(where + "unknown type '" + name + "'");
    return true;
  }

  bool ResolveField(const std::map<std::string, Symbol>& syms, gp::FieldDescriptorProto* f,
                    const std::string& scope, const gp::compiler::SourceLocationTable& locs,
                    const std::string& file) {
    bool is_enum = false;
    std::string full;
    if (f->has_extendee()) {
      if (!ResolveName(syms, f->extendee(), scope, &full, &is_enum, Where(locs, f, file)))
        return false;
      if (is_enum) return Fail(Where(locs, f, file) + "message type expected in extension");
      f->set_extendee(full);
    }
    if (f->has_type_name()) {
      if (!ResolveName(syms, f->type_name(), scope, &full, &is_enum, Where(locs, f, file)))
        return false;
      f->set_type_name(full);
      if (!f->has_type() || f->type() != gp::FieldDescriptorProto::TYPE_GROUP)
        f->set_type(is_enum ? gp::FieldDescriptorProto::TYPE_ENUM
                            : gp::FieldDescriptorProto::TYPE_MESSAGE);
    }
    return true;
  }

  bool ResolveMessage(const std::map<std::string, Symbol>& syms, gp::DescriptorProto* m,
                      const std::string& scope, const gp::compiler::SourceLocationTable& locs,
                      const std::string& file) {
    std::string full = scope + "." + m->name();
    for (auto& f : *m->mutable_field())
      if (!ResolveField(syms, &f, full, locs, file)) return false;
    for (auto& f : *m->mutable_extension())
      if (!ResolveField(syms, &f, full, locs, file)) return false;
    for (auto& n : *m->mutable_nested_type())
      if (!ResolveMessage(syms, &n, full, locs, file)) return false;
    return true;
  }

  bool Resolve(gp::FileDescriptorProto* file, const gp::compiler::SourceLocationTable& locs,
               const std::string& name) {
    std::map<std::string, Symbol> syms;
    AddFile(&syms, *file);
    std::set<std::string> seen;
    AddDeps(&syms, *file, &seen);
    std::string scope = file->package().empty() ? "" : "." + file->package();
    for (auto& m : *file->mutable_message_type())
      if (!ResolveMessage(syms, &m, scope, locs, name)) return false;
    for (auto& f : *file->mutable_extension())
      if (!ResolveField(syms, &f, scope, locs, name)) return false;
    for (auto& s : *file->mutable_service()) {
      for (auto& rpc : *s.mutable_method()) {
        bool is_enum = false;
        std::string full;
        if (!ResolveName(syms, rpc.input_type(), scope, &full, &is_enum, name + ": ")) return false;
        rpc.set_input_type(full);
        if (!ResolveName(syms, rpc.output_type(), scope, &full, &is_enum, name + ": "))
          return false;
        rpc.set_output_type(full);
      }
    }
    return true;
  }

  // Building ----------------------------------------------------------------------------------

  const gp::FileDescriptor* Build(const std::string& name) {
    if (const gp::FileDescriptor* fd = pool_.FindFileByName(name)) return fd;
    auto it = files_.find(name);
    if (it == files_.end()) return nullptr;
    for (const std::string& dep : it->second.dependency())
      if (files_.count(dep) && Build(dep) == nullptr) return nullptr;
    PoolErrors errors;
    const gp::FileDescriptor* fd = pool_.BuildFileCollectingErrors(it->second, &errors);
    if (fd == nullptr) Fail(errors.text.empty() ? name + ": invalid schema" : errors.text);
    return fd;
  }

  // libprotobuf's copy of a built file, except that the field types it leaves out for
  // placeholder types (it cannot tell a message from an enum) come from our own resolution.
  void Output(const gp::FileDescriptor* f, gp::FileDescriptorProto* out) {
    f->CopyTo(out);
    auto it = files_.find(f->name());
    if (it == files_.end()) return;
    const gp::FileDescriptorProto& ours = it->second;
    for (int i = 0; i < out->message_type_size() && i < ours.message_type_size(); ++i)
      FixMessage(ours.message_type(i), out->mutable_message_type(i));
    FixFields(ours.extension(), out->mutable_extension());
  }

  static void FixFields(const gp::RepeatedPtrField<gp::FieldDescriptorProto>& ours,
                        gp::RepeatedPtrField<gp::FieldDescriptorProto>* out) {
    for (int i = 0; i < out->size() && i < ours.size(); ++i) {
      gp::FieldDescriptorProto* f = out->Mutable(i);
      if (!f->has_type() && ours.Get(i).has_type()) f->set_type(ours.Get(i).type());
    }
  }

  static void FixMessage(const gp::DescriptorProto& ours, gp::DescriptorProto* out) {
    FixFields(ours.field(), out->mutable_field());
    FixFields(ours.extension(), out->mutable_extension());
    for (int i = 0; i < out->nested_type_size() && i < ours.nested_type_size(); ++i)
      FixMessage(ours.nested_type(i), out->mutable_nested_type(i));
  }

  void Collect(const gp::FileDescriptor* fd, std::set<const gp::FileDescriptor*>* seen,
               std::vector<const gp::FileDescriptor*>* out) {
    if (!seen->insert(fd).second) return;
    for (int i = 0; i < fd->dependency_count(); ++i) Collect(fd->dependency(i), seen, out);
    out->push_back(fd);
  }

  LuaSide lua_;
  std::vector<std::string> paths_;
  bool proto3_optional_ = true;
  std::map<std::string, gp::FileDescriptorProto> files_;
  std::set<std::string> missing_;
  std::vector<std::string> fresh_;
  std::vector<std::string> marked_;
  std::vector<std::pair<std::string, std::string>> fresh_bytes_;
  gp::DescriptorPool pool_;
  std::string error_;
  std::string set_bytes_;
};

// Lua API -------------------------------------------------------------------------------------

const char kModuleKey = 0;

void PushModule(lua_State* L) { lua_rawgetp(L, LUA_REGISTRYINDEX, &kModuleKey); }

int NewParser(lua_State* L) {
  lua_createtable(L, 0, 4);
  lua_createtable(L, 2, 0);
  lua_pushliteral(L, "");
  lua_rawseti(L, -2, 1);
  lua_pushliteral(L, ".");
  lua_rawseti(L, -2, 2);
  lua_setfield(L, -2, "paths");
  lua_newtable(L);
  lua_setfield(L, -2, "loaded");
  lua_createtable(L, 0, 2);
  PushModule(L);
  lua_setfield(L, -2, "__index");
  lua_pushliteral(L, "Parser");
  lua_setfield(L, -2, "__name");
  lua_setmetatable(L, -2);
  return 1;
}

int Lnew(lua_State* L) { return NewParser(L); }

// Argument 1 as the parser: the module table itself stands for a fresh parser.
void SelfArg(lua_State* L) {
  PushModule(L);
  bool is_module = lua_rawequal(L, 1, -1);
  lua_pop(L, 1);
  if (is_module || !lua_istable(L, 1)) {
    NewParser(L);
    lua_replace(L, 1);
  }
}

enum class Op { kParse, kCompile, kLoad };

// Runs one compile of text (`from_file` false) or of a file name, and pushes the result.
int Run(lua_State* L, bool from_file, Op op) {
  SelfArg(L);
  lua_settop(L, 3);
  const char* arg = luaL_checkstring(L, 2);
  const char* name = from_file ? arg : luaL_optstring(L, 3, kInputName);
  // self.loaded (created when missing)
  if (lua_getfield(L, 1, "loaded") != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, 1, "loaded");
  }
  int loaded = lua_gettop(L);
  // A parsed file is answered from self.loaded, like the Lua compiler does.
  lua_pushstring(L, name);
  int cached = lua_rawget(L, loaded);
  if (cached == LUA_TBOOLEAN && lua_toboolean(L, -1)) return luaL_error(L, "loop loaded: %s", name);
  bool have_cached = cached == LUA_TTABLE;
  int cached_idx = lua_gettop(L);
  if (have_cached && op == Op::kParse) return 1;
  lua_getfield(L, 1, "unknown_import");
  int unknown_import = lua_gettop(L);
  lua_getfield(L, 1, "unknown_type");
  int unknown_type = lua_gettop(L);
  lua_getfield(L, 1, "include_imports");
  bool include_imports = lua_toboolean(L, -1);
  lua_pop(L, 1);
  lua_getfield(L, 1, "proto3_optional");  // proto3 `optional` is accepted unless this is false
  bool proto3_optional = !(lua_isboolean(L, -1) && !lua_toboolean(L, -1));
  lua_pop(L, 1);
  lua_getfield(L, 1, "paths");
  int paths_idx = lua_gettop(L);
  lua_Integer npaths = lua_istable(L, paths_idx) ? lua_Integer(lua_rawlen(L, paths_idx)) : 0;
  for (lua_Integer i = 1; i <= npaths; ++i) {
    lua_rawgeti(L, paths_idx, i);
    if (!lua_isstring(L, -1)) lua_pop(L, 1);
  }
  int paths_top = lua_gettop(L);
  int base = lua_gettop(L);
  bool ok = false;
  int nfresh = 0;
  {
    std::vector<std::string> paths;
    for (int i = paths_idx + 1; i <= paths_top; ++i) paths.emplace_back(lua_tostring(L, i));
    LuaSide side;
    side.L = L;
    side.self = 1;
    side.loaded = loaded;
    side.unknown_import = unknown_import;
    side.unknown_type = unknown_type;
    Compiler c(side, std::move(paths), proto3_optional);
    if (have_cached) {
      // Compile what self.loaded holds for this name.
      ok = c.CompileFile(name);
    } else if (from_file) {
      ok = c.CompileFile(name);
    } else {
      ok = c.CompileText(arg, name);
    }
    if (ok) ok = c.Finish(name, include_imports);
    if (ok) {
      const std::string& set = c.set_bytes();
      lua_pushlstring(L, set.data(), set.size());
      for (const auto& f : c.fresh()) {
        lua_pushlstring(L, f.first.data(), f.first.size());
        lua_pushlstring(L, f.second.data(), f.second.size());
        ++nfresh;
      }
    } else {
      for (const std::string& m : c.marked()) {
        lua_pushlstring(L, m.data(), m.size());
        lua_pushnil(L);
        lua_rawset(L, loaded);
      }
      const std::string& e = c.error();
      lua_pushlstring(L, e.data(), e.size());
    }
  }
  if (!ok) return lua_error(L);
  // Store the parsed files as descriptor tables in self.loaded.
  int set_idx = base + 1;
  int main_info = 0;
  for (int i = 0; i < nfresh; ++i) {
    int name_idx = set_idx + 1 + 2 * i;
    lua_pushcfunction(L, DecodeInfo);
    lua_pushvalue(L, name_idx + 1);
    lua_call(L, 1, 1);
    if (std::string(lua_tostring(L, name_idx)) == kInputName) {
      main_info = lua_gettop(L);
      continue;
    }
    lua_pushvalue(L, name_idx);
    lua_pushvalue(L, -2);
    lua_rawset(L, loaded);
    if (std::string(lua_tostring(L, name_idx)) == name) main_info = lua_gettop(L);
  }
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
  LoadResult r = CurrentState(L)->local->Load(v.p, v.size());
  if (!r.ok) return luaL_error(L, "load failed at offset %d", int(r.offset));
  SetGlobalDB(CurrentState(L)->local);
  lua_pushboolean(L, 1);
  lua_pushinteger(L, lua_Integer(r.offset));
  return 2;
}

int Lparse(lua_State* L) { return Run(L, false, Op::kParse); }
int Lparsefile(lua_State* L) { return Run(L, true, Op::kParse); }
int Lcompile(lua_State* L) { return Run(L, false, Op::kCompile); }
int Lcompilefile(lua_State* L) { return Run(L, true, Op::kCompile); }
int Lload(lua_State* L) { return Run(L, false, Op::kLoad); }
int Lloadfile(lua_State* L) { return Run(L, true, Op::kLoad); }

int Laddpath(lua_State* L) {
  SelfArg(L);
  luaL_checkstring(L, 2);
  if (lua_getfield(L, 1, "paths") != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, 1, "paths");
  }
  lua_pushvalue(L, 2);
  lua_rawseti(L, -2, lua_Integer(lua_rawlen(L, -2)) + 1);
  lua_settop(L, 1);
  return 1;
}

int Lreset(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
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
  luaL_Reg libs[] = {{"new", Lnew},         {"parse", Lparse},     {"parsefile", Lparsefile},
                     {"compile", Lcompile}, {"compilefile", Lcompilefile},
                     {"load", Lload},       {"loadfile", Lloadfile}, {"addpath", Laddpath},
                     {"reset", Lreset},     {"reload", Lreload},   {nullptr, nullptr}};
  luaL_newlib(L, libs);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kModuleKey);
  // Class-level defaults, reached from parsers through __index.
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
  lua_pushcfunction(L, Lreload);
  lua_call(L, 0, 0);
  return 1;
}
