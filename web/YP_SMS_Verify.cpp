#include "web/YP_SMS_Verify.h"

#include "web/HttpPost.h"

namespace web {

void YP_SMS_Verify::YP_SMS_Send(const std::string& url, const std::string& postData, const HttpPostCall& callback) {
  detail::FormPostWithAnswer(url, postData, callback);
}

}  // namespace web
