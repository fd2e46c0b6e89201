#include "web/NetHttpPost.h"

#include "web/BlockingHttp.h"

namespace web {

void NetHttpPost::HttpSend(const std::string& url, const HttpPostCall& callback) {
  blocking::GetWithAnswer(url, "text/html;charset=UTF-8", callback);
}

}  // namespace web
