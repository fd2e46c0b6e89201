// The "protoc" Lua module: compiles .proto text for "pb" with libprotoc's parser.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <string>

#include "script/modules/pb/lua_pb.h"
#include "script/modules/pb/pb_internal.h"

namespace luapb {
namespace {

namespace gp = google::protobuf;

// Loads google/protobuf/descriptor.proto's types into the current pb state, so that scripts can
// decode and build descriptors as tables.
int Reload(lua_State* L) {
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
  luaL_Reg libs[] = {{"reload", Reload}, {nullptr, nullptr}};
  luaL_newlib(L, libs);
  lua_pushcfunction(L, Reload);
  lua_call(L, 0, 0);
  return 1;
}
