// The .proto text parser behind the "protoc" Lua module: text -> FileDescriptorProto with the
// type names still as written (resolved later by ProtoCompiler). It reads the lenient dialect
// that Lua content is written in: a statement's closing ';' may be left out, a bool's default
// that is no bool is dropped, proto3 files may declare extension ranges and enums that do not
// start at 0, and the checks a schema compiler makes beyond what decoding needs are left out.
// For well-formed input the result is what libprotoc's parser gives.
//
// Bounded: declarations nest at most kMaxNesting levels and a (qualified) name has at most
// kMaxNameLength characters, so that hostile text can neither exhaust the stack nor make the
// output (which repeats full names) grow faster than the input.
#pragma once

#include <google/protobuf/descriptor.pb.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace luapb::proto {

inline constexpr int kMaxNesting = 64;
inline constexpr size_t kMaxNameLength = 1024;

struct Pos {
  int line = 1;
  int col = 1;
};

// An option whose name starts with an extension, "(my.opt) = 5": interpreted once the names
// of the file are resolved.
struct CustomOption {
  google::protobuf::Message* options = nullptr;             // the element's options message
  const google::protobuf::DescriptorProto* scope = nullptr;  // innermost message, or none
  google::protobuf::UninterpretedOption option;              // name and value as written
  Pos pos;
};

struct ParsedFile {
  google::protobuf::FileDescriptorProto proto;
  bool proto3 = false;
  // Where the fields, extensions and methods are, for errors found while resolving.
  std::unordered_map<const void*, Pos> where;
  std::vector<CustomOption> custom_options;
  std::vector<Pos> import_pos;  // one per dependency
};

struct ParseSettings {
  bool proto3_optional = true;  // proto3 `optional` allowed (false: an error, as old compilers)
};

// Parses `text` as the file `name`. On failure returns false and sets *error to
// "name:line:col: message".
bool ParseProtoText(std::string_view text, const std::string& name, const ParseSettings& settings,
                    ParsedFile* out, std::string* error);

// "FooBarEntry" for a map field "foo_bar", as libprotoc names map entry types.
std::string MapEntryName(std::string_view field_name);

// Canonical text of a default value, as libprotoc writes it into descriptors: integers in
// decimal, floats in the shortest form that reads back exactly ("inf", "-inf", "nan"), bytes
// C-escaped. Used by the parser and by the compiler once a named type turns out an enum.
std::string FormatDouble(double v);
std::string FormatFloat(float v);
std::string CEscape(std::string_view s);

}  // namespace luapb::proto
