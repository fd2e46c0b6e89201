// The built-in protoc against libprotoc: for well-formed files both give the same
// FileDescriptorSet bytes (libprotoc: its parser, a DescriptorPool, FileDescriptor::CopyTo, as
// `protoc -o` writes them).
#include <google/protobuf/compiler/importer.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/stubs/logging.h>

#include <functional>
#include <vector>

#include "lua_fixture.h"

namespace pbtest {
namespace {

namespace gp = google::protobuf;

class Errors : public gp::compiler::MultiFileErrorCollector {
 public:
  void AddError(const std::string& file, int line, int col, const std::string& message) override {
    text += file + ":" + std::to_string(line + 1) + ":" + std::to_string(col + 1) + ": " +
            message + "\n";
  }
  std::string text;
};

void Silent(gp::LogLevel, const char*, int, const std::string&) {}

// libprotoc's FileDescriptorSet of `file` (with its imports first when `with_imports`).
std::string Libprotoc(const std::string& file, bool with_imports, std::string* error) {
  gp::compiler::DiskSourceTree tree;
  tree.MapPath("", PB_PROTOC_CORPUS);
  tree.MapPath("", "/usr/include");
  Errors errors;
  gp::compiler::Importer importer(&tree, &errors);
  gp::LogHandler* old = gp::SetLogHandler(&Silent);
  const gp::FileDescriptor* fd = importer.Import(file);
  gp::SetLogHandler(old);
  if (fd == nullptr) {
    *error = errors.text;
    return "";
  }
  std::vector<const gp::FileDescriptor*> order;
  std::function<void(const gp::FileDescriptor*)> visit = [&](const gp::FileDescriptor* f) {
    for (const auto* seen : order)
      if (seen == f) return;
    for (int i = 0; i < f->dependency_count(); ++i) visit(f->dependency(i));
    order.push_back(f);
  };
  if (with_imports)
    visit(fd);
  else
    order.push_back(fd);
  gp::FileDescriptorSet set;
  for (const auto* f : order) f->CopyTo(set.add_file());
  return set.SerializeAsString();
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < s.size()) {
    size_t nl = s.find('\n', start);
    if (nl == std::string::npos) nl = s.size();
    out.push_back(s.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// The two texts around their first differing line.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::vector<std::string> a = Lines(want), b = Lines(got);
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  size_t from = i > 12 ? i - 12 : 0;
  std::string out = "--- libprotoc:\n";
  for (size_t k = from; k < a.size() && k < i + 6; ++k) out += (k == i ? "> " : "  ") + a[k] + "\n";
  out += "--- ours:\n";
  for (size_t k = from; k < b.size() && k < i + 6; ++k) out += (k == i ? "> " : "  ") + b[k] + "\n";
  if (a.size() == b.size() && i == a.size()) out += "(same text: the difference is in the order of unknown fields or in bytes)\n";
  return out;
}

class ModulesPbProtocOracle : public LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    SetGlobalString("CORPUS", PB_PROTOC_CORPUS);
    ASSERT_EQ(Run(R"lua(
      protoc = require "protoc"
      function ours(file, with_imports)
        local p = protoc.new()
        p:addpath(CORPUS)
        p:addpath "/usr/include"
        p.include_imports = with_imports
        return p:compilefile(file)
      end
    )lua"), "");
  }

  // Compares the two byte for byte; on a difference shows both as descriptor text.
  void Compare(const std::string& file, bool with_imports) {
    std::string error;
    std::string want = Libprotoc(file, with_imports, &error);
    ASSERT_EQ(error, "") << file << " must be well-formed";
    SetGlobalString("FILE", file);
    lua_pushboolean(L, with_imports);
    lua_setglobal(L, "WITH_IMPORTS");
    ASSERT_EQ(Run("GOT = ours(FILE, WITH_IMPORTS)"), "") << file;
    std::string got = GetGlobalString("GOT");
    if (got == want) return;
    gp::FileDescriptorSet a, b;
    a.ParseFromString(want);
    b.ParseFromString(got);
    ADD_FAILURE() << file << ": the bytes differ\n" << FirstDifference(a.DebugString(), b.DebugString());
  }
};

TEST_F(ModulesPbProtocOracle, CorpusCompilesToLibprotocsBytes) {
  for (const char* file : {"everything2.proto", "everything3.proto", "options_def.proto",
                           "options_use.proto", "keywords.proto", "optional3.proto"})
    Compare(file, false);
  Compare("options_use.proto", true);
  Compare("everything3.proto", true);
}

TEST_F(ModulesPbProtocOracle, WellKnownFilesCompileToLibprotocsBytes) {
  for (const char* file :
       {"google/protobuf/descriptor.proto", "google/protobuf/any.proto",
        "google/protobuf/api.proto", "google/protobuf/duration.proto",
        "google/protobuf/empty.proto", "google/protobuf/field_mask.proto",
        "google/protobuf/source_context.proto", "google/protobuf/struct.proto",
        "google/protobuf/timestamp.proto", "google/protobuf/type.proto",
        "google/protobuf/wrappers.proto"})
    Compare(file, false);
}

}  // namespace
}  // namespace pbtest
