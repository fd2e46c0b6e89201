#include "lua/modules/pb/proto_compiler.h"

#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/wire_format_lite.h>

#include <cmath>
#include <functional>
#include <limits>

namespace luapb::proto {

namespace gp = google::protobuf;
using FDP = gp::FieldDescriptorProto;
using WFL = gp::internal::WireFormatLite;

namespace {

enum Kind { kPackage, kMessage, kEnum, kService, kExtension };

// Imports nest at most this deep (a chain of files each importing the next).
constexpr int kMaxImportDepth = 64;

bool IsType(int kind) { return kind == kMessage || kind == kEnum; }
bool IsAggregate(int kind) { return kind != kExtension; }

size_t HashOf(std::string_view s) { return std::hash<std::string_view>()(s); }

void AddUninterpreted(gp::Message* options, const gp::UninterpretedOption& opt) {
  const gp::FieldDescriptor* fd =
      options->GetDescriptor()->FindFieldByName("uninterpreted_option");
  if (fd != nullptr) options->GetReflection()->AddMessage(options, fd)->CopyFrom(opt);
}

}  // namespace

struct ProtoCompiler::Node {
  std::string name;  // this component
  Node* parent = nullptr;
  int kind = kPackage;
  std::string full;  // ".a.b.C"; "" for the root
  const gp::EnumDescriptorProto* enum_proto = nullptr;  // an enum's values, when compiled here
  bool has_ext = false;                                // an extension whose fields are known
  std::string extendee;
  std::string ext_type_name;
  ExtensionInfo ext;
};

struct ProtoCompiler::File {
  std::string name;
  bool fresh = false;  // parsed from text in this run
  std::unique_ptr<ParsedFile> parsed;
  gp::FileDescriptorProto descriptor;
  std::unordered_map<const gp::DescriptorProto*, Node*> scope_of;
  Node* package = nullptr;

