// The game connection's classes for scripts: one registration function per bound class, each in the
// lua_<Class>.cpp of this folder. The shell's binding list (shell/lua/ShellBindings.cpp) runs them.
#pragma once

namespace lua {
class Binder;
}

namespace shell_lua {

void OpenNetComponent(lua::Binder& binder);
void OpenNetPacket(lua::Binder& binder);  // NetNotify, NetPacketHeader, NetPacket and the two queues
void OpenNetTcpClient(lua::Binder& binder);
void OpenNetWorkManager(lua::Binder& binder);
void OpenSimpleClient(lua::Binder& binder);

}  // namespace shell_lua
