// ResQueueItem for scripts: one queued notification of a download worker (eventType and args), as
// the update flow relays it; ResQueueItem.New(type, {args...}) makes one.
#include "content/ResQueueItem.h"
#include "lua/binder/binder.h"
#include "content/lua/ContentBindings.h"

namespace shell_lua {

void OpenResQueueItem(lua::Binder& binder) {
  using content::ResQueueItem;
  binder.Class<ResQueueItem>("ResQueueItem")
      .Static<[](int32_t type, std::optional<eng::ValueArray> args) {
        return ResQueueItem(type, args ? std::move(*args) : eng::ValueArray{});
      }>("New")
      .Property<&ResQueueItem::eventType>("eventType")
      .Property<&ResQueueItem::args>("args");
}

}  // namespace shell_lua