  gp::FileDescriptorProto& proto() { return parsed ? parsed->proto : descriptor; }
  const gp::FileDescriptorProto& proto() const { return parsed ? parsed->proto : descriptor; }
};

ProtoCompiler::ProtoCompiler(CompilerHost* host, ParseSettings settings)
    : host_(host), settings_(settings) {
  nodes_.push_back(std::make_unique<Node>());
  root_ = nodes_.back().get();
}

ProtoCompiler::~ProtoCompiler() = default;

bool ProtoCompiler::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

// ---------------------------------------------------------------- the scope tree

ProtoCompiler::Node* ProtoCompiler::Child(const Node* parent, std::string_view name,
                                          size_t hash) const {
  auto it = children_.find(ChildKey{parent, name, hash});
  return it == children_.end() ? nullptr : it->second;
}

ProtoCompiler::Node* ProtoCompiler::Ensure(Node* parent, std::string_view name, int kind) {
  size_t h = HashOf(name);
  if (Node* c = Child(parent, name, h)) return c;
  nodes_.push_back(std::make_unique<Node>());
  Node* n = nodes_.back().get();
  n->name.assign(name.data(), name.size());
  n->parent = parent;
  n->kind = kind;
  n->full.reserve(parent->full.size() + 1 + name.size());
  n->full = parent->full;
  n->full.push_back('.');
  n->full.append(name);
  children_.emplace(ChildKey{parent, n->name, h}, n);
  return n;
}

ProtoCompiler::Node* ProtoCompiler::Walk(Node* from, std::string_view dotted) const {
  Node* n = from;
  while (n != nullptr) {
    size_t dot = dotted.find('.');
    std::string_view part = dotted.substr(0, dot);
    n = Child(n, part, HashOf(part));
    if (dot == std::string_view::npos) return n;
    dotted.remove_prefix(dot + 1);
  }
  return nullptr;
}

// protobuf's scoping: the first component of `name` is looked for from `scope` outwards; the
// rest must then be inside what it names.
ProtoCompiler::Node* ProtoCompiler::Lookup(Node* scope, std::string_view name,
                                           bool want_extension) const {
  auto fits = [want_extension](const Node* n) {
    return n != nullptr && (want_extension ? n->kind == kExtension : IsType(n->kind));
  };
  if (name.empty()) return nullptr;
  if (name[0] == '.') {
    Node* n = Walk(root_, name.substr(1));
    return fits(n) ? n : nullptr;
  }
  size_t dot = name.find('.');
  std::string_view first = name.substr(0, dot);
  std::string_view rest = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  size_t h = HashOf(first);
  for (Node* s = scope; s != nullptr; s = s->parent) {
    Node* c = Child(s, first, h);
    if (c == nullptr) continue;
    if (!rest.empty()) {
      if (!IsAggregate(c->kind)) continue;
      Node* n = Walk(c, rest);
      return fits(n) ? n : nullptr;
    }
    if (fits(c)) return c;
  }
  return nullptr;
}

void ProtoCompiler::AddKnownType(std::string_view full_name, bool is_enum) {
  if (!full_name.empty() && full_name[0] == '.') full_name.remove_prefix(1);
  if (full_name.empty() || full_name.size() > kMaxNameLength) return;
  Node* n = root_;
  for (;;) {
    size_t dot = full_name.find('.');
    std::string_view part = full_name.substr(0, dot);
    if (part.empty()) return;
    n = Ensure(n, part, kPackage);
    if (dot == std::string_view::npos) break;
    full_name.remove_prefix(dot + 1);
  }
  n->kind = is_enum ? kEnum : kMessage;
}

// ---------------------------------------------------------------- files and imports

bool ProtoCompiler::CompileText(std::string_view text, const std::string& name) {
  auto f = std::make_unique<File>();
  f->name = name;
  f->fresh = true;
  f->parsed = std::make_unique<ParsedFile>();
  std::string err;
  if (!ParseProtoText(text, name, settings_, f->parsed.get(), &err)) return Fail(err);
  return CompileParsed(std::move(f), 0);
}

bool ProtoCompiler::CompileImport(const std::string& name) { return Require(name, false, 0); }

bool ProtoCompiler::Require(const std::string& name, bool lenient, int depth) {
  if (files_.count(name) || missing_.count(name)) return true;
  if (in_progress_.count(name)) return Fail("loop loaded: " + name);
  if (depth > kMaxImportDepth)
    return Fail("imports nested too deeply (more than " + std::to_string(kMaxImportDepth) +
                " files) at " + name);
  ImportSource src = host_->FindImport(name);
  switch (src.kind) {
    case ImportSource::kText: {
      auto f = std::make_unique<File>();
      f->name = name;
      f->fresh = true;
      f->parsed = std::make_unique<ParsedFile>();
      std::string err;
      if (!ParseProtoText(src.text, name, settings_, f->parsed.get(), &err)) return Fail(err);
      std::string().swap(src.text);
      return CompileParsed(std::move(f), depth);
    }
    case ImportSource::kDescriptor:
      return AddDescriptor(name, std::move(src.descriptor), depth);
    case ImportSource::kMissing:
      missing_.insert(name);
      return true;
    case ImportSource::kFailed:
      return Fail(src.error);
    case ImportSource::kNotFound:
      if (lenient) {
        missing_.insert(name);
        return true;
      }
      return Fail("module load error: " + name + src.error);
  }
  return Fail("module load error: " + name);
}

bool ProtoCompiler::CompileParsed(std::unique_ptr<File> f, int depth) {
  in_progress_.insert(f->name);
  const gp::FileDescriptorProto& p = f->proto();
  for (int i = 0; i < p.dependency_size(); ++i)
    if (!Require(p.dependency(i), false, depth + 1)) return false;
  if (!Register(f.get(), true) || !Resolve(f.get())) return false;
  NoteExtensions(f.get());
  InterpretOptions(f.get());
  in_progress_.erase(f->name);
  fresh_.push_back(f->name);
  std::string name = f->name;
  files_[name] = std::move(f);
  return true;
}

// An already compiled file: its names are resolved; its imports are followed where they can be
// found (for its extensions and for include_imports) and left out where not.
bool ProtoCompiler::AddDescriptor(const std::string& name, gp::FileDescriptorProto proto,
                                  int depth) {
  auto f = std::make_unique<File>();
  f->name = name;
  f->descriptor = std::move(proto);
  f->descriptor.set_name(name);
  in_progress_.insert(name);
  for (int i = 0; i < f->descriptor.dependency_size(); ++i)
    if (!Require(f->descriptor.dependency(i), true, depth + 1)) return false;
  if (!Register(f.get(), false)) return false;
  NoteExtensions(f.get());
  in_progress_.erase(name);
  files_[name] = std::move(f);
  return true;
}

bool ProtoCompiler::ResolveDescriptor(gp::FileDescriptorProto* file) {
  auto f = std::make_unique<File>();
  f->name = file->name();
  f->parsed = std::make_unique<ParsedFile>();
  f->parsed->proto.Swap(file);
  bool ok = true;
  for (int i = 0; ok && i < f->parsed->proto.dependency_size(); ++i)
    ok = Require(f->parsed->proto.dependency(i), true, 1);
  ok = ok && Register(f.get(), false) && Resolve(f.get());
  f->parsed->proto.Swap(file);
  return ok;
}

// ---------------------------------------------------------------- registering names

ProtoCompiler::Node* ProtoCompiler::PackageNode(const std::string& package) {
  Node* n = root_;
  std::string_view rest = package;
  while (!rest.empty()) {
    size_t dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    if (!part.empty()) n = Ensure(n, part, kPackage);
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return n;
}

bool ProtoCompiler::Register(File* f, bool fresh) {
  gp::FileDescriptorProto& p = f->proto();
  f->package = PackageNode(p.package());
  for (const auto& m : p.message_type())
    if (!RegisterMessage(f->package, m, fresh, f)) return false;
  for (const auto& e : p.enum_type())
    if (!RegisterEnum(f->package, e, fresh, f)) return false;
  for (const auto& s : p.service()) Ensure(f->package, s.name(), kService);
  for (const auto& x : p.extension()) Ensure(f->package, x.name(), kExtension);
  return true;
}

// A type `name` about to be defined in `parent`: its full name is bounded, and text may not
// define a type again (a compiled file may: it is the same file once more).
bool ProtoCompiler::CheckNewType(Node* parent, const std::string& name, bool fresh, File* f) {
  if (parent->full.size() + 1 + name.size() > kMaxNameLength)
    return Fail(f->name + ": name too long (more than " + std::to_string(kMaxNameLength) +
                " characters): " + name);
  Node* existing = Child(parent, name, HashOf(name));
  if (existing != nullptr && IsType(existing->kind) && fresh)
    return Fail(f->name + ": type " + existing->full + " already defined");
  return true;
}

bool ProtoCompiler::RegisterMessage(Node* parent, const gp::DescriptorProto& m, bool fresh,
                                    File* f) {
  if (!CheckNewType(parent, m.name(), fresh, f)) return false;
  Node* n = Ensure(parent, m.name(), kMessage);
  n->kind = kMessage;
  new_types_.emplace_back(n->full, false);
  f->scope_of[&m] = n;
  for (const auto& nested : m.nested_type())
    if (!RegisterMessage(n, nested, fresh, f)) return false;
  for (const auto& e : m.enum_type())
    if (!RegisterEnum(n, e, fresh, f)) return false;
  for (const auto& x : m.extension()) Ensure(n, x.name(), kExtension);
  return true;
}

bool ProtoCompiler::RegisterEnum(Node* parent, const gp::EnumDescriptorProto& e, bool fresh,
                                 File* f) {
  if (!CheckNewType(parent, e.name(), fresh, f)) return false;
  Node* n = Ensure(parent, e.name(), kEnum);
  n->kind = kEnum;
  n->enum_proto = &e;
  new_types_.emplace_back(n->full, true);
  return true;
}

// ---------------------------------------------------------------- resolving names

std::string ProtoCompiler::Where(const File* f, const void* key) const {
  if (f->parsed) {
    auto it = f->parsed->where.find(key);
    if (it != f->parsed->where.end())
      return f->name + ":" + std::to_string(it->second.line) + ":" +
             std::to_string(it->second.col) + ": ";
  }
  return f->name + ": ";
}

bool ProtoCompiler::ResolveName(File* f, const std::string* name_field, Node* scope,
                                std::string* full, bool* is_enum) {
  const std::string& name = *name_field;
  if (Node* n = Lookup(scope, name, false)) {
    *full = n->full;
    *is_enum = n->kind == kEnum;
    return true;
  }
  std::string bare = !name.empty() && name[0] == '.' ? name.substr(1) : name;
  UnknownTypeAnswer a = host_->UnknownType(bare);
  if (a.failed) return Fail(a.error);
  if (!a.allow) return Fail(Where(f, name_field) + "unknown type '" + name + "'");
  *full = a.full_name.empty() ? "." + bare : a.full_name;
  *is_enum = a.is_enum;
  return true;
}

bool ProtoCompiler::ResolveField(File* f, FDP* field, Node* scope) {
  std::string full;
  bool is_enum = false;
  if (field->has_extendee()) {
    if (!ResolveName(f, &field->extendee(), scope, &full, &is_enum)) return false;
    if (is_enum) return Fail(Where(f, &field->extendee()) + "message type expected in extension");
    field->set_extendee(full);
  }
  if (field->has_type_name()) {
    if (!ResolveName(f, &field->type_name(), scope, &full, &is_enum)) return false;
    field->set_type_name(full);
    if (!field->has_type() || field->type() != FDP::TYPE_GROUP)
      field->set_type(is_enum ? FDP::TYPE_ENUM : FDP::TYPE_MESSAGE);
    if (field->type() != FDP::TYPE_ENUM) field->clear_default_value();
  }
  return true;
}

bool ProtoCompiler::ResolveMessage(File* f, gp::DescriptorProto* m, Node* scope) {
  for (auto& field : *m->mutable_field())
    if (!ResolveField(f, &field, scope)) return false;
  for (auto& x : *m->mutable_extension())
    if (!ResolveField(f, &x, scope)) return false;
  for (auto& nested : *m->mutable_nested_type()) {
    auto it = f->scope_of.find(&nested);
    if (it == f->scope_of.end()) return Fail(f->name + ": internal error (scope)");
    if (!ResolveMessage(f, &nested, it->second)) return false;
  }
  return true;
}

bool ProtoCompiler::Resolve(File* f) {
  gp::FileDescriptorProto& p = f->proto();
  for (auto& m : *p.mutable_message_type()) {
    auto it = f->scope_of.find(&m);
    if (it == f->scope_of.end()) return Fail(f->name + ": internal error (scope)");
    if (!ResolveMessage(f, &m, it->second)) return false;
  }
  for (auto& x : *p.mutable_extension())
    if (!ResolveField(f, &x, f->package)) return false;
  for (auto& s : *p.mutable_service()) {
    for (auto& rpc : *s.mutable_method()) {
      std::string full;
      bool is_enum = false;
      if (!ResolveName(f, &rpc.input_type(), f->package, &full, &is_enum)) return false;
      if (is_enum) return Fail(Where(f, &rpc.input_type()) + "message type expected in parameter");
      rpc.set_input_type(full);
      if (!ResolveName(f, &rpc.output_type(), f->package, &full, &is_enum)) return false;
      if (is_enum) return Fail(Where(f, &rpc.output_type()) + "message type expected in return");
      rpc.set_output_type(full);
    }
  }
  return true;
}

// ---------------------------------------------------------------- options

void ProtoCompiler::NoteExtension(const FDP& x, Node* scope) {
  Node* n = Child(scope, x.name(), HashOf(x.name()));
  if (n == nullptr || n->kind != kExtension) return;
  n->has_ext = true;
  n->extendee = x.extendee();
  n->ext.number = x.number();
  n->ext.type = x.type();
  n->ext_type_name = x.type_name();
  n->ext.enum_values.clear();
  if (x.type() == FDP::TYPE_ENUM && x.type_name().size() > 1) {
    Node* e = Walk(root_, std::string_view(x.type_name()).substr(1));
    if (e != nullptr && e->enum_proto != nullptr)
      for (const auto& v : e->enum_proto->value()) n->ext.enum_values.emplace_back(v.name(), v.number());
  }
}

void ProtoCompiler::NoteExtensions(File* f) {
  gp::FileDescriptorProto& p = f->proto();
  for (const auto& x : p.extension()) NoteExtension(x, f->package);
  std::function<void(const gp::DescriptorProto&)> walk = [&](const gp::DescriptorProto& m) {
    auto it = f->scope_of.find(&m);
    if (it == f->scope_of.end()) return;
    for (const auto& x : m.extension()) NoteExtension(x, it->second);
    for (const auto& n : m.nested_type()) walk(n);
  };
  for (const auto& m : p.message_type()) walk(m);
}

// Writes a custom option's value as the options message's extension field (an unknown field
// to libprotobuf, as libprotoc leaves it); false when the value does not fit the type.
bool ProtoCompiler::EncodeOption(const CustomOption& c, const ExtensionInfo& info) {
  const gp::UninterpretedOption& o = c.option;
  gp::UnknownFieldSet* u = c.options->GetReflection()->MutableUnknownFields(c.options);
  const int num = info.number;
  const bool pos = o.has_positive_int_value(), neg = o.has_negative_int_value();
  const uint64_t pv = o.positive_int_value();
  const int64_t nv = o.negative_int_value();
  auto as_double = [&](double* out) {
    if (o.has_double_value()) *out = o.double_value();
    else if (pos) *out = double(pv);
    else if (neg) *out = double(nv);
    else if (o.identifier_value() == "inf") *out = std::numeric_limits<double>::infinity();
    else if (o.identifier_value() == "nan") *out = std::numeric_limits<double>::quiet_NaN();
    else return false;
    return true;
  };
  auto as_int = [&](int64_t lo, uint64_t hi, uint64_t* out) {
    if (pos && pv <= hi) *out = pv;
    else if (neg && nv >= lo) *out = uint64_t(nv);
    else return false;
    return true;
  };
  uint64_t v = 0;
  double d = 0;
  switch (info.type) {
    case FDP::TYPE_INT32:
    case FDP::TYPE_SINT32:
    case FDP::TYPE_SFIXED32:
      if (!as_int(INT32_MIN, uint64_t(INT32_MAX), &v)) return false;
      if (info.type == FDP::TYPE_INT32)
        u->AddVarint(num, v);
      else if (info.type == FDP::TYPE_SINT32)
        u->AddVarint(num, WFL::ZigZagEncode32(int32_t(int64_t(v))));
      else
        u->AddFixed32(num, uint32_t(v));
      return true;
    case FDP::TYPE_INT64:
    case FDP::TYPE_SINT64:
    case FDP::TYPE_SFIXED64:
      if (!as_int(INT64_MIN, uint64_t(INT64_MAX), &v)) return false;
      if (info.type == FDP::TYPE_INT64)
        u->AddVarint(num, v);
      else if (info.type == FDP::TYPE_SINT64)
        u->AddVarint(num, WFL::ZigZagEncode64(int64_t(v)));
      else
        u->AddFixed64(num, v);
      return true;
    case FDP::TYPE_UINT32:
    case FDP::TYPE_FIXED32:
      if (!pos || pv > UINT32_MAX) return false;
      if (info.type == FDP::TYPE_UINT32)
        u->AddVarint(num, pv);
      else
        u->AddFixed32(num, uint32_t(pv));
      return true;
    case FDP::TYPE_UINT64:
    case FDP::TYPE_FIXED64:
      if (!pos) return false;
      if (info.type == FDP::TYPE_UINT64)
        u->AddVarint(num, pv);
      else
        u->AddFixed64(num, pv);
      return true;
    case FDP::TYPE_FLOAT:
      if (!as_double(&d)) return false;
      u->AddFixed32(num, WFL::EncodeFloat(float(d)));
      return true;
    case FDP::TYPE_DOUBLE:
      if (!as_double(&d)) return false;
      u->AddFixed64(num, WFL::EncodeDouble(d));
      return true;
    case FDP::TYPE_BOOL:
      if (o.identifier_value() != "true" && o.identifier_value() != "false") return false;
      u->AddVarint(num, o.identifier_value() == "true" ? 1 : 0);
      return true;
    case FDP::TYPE_STRING:
    case FDP::TYPE_BYTES:
      if (!o.has_string_value()) return false;
      u->AddLengthDelimited(num, o.string_value());
      return true;
    case FDP::TYPE_ENUM:
      if (!o.has_identifier_value()) return false;
      for (const auto& ev : info.enum_values) {
        if (ev.first == o.identifier_value()) {
          u->AddVarint(num, uint64_t(int64_t(ev.second)));
          return true;
        }
      }
      return false;
    default:
      return false;  // message values stay as written
  }
}

void ProtoCompiler::InterpretOptions(File* f) {
  for (const CustomOption& c : f->parsed->custom_options) {
    bool done = false;
    if (c.option.name_size() == 1) {
      const std::string& name = c.option.name(0).name_part();
      Node* scope = f->package;
      if (c.scope != nullptr) {
        auto it = f->scope_of.find(c.scope);
        if (it != f->scope_of.end()) scope = it->second;
      }
      const std::string options_type = "." + c.options->GetDescriptor()->full_name();
      Node* x = Lookup(scope, name, true);
      ExtensionInfo host_info;
      if (x != nullptr && x->has_ext && x->extendee == options_type) {
        done = EncodeOption(c, x->ext);
      } else {
        size_t dot = name.rfind('.');
        std::string_view last = dot == std::string::npos ? std::string_view(name)
                                                         : std::string_view(name).substr(dot + 1);
        if (host_->FindOptionExtension(options_type, last, &host_info))
          done = EncodeOption(c, host_info);
      }
    }
    // An option that names no known extension, or a part of one: kept as written.
    if (!done) AddUninterpreted(c.options, c.option);
  }
}

// ---------------------------------------------------------------- results

std::string ProtoCompiler::FileBytes(const std::string& name) const {
  auto it = files_.find(name);
  return it == files_.end() ? std::string() : SerializeQuietly(it->second->proto());
}

std::string ProtoCompiler::SetBytes(const std::string& main, bool with_imports) const {
  std::vector<const File*> order;
  std::set<std::string> seen;
  std::function<void(const std::string&)> visit = [&](const std::string& name) {
    if (!seen.insert(name).second) return;
    auto it = files_.find(name);
    if (it == files_.end()) return;
    for (const std::string& dep : it->second->proto().dependency()) visit(dep);
    order.push_back(it->second.get());
  };
  if (with_imports) {
    visit(main);
  } else {
    auto it = files_.find(main);
    if (it != files_.end()) order.push_back(it->second.get());
  }
  std::string out;
  for (const File* f : order) {
    if (f->name != main && f->name == "<input>") continue;
    std::string bytes = SerializeQuietly(f->proto());
    out.push_back(char(0x0A));  // FileDescriptorSet.file
    uint64_t n = bytes.size();
    while (n >= 0x80) {
      out.push_back(char(n | 0x80));
      n >>= 7;
    }
    out.push_back(char(n));
    out += bytes;
  }
  return out;
}

}  // namespace luapb::proto
