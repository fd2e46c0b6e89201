// Multiple for scripts: GetTextByKey(key), InitValueDic(), Inited, valueDic (a copy of the table).
#include "lua/binder/binder.h"
#include "ui/Multiple.h"
#include "ui/lua/UIBindings.h"

namespace shell_lua {

void OpenMultiple(lua::Binder& binder) {
  using ui::Multiple;
  binder.Module("Multiple")
      .Function<[](std::optional<std::string> key) { return key ? Multiple::GetTextByKey(*key) : std::string(); }>("GetTextByKey")
      .Function<&Multiple::InitValueDic>("InitValueDic")
      .Property<[] { return Multiple::Inited; }>("Inited")
      .Property<[] {
        std::map<std::string, std::string> copy(Multiple::valueDic.begin(), Multiple::valueDic.end());
        return copy;
      }>("valueDic");
}

}  // namespace shell_lua
