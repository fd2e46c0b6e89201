// FileItem for scripts: one downloadable file (a line of "files.txt", or a book file whose
// fileName is its "uri"), as the downloaders' items list them.
#include "content/FileItem.h"
#include "content/lua/ContentBindings.h"
#include "lua/binder/binder.h"

namespace shell_lua {

void OpenFileItem(lua::Binder& binder) {
  using content::FileItem;
  binder.Class<FileItem>("FileItem")
      .Constructor<>()
      .Property<&FileItem::isLua>("isLua")
      .Property<&FileItem::fileName>("fileName")
      .Property<&FileItem::fileSize>("fileSize")
      .Property<&FileItem::md5>("md5")
      .Property<&FileItem::sortid>("sortid");
}

}  // namespace shell_lua
