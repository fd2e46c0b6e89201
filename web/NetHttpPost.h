// NetHttpPost: a blocking GET that returns the response text, for the scripts.
#pragma once

#include <functional>
#include <string>

namespace web {

class NetHttpPost {
 public:
  // (result "success" or "error", content: the body, or the error's message + full description)
  using HttpPostCall = std::function<void(const std::string& result, const std::string& content)>;

  // GET `url` with the content type "text/html;charset=UTF-8", waiting on the calling thread;
  // the callback (if any) runs on this thread before the call returns.
  static void HttpSend(const std::string& url, const HttpPostCall& callback);
};

}  // namespace web
