// HttpPost for scripts: HttpSend(url, cb) and SMS_Send(url, postData, cb) block and call
// cb(result, content) before returning; PostString(url, s) and PostBytes(url, bytes) return at
// once. SMS_Send raises a script error when the body cannot be sent.
#include "web/HttpPost.h"

#include <functional>
#include <optional>
#include <string>

#include "lua/binder/binder.h"
#include "web/lua/WebBindings.h"

namespace shell_lua {

namespace {
using LuaCall = std::optional<std::function<void(std::string, std::string)>>;
web::HttpPost::HttpPostCall Wrap(LuaCall cb) {
  if (!cb) return {};
  return [fn = std::move(*cb)](const std::string& r, const std::string& c) { fn(r, c); };
}
}  // namespace

void OpenHttpPost(lua::Binder& binder) {
  using web::HttpPost;
  binder.Module("HttpPost")
      .Function<[](const std::string& url, LuaCall cb) { HttpPost::HttpSend(url, Wrap(std::move(cb))); }>("HttpSend")
      .Function<[](const std::string& url, const std::string& s) { HttpPost::PostString(url, s); }>("PostString")
      .Function<[](const std::string& url, eng::Bytes bytes) { HttpPost::PostBytes(url, std::move(bytes)); }>(
          "PostBytes")
      .Function<[](const std::string& url, const std::string& postData, LuaCall cb) {
        HttpPost::SMS_Send(url, postData, Wrap(std::move(cb)));
      }>("SMS_Send");
}

}  // namespace shell_lua
