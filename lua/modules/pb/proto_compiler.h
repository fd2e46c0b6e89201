// The compiler behind the "protoc" Lua module: parses .proto text (proto_parser.h), follows its
// imports through a host, resolves type names with protobuf's scoping rules, interprets
// options, and writes FileDescriptorProtos as libprotoc's descriptors have them (for
// well-formed input, byte for byte). Pure C++: the Lua side is the host.
//
// Names are kept in a tree of scopes (packages, messages, enums, services, extensions), so a
// lookup walks outwards from the scope that asks in time linear in the name, whatever the
// depth of the package.
#pragma once

#include <google/protobuf/descriptor.pb.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lua/modules/pb/pb_types.h"
#include "lua/modules/pb/proto_parser.h"

namespace luapb::proto {

// An extension that an option names, as the host may know it from outside the files compiled.
struct ExtensionInfo {
  int32_t number = 0;
  google::protobuf::FieldDescriptorProto::Type type = google::protobuf::FieldDescriptorProto::TYPE_INT32;
  std::vector<std::pair<std::string, int32_t>> enum_values;  // for an enum-typed extension
};

struct ImportSource {
  enum Kind {
    kNotFound,    // `error` lists where it was looked for
    kText,        // .proto text to parse
    kDescriptor,  // an already compiled file (a parsed table, a built-in descriptor)
    kMissing,     // allowed to be absent
    kFailed,      // `error` says why
  };
  Kind kind = kNotFound;
  std::string text;
  google::protobuf::FileDescriptorProto descriptor;
  std::string error;
};

struct UnknownTypeAnswer {
  bool allow = false;
  bool failed = false;     // the host's rule raised: `error`
  std::string full_name;   // with the leading dot
  bool is_enum = false;
  std::string error;
};

class CompilerHost {
 public:
  virtual ~CompilerHost() = default;
  virtual ImportSource FindImport(const std::string& name) = 0;
  // `name` as written, without a leading dot.
  virtual UnknownTypeAnswer UnknownType(const std::string& name) = 0;
  // An extension `name` (its last component) of the options message `options_type`
  // (".google.protobuf.FieldOptions") that none of the compiled files declares.
  virtual bool FindOptionExtension(const std::string& options_type, std::string_view name,
                                   ExtensionInfo* out) = 0;
};

class ProtoCompiler {
 public:
  ProtoCompiler(CompilerHost* host, ParseSettings settings);
  ~ProtoCompiler();

  // A type known from earlier runs of the same parser: it resolves, and may not be defined
  // again by new text.
  void AddKnownType(std::string_view full_name, bool is_enum);

  // Compiles `text` as file `name`, with its imports. False with error().
  bool CompileText(std::string_view text, const std::string& name);
  // Compiles the file an import of `name` finds.
  bool CompileImport(const std::string& name);
  // Resolves the names of an already parsed descriptor (types of the file itself, of the
  // known types and of its imports), as if it had just been parsed.
  bool ResolveDescriptor(google::protobuf::FileDescriptorProto* file);

  // The FileDescriptorSet of `main` (with its imports first when `with_imports`).
  std::string SetBytes(const std::string& main, bool with_imports) const;
  // Serialised FileDescriptorProto of a compiled file.
  std::string FileBytes(const std::string& name) const;
  // Files parsed from text during this run, in the order they were finished.
  const std::vector<std::string>& fresh() const { return fresh_; }
  // Types this run defined or imported: full name and whether it is an enum.
  const std::vector<std::pair<std::string, bool>>& new_types() const { return new_types_; }
  const std::string& error() const { return error_; }

 private:
  struct Node;
  struct File;

  bool Fail(std::string message);
  bool Require(const std::string& name, bool lenient, int depth);
  bool CompileParsed(std::unique_ptr<File> file, int depth);
  bool AddDescriptor(const std::string& name, google::protobuf::FileDescriptorProto proto,
                     int depth);

  Node* Child(const Node* parent, std::string_view name, size_t hash) const;
  Node* Ensure(Node* parent, std::string_view name, int kind);
  Node* Walk(Node* from, std::string_view dotted) const;
  Node* Lookup(Node* scope, std::string_view name, bool want_extension) const;
  std::string FullName(const Node* n) const;

  bool Register(File* f, bool fresh);
  bool RegisterMessage(Node* parent, const google::protobuf::DescriptorProto& m, bool fresh,
                       File* f);
  bool RegisterEnum(Node* parent, const google::protobuf::EnumDescriptorProto& e, bool fresh,
                    File* f);
  Node* PackageNode(const std::string& package);
  bool CheckNewType(Node* parent, const std::string& name, bool fresh, File* f);

  bool Resolve(File* f);
  bool ResolveMessage(File* f, google::protobuf::DescriptorProto* m, Node* scope);
  bool ResolveField(File* f, google::protobuf::FieldDescriptorProto* field, Node* scope);
  bool ResolveName(File* f, const std::string* name_field, Node* scope, std::string* full,
                   bool* is_enum);
  void NoteExtensions(File* f);
  void NoteExtension(const google::protobuf::FieldDescriptorProto& x, Node* scope);
  void InterpretOptions(File* f);
  bool EncodeOption(const CustomOption& c, const ExtensionInfo& info);
  std::string Where(const File* f, const void* key) const;

  CompilerHost* host_;
  ParseSettings settings_;
  std::vector<std::unique_ptr<Node>> nodes_;
  struct ChildKey {
    const Node* parent;
    std::string_view name;
    size_t hash;
    bool operator==(const ChildKey& o) const {
      return parent == o.parent && hash == o.hash && name == o.name;
    }
  };
  struct ChildHash {
    size_t operator()(const ChildKey& k) const {
      return k.hash ^ (std::hash<const void*>()(k.parent) * 0x9E3779B97F4A7C15ull);
    }
  };
  std::unordered_map<ChildKey, Node*, ChildHash> children_;
  Node* root_ = nullptr;

  std::unordered_map<std::string, std::unique_ptr<File>> files_;
  std::set<std::string> missing_;
  std::set<std::string> in_progress_;
  std::vector<std::string> fresh_;
  std::vector<std::pair<std::string, bool>> new_types_;
  std::string error_;
};

}  // namespace luapb::proto
