// ResDownLoadItem for scripts: one download's state (its files in order, the current index, the
// total and the bytes so far). The downloaders hand out copies.
#include "content/ResDownLoadItem.h"
#include "content/lua/ContentBindings.h"
#include "lua/binder/binder.h"

namespace shell_lua {

void OpenResDownLoadItem(lua::Binder& binder) {
  using content::ResDownLoadItem;
  binder.Class<ResDownLoadItem>("ResDownLoadItem")
      .Property<&ResDownLoadItem::filesItem>("filesItem")
      .Property<&ResDownLoadItem::downLoadIndex>("downLoadIndex")
      .Property<&ResDownLoadItem::downLoadSize>("downLoadSize")
      .Property<&ResDownLoadItem::downLoaingSize>("downLoaingSize")
      .Method<&ResDownLoadItem::GetFileItemByIndex>("GetFileItemByIndex");
}

}  // namespace shell_lua
