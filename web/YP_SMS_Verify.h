// YP_SMS_Verify: the form POST with answer used for SMS verification requests; the same request as
// HttpPost::SMS_Send.
#pragma once

#include <functional>
#include <string>

namespace web {

class YP_SMS_Verify {
 public:
  using HttpPostCall = std::function<void(const std::string& result, const std::string& content)>;

  // See HttpPost::SMS_Send: blocks; throws HttpRequestStreamError when the body cannot be sent.
  static void YP_SMS_Send(const std::string& url, const std::string& postData, const HttpPostCall& callback);
};

}  // namespace web
