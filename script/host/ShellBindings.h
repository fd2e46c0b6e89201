// The shell's classes for scripts: one registration function per bound class (or group), each in
// the lua_<Class>.cpp beside the class it binds, and RegisterShellBindings, which runs them all in
// order. The top layer installs it: LuaManager::SetBindingsRegistrar(&RegisterShellBindings).
#pragma once

#include <string>
#include <vector>

struct lua_State;

namespace lua {
class Binder;
}

namespace shell_lua {

// Engine types beyond lua::OpenEngine: PlayerPrefs, media (TextAsset, Texture2D, Sprite,
// AudioClip), Resources, AssetBundle, WebRequest, Collider and the raised events.
void OpenEngineExtras(lua::Binder& binder);
void OpenLuaManager(lua::Binder& binder);
void OpenLuaFileManager(lua::Binder& binder);
void OpenLuaComponent(lua::Binder& binder);
void OpenGameEvent(lua::Binder& binder);
void OpenAppConfig(lua::Binder& binder);
void OpenGameConfig(lua::Binder& binder);
void OpenGameManager(lua::Binder& binder);
void OpenUtil(lua::Binder& binder);
void OpenGameHelpUtil(lua::Binder& binder);
void OpenNetTcpClient(lua::Binder& binder);
void OpenSimpleClient(lua::Binder& binder);
void OpenNetWorkManager(lua::Binder& binder);
void OpenNetComponent(lua::Binder& binder);
void OpenResouseManager(lua::Binder& binder);
void OpenResObject(lua::Binder& binder);
void OpenLoopScrollResourceManager(lua::Binder& binder);
void OpenResQueueItem(lua::Binder& binder);
void OpenResDownLoadManager(lua::Binder& binder);
void OpenWebRequestManager(lua::Binder& binder);
void OpenAsyncImageDownload(lua::Binder& binder);
void OpenNetHttpPost(lua::Binder& binder);
void OpenHttpPost(lua::Binder& binder);
void OpenYP_SMS_Verify(lua::Binder& binder);

struct BindingModule {
  const char* name;                 // what it registers, for logs
  void (*open)(lua::Binder& binder);
};

// The list, in registration order (bases before the classes that derive from them).
const std::vector<BindingModule>& ShellBindingModules();

}  // namespace shell_lua

// Registers the engine's basic types (lua::OpenEngine) and every module of the list with the
// binder attached to L. A module that throws is logged and the rest still register.
void RegisterShellBindings(lua_State* L);
