// NetHttpPost for scripts: NetHttpPost.HttpSend(url, function(result, content) ... end). Blocks the
// main thread until the answer is read; the callback runs before the call returns.
#include "web/NetHttpPost.h"

#include <functional>
#include <optional>
#include <string>

#include "lua/binder/binder.h"
#include "web/lua/WebBindings.h"

namespace shell_lua {

void OpenNetHttpPost(lua::Binder& binder) {
  binder.Module("NetHttpPost")
      .Function<[](const std::string& url, std::optional<std::function<void(std::string, std::string)>> cb) {
        web::NetHttpPost::HttpPostCall call;
        if (cb) call = [fn = std::move(*cb)](const std::string& r, const std::string& c) { fn(r, c); };
        web::NetHttpPost::HttpSend(url, call);
      }>("HttpSend");
}

}  // namespace shell_lua
