// YP_SMS_Verify for scripts: YP_SMS_Verify.YP_SMS_Send(url, postData, function(result, content) end),
// the same request as HttpPost.SMS_Send (blocks; a script error when the body cannot be sent).
#include "web/YP_SMS_Verify.h"

#include <functional>
#include <optional>
#include <string>

#include "lua/binder/binder.h"
#include "web/lua/WebBindings.h"

namespace shell_lua {

void OpenYP_SMS_Verify(lua::Binder& binder) {
  binder.Module("YP_SMS_Verify")
      .Function<[](const std::string& url, const std::string& postData,
                   std::optional<std::function<void(std::string, std::string)>> cb) {
        web::YP_SMS_Verify::HttpPostCall call;
        if (cb) call = [fn = std::move(*cb)](const std::string& r, const std::string& c) { fn(r, c); };
        web::YP_SMS_Verify::YP_SMS_Send(url, postData, call);
      }>("YP_SMS_Send");
}

}  // namespace shell_lua
