#include "web/NetHttpPost.h"

#include "web/BlockingHttp.h"

namespace web {

void NetHttpPost::HttpSend(const std::string& url, const HttpPostCall& callback) {
  blocking::Request r;
  r.method = "GET";
  r.url = url;
  r.contentType = "text/html;charset=UTF-8";
  const blocking::Outcome o = blocking::Perform(r);
  if (!callback) return;
  if (o.ok)
    callback("success", o.body);
  else
    callback("error", blocking::ErrorText(o));
}

}  // namespace web
