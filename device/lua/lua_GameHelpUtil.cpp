// GameHelpUtil for scripts: file listing, bundle names, URL checks, digests, random numbers, object
// helpers and the forwarding calls into the script file index and the module loader.
#include "device/GameHelpUtil.h"
#include "lua/binder/binder.h"
#include "device/lua/DeviceBindings.h"

namespace shell_lua {

void OpenGameHelpUtil(lua::Binder& binder) {
  using device::GameHelpUtil;
  binder.Module("GameHelpUtil")
      .Function<&GameHelpUtil::GetAllExtFile>("GetAllExtFile")
      .Function<&GameHelpUtil::BundleBytes2String>("BundleBytes2String")
      .Function<[](std::optional<std::string> path) {
        return path ? GameHelpUtil::Path2BundleName(*path) : std::nullopt;
      }>("Path2BundleName")
      .Function<&GameHelpUtil::IsWebUrl>("IsWebUrl")
      .Function<&GameHelpUtil::ConvertWWWUrl>("ConvertWWWUrl")
      .Function<&GameHelpUtil::GetMD5HashFromFile>("GetMD5HashFromFile")
      .Function<&GameHelpUtil::GetMD5HashFromString>("GetMD5HashFromString")
      .Function<&GameHelpUtil::GetRandom>("GetRandom")
      .Function<&GameHelpUtil::GetRandom2>("GetRandom2")
      .Function<[](std::optional<std::string> name) -> std::optional<std::string> {
        if (!name) return std::nullopt;  // none comes back as it is
        return GameHelpUtil::RemoveCloneStr(*name);
      }>("RemoveCloneStr")
      .Function<&GameHelpUtil::ConvertHex>("ConvertHex")
      .Function<[](std::shared_ptr<eng::GameObject> child, std::shared_ptr<eng::GameObject> parent, std::optional<bool> init) {
        GameHelpUtil::SetParent(child, parent, init.value_or(false));
      }>("SetParent")
      .Function<&GameHelpUtil::LoadPBFile>("LoadPBFile")
      .Function<&GameHelpUtil::LoadSomeModule>("LoadSomeModule")
      .Function<&GameHelpUtil::BackToLobby>("BackToLobby");
}

}  // namespace shell_lua
