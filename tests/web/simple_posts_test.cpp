#include <rapidjson/document.h>

#include "tests/engine_web/web_test_support.h"
#include "tests/support/log_capture.h"
#include "web/BlockingHttp.h"
#include "web/HttpPost.h"
#include "web/NetHttpPost.h"
#include "web/YP_SMS_Verify.h"

namespace {

using web::HttpPost;
using web::NetHttpPost;
using web::YP_SMS_Verify;

struct Got {
  int calls = 0;
  std::string result, content;
  auto Callback() {
    return [this](const std::string& r, const std::string& c) {
      ++calls;
      result = r;
      content = c;
    };
  }
};

rapidjson::Document Parse(const std::string& s) {
  rapidjson::Document d;
  d.Parse(s.c_str());
  return d;
}

class SimplePosts : public webtest::DevServerTest {};

TEST_F(SimplePosts, GetsReturnTheBodyWithTheirContentTypes) {
  const std::vector<std::pair<std::function<void(const std::string&, Got&)>, const char*>> cases = {
      {[](const std::string& u, Got& g) { NetHttpPost::HttpSend(u, g.Callback()); }, "text/html;charset=UTF-8"},
      {[](const std::string& u, Got& g) { HttpPost::HttpSend(u, g.Callback()); }, "application/json;charset=utf-8"},
  };
  for (const auto& [send, type] : cases) {
    SCOPED_TRACE(type);
    Got g;
    send(Url("/echo/get"), g);  // blocks; the callback has run when it returns
    ASSERT_EQ(g.calls, 1);
    EXPECT_EQ(g.result, "success");
    auto d = Parse(g.content);
    ASSERT_TRUE(d.IsObject()) << g.content;
    EXPECT_STREQ(d["method"].GetString(), "GET");
    EXPECT_STREQ(d["headers"]["content-type"].GetString(), type);
  }
}

TEST_F(SimplePosts, ErrorStatusesAndNetworkFailuresGiveError) {
  webtest::RefusingPort refusing;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Url("/status/404"), "The remote server returned an error: (404) Not Found."},
      {Url("/status/503"), "The remote server returned an error: (503) Server Unavailable."},
      {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/x", "Unable to connect to the remote server"},
      {"http://" + webtest::UnresolvableHost() + "/x", "The remote name could not be resolved: '" + webtest::UnresolvableHost() + "'"},
  };
  for (const auto& [url, message] : cases) {
    SCOPED_TRACE(url);
    for (int which = 0; which < 2; ++which) {
      Got g;
      if (which == 0) NetHttpPost::HttpSend(url, g.Callback());
      else HttpPost::HttpSend(url, g.Callback());
      ASSERT_EQ(g.calls, 1);
      EXPECT_EQ(g.result, "error");
      // The short message, immediately followed by the full description.
      ASSERT_EQ(g.content.rfind(message, 0), 0u) << g.content;
      EXPECT_EQ(g.content.substr(message.size()).rfind("WebException: " + message, 0), 0u) << g.content;
    }
  }
  NetHttpPost::HttpSend(Url("/status/500"), nullptr);  // no callback: nothing to report
}

TEST_F(SimplePosts, SmsPostsSendTheFormAsIs) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    for (const std::string& data : {std::string("phone=123&code=%E4%BD%A0"), std::string()}) {
      Got g;
      if (which == 0) HttpPost::SMS_Send(Url("/echo/sms"), data, g.Callback());
      else YP_SMS_Verify::YP_SMS_Send(Url("/echo/sms"), data, g.Callback());
      ASSERT_EQ(g.calls, 1);
      EXPECT_EQ(g.result, "success");
      auto d = Parse(g.content);
      EXPECT_STREQ(d["method"].GetString(), "POST");
      EXPECT_EQ(std::string(d["body"].GetString()), data);
      EXPECT_STREQ(d["headers"]["content-type"].GetString(), "application/x-www-form-urlencoded");
      EXPECT_EQ(std::string(d["headers"]["content-length"].GetString()), std::to_string(data.size()));
    }
  }
  Got err;
  HttpPost::SMS_Send(Url("/status/400"), "a=1", err.Callback());
  EXPECT_EQ(err.result, "error");
  EXPECT_EQ(err.content.rfind("The remote server returned an error: (400) Bad Request.", 0), 0u);
}

TEST_F(SimplePosts, SmsPostThatCannotSendItsBodyThrows) {
  webtest::RefusingPort refusing;
  Got g;
  const std::string url = "http://127.0.0.1:" + std::to_string(refusing.port()) + "/sms";
  EXPECT_THROW(HttpPost::SMS_Send(url, "a=1", g.Callback()), web::HttpRequestStreamError);
  EXPECT_THROW(YP_SMS_Verify::YP_SMS_Send(url, "", g.Callback()), web::HttpRequestStreamError);
  EXPECT_EQ(g.calls, 0);
}

TEST_F(SimplePosts, SmsPostThatTimesOutAfterSendingReportsError) {
  const int64_t before = web::blocking::timeoutMs;
  web::blocking::timeoutMs = 300;
  server.SetFault("/slow", {.stall = true});
  Got g;
  HttpPost::SMS_Send(Url("/slow"), "a=1", g.Callback());
  web::blocking::timeoutMs = before;
  ASSERT_EQ(g.calls, 1);
  EXPECT_EQ(g.result, "error");
  EXPECT_EQ(g.content.rfind("The operation has timed out", 0), 0u) << g.content;
}

TEST_F(SimplePosts, FireAndForgetPostsSendUtf8Bytes) {
  const std::string text = "name=\xE5\xBC\xA0\xE4\xB8\x89&city=K\xC3\xB6ln";
  HttpPost::PostString(Url("/echo/ff"), text);
  HttpPost::PostBytes(Url("/echo/ff2"), eng::Bytes{'a', '=', '1'});
  ASSERT_TRUE(HttpPost::WaitForPendingPosts(std::chrono::seconds(5)));
  ASSERT_TRUE(server.WaitForRequests("/echo/ff", 1, std::chrono::seconds(5)));
  std::map<std::string, devserver::RequestRecord> byPath;
  for (const auto& r : server.requests()) byPath[r.path] = r;
  EXPECT_EQ(byPath["/echo/ff"].method, "POST");
  EXPECT_EQ(byPath["/echo/ff"].body, text);
  EXPECT_EQ(byPath["/echo/ff2"].body, "a=1");
  bool typed = false;
  for (const auto& [k, v] : byPath["/echo/ff"].headers)
    typed = typed || (k == "Content-Type" && v == "application/x-www-form-urlencoded");
  EXPECT_TRUE(typed);

  // A failing one is only logged.
  testsupport::LogCapture log;
  webtest::RefusingPort refusing;
  HttpPost::PostBytes("http://127.0.0.1:" + std::to_string(refusing.port()) + "/x", {});
  ASSERT_TRUE(HttpPost::WaitForPendingPosts(std::chrono::seconds(5)));
  EXPECT_TRUE(log.Contains("HttpPost.PostBytes to"));
}

}  // namespace
