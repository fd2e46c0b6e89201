#include <rapidjson/document.h>

#include <set>

#include "engine/object.h"
#include "engine/routine.h"
#include "tests/engine_web/web_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using eng::WebRequest;
using eng::WebRequestResult;
using webtest::DevServerTest;

rapidjson::Document Json(const std::shared_ptr<WebRequest>& r) {
  rapidjson::Document d;
  d.Parse(r->downloadHandler()->text().c_str());
  return d;
}

std::string Header(const rapidjson::Document& echo, const char* name) {
  const auto& h = echo["headers"];
  return h.HasMember(name) ? h[name].GetString() : std::string("<absent>");
}

class WebRequestTest : public DevServerTest {};

TEST_F(WebRequestTest, GetBuffersTheBodyAndTheResponseHeaders) {
  content.Write("books/a.json", std::string(R"({"ok":1})"));
  auto r = WebRequest::Get(Url("/books/a.json"));
  auto op = r->SendWebRequest();
  EXPECT_FALSE(op->isDone());  // nothing happens before a frame runs
  ASSERT_TRUE(webtest::Finish(engine, op));
  EXPECT_EQ(r->result(), WebRequestResult::Success);
  EXPECT_FALSE(r->isNetworkError());
  EXPECT_FALSE(r->isHttpError());
  EXPECT_EQ(r->error(), "");
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->downloadHandler()->text(), R"({"ok":1})");
  EXPECT_EQ(r->downloadedBytes(), 8u);
  EXPECT_EQ(r->GetResponseHeader("content-type"), "application/json");
  EXPECT_EQ(r->GetResponseHeader("Content-Length"), "8");
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(op->webRequest, r);
  EXPECT_EQ(WebRequest::activeRequestCount(), 0u);
}

struct MethodCase {
  const char* name;
  std::function<std::shared_ptr<WebRequest>(const std::string& url)> make;
  const char* method;
  const char* body;
  const char* contentType;  // nullptr: absent
};

TEST_F(WebRequestTest, MethodsBodiesAndContentTypes) {
  auto raw = [](const char* method, const char* body) {
    return [=](const std::string& url) {
      auto r = WebRequest::Create(url, method);
      r->SetUploadHandler(std::make_shared<eng::UploadHandlerRaw>(eng::Bytes(body, body + std::strlen(body))));
      r->SetDownloadHandler(std::make_shared<eng::DownloadHandlerBuffer>());
      return r;
    };
  };
  const std::vector<MethodCase> cases = {
      {"get", [](const std::string& u) { return WebRequest::Get(u); }, "GET", "", nullptr},
      {"post raw", [](const std::string& u) { return WebRequest::Post(u, "{\"a\":1}", "application/json"); }, "POST",
       "{\"a\":1}", "application/json"},
      {"post default type", raw("POST", "x=1"), "POST", "x=1", "application/octet-stream"},
      {"put", raw("PUT", "put body"), "PUT", "put body", "application/octet-stream"},
      {"delete with body", raw("DELETE", "gone"), "DELETE", "gone", "application/octet-stream"},
      {"post form", [](const std::string& u) { return WebRequest::PostForm(u, {{"a b", "1&2"}, {"c", "\xC3\xA9"}}); },
       "POST", "a%20b=1%262&c=%C3%A9", "application/x-www-form-urlencoded"},
      {"patch empty", raw("PATCH", ""), "PATCH", "", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = c.make(Url("/echo/m"));
    ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
    ASSERT_EQ(r->result(), WebRequestResult::Success) << r->error();
    auto echo = Json(r);
    ASSERT_TRUE(echo.IsObject());
    EXPECT_STREQ(echo["method"].GetString(), c.method);
    EXPECT_EQ(std::string(echo["body"].GetString(), echo["body"].GetStringLength()), c.body);
    EXPECT_EQ(Header(echo, "content-type"), c.contentType ? c.contentType : "<absent>");
  }
}

TEST_F(WebRequestTest, MultipartSectionsArriveAsFieldsAndFiles) {
  auto r = WebRequest::Post(Url("/echo"), {eng::MultipartFormDataSection("name", "Ada"),
                                           eng::MultipartFormFileSection("pic", eng::Bytes{1, 2, 3}, "p.png", "image/png")});
  ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
  ASSERT_EQ(r->result(), WebRequestResult::Success) << r->error();
  auto echo = Json(r);
  EXPECT_EQ(Header(echo, "content-type").rfind("multipart/form-data; boundary=", 0), 0u);
  const auto& files = echo["files"];
  ASSERT_EQ(files.Size(), 2u);
  std::map<std::string, std::pair<std::string, std::string>> got;  // name -> (filename, content)
  for (const auto& f : files.GetArray())
    got[f["name"].GetString()] = {f["filename"].GetString(), std::string(f["content"].GetString(), f["content"].GetStringLength())};
  EXPECT_EQ(got["name"], (std::pair<std::string, std::string>{"", "Ada"}));
  EXPECT_EQ(got["pic"], (std::pair<std::string, std::string>{"p.png", std::string("\x01\x02\x03")}));
}

TEST_F(WebRequestTest, HeadersAreSentReplacedAndCheckedForInjection) {
  testsupport::LogCapture log;
  auto r = WebRequest::Get(Url("/echo"));
  r->SetRequestHeader("X-Token", "one");
  r->SetRequestHeader("x-token", "two");  // same name, other case: replaces
  r->SetRequestHeader("X-Empty", "");
  r->SetRequestHeader("X-Evil", "a\r\nX-Injected: 1");
  r->SetRequestHeader("Bad Name", "v");
  EXPECT_EQ(r->requestHeaders().size(), 2u);
  EXPECT_EQ(r->GetRequestHeader("X-EMPTY"), "");
  EXPECT_EQ(log.texts(eng::LogLevel::Error).size(), 2u);
  ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
  auto echo = Json(r);
  EXPECT_EQ(Header(echo, "x-token"), "two");
  EXPECT_EQ(Header(echo, "x-injected"), "<absent>");
  EXPECT_EQ(Header(echo, "x-evil"), "<absent>");
  // Changing a sent request is refused.
  r->SetRequestHeader("X-Late", "1");
  EXPECT_EQ(r->GetRequestHeader("X-Late"), "");
}

TEST_F(WebRequestTest, HundredContinueCanBeSwitchedOff) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    auto r = WebRequest::Post(Url("/echo"), "body", "text/plain");
    r->SetUseHttpContinue(on);
    ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
    ASSERT_EQ(r->result(), WebRequestResult::Success) << r->error();
    auto echo = Json(r);
    EXPECT_EQ(Header(echo, "expect"), on ? "100-continue" : "<absent>");
    EXPECT_STREQ(echo["body"].GetString(), "body");
  }
}

TEST_F(WebRequestTest, StallPastTheTimeOutIsANetworkError) {
  server.SetFault("/slow", {.stall = true});
  auto r = WebRequest::Get(Url("/slow"));
  r->SetTimeoutMs(300);
  ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_FALSE(r->isHttpError());
  EXPECT_EQ(r->error().rfind("Request timeout", 0), 0u) << r->error();
  EXPECT_EQ(r->responseCode(), 0);
}

TEST_F(WebRequestTest, HttpErrorStatusIsNotANetworkError) {
  auto r = WebRequest::Get(Url("/status/404"));
  ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
  EXPECT_EQ(r->result(), WebRequestResult::ProtocolError);
  EXPECT_TRUE(r->isHttpError());
  EXPECT_FALSE(r->isNetworkError());
  EXPECT_EQ(r->responseCode(), 404);
  EXPECT_EQ(r->error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(r->downloadHandler()->text(), "status 404");  // the error body stays readable

  server.SetFault("*", {.status = 503});
  auto r2 = WebRequest::Get(Url("/echo"));
  ASSERT_TRUE(webtest::Finish(engine, r2->SendWebRequest()));
  EXPECT_TRUE(r2->isHttpError());
  EXPECT_EQ(r2->responseCode(), 503);
}

TEST_F(WebRequestTest, BadAddressesGiveNetworkErrorsThatSayWhy) {
  webtest::RefusingPort refusing;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Malformed URL"},
      {"no scheme at all", "Malformed URL"},
      {"http://[::1/x", "Malformed URL"},
      {"ftp://127.0.0.1/x", "Unsupported protocol"},
      {"http://" + webtest::UnresolvableHost() + "/x", "Cannot resolve destination host"},
      {"http://127.0.0.1:" + std::to_string(refusing.port()) + "/x", "Cannot connect to destination host"},
      {"file:///no/such/file/anywhere", "Cannot read the file"},
  };
  for (const auto& [url, text] : cases) {
    SCOPED_TRACE(url);
    auto r = WebRequest::Get(url);
    ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_EQ(r->error().rfind(text, 0), 0u) << r->error();
  }
}

TEST_F(WebRequestTest, BrokenBodiesAreNetworkErrorsNotHangs) {
  const std::vector<std::pair<const char*, devserver::Fault>> cases = {
      {"cut", {.cutAfter = 100}},
      {"announced longer", {.lengthDelta = 10}},
      {"announced shorter", {.lengthDelta = -10}},
  };
  for (const auto& [name, fault] : cases) {
    SCOPED_TRACE(name);
    server.SetFault("/bytes/5000", fault);
    auto r = WebRequest::Get(Url("/bytes/5000"));  // no time-out: a hang would fail the bounded loop
    ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
    EXPECT_TRUE(r->isNetworkError()) << WebRequestResultName(r->result());
    EXPECT_EQ(r->error().rfind("Failed to receive data", 0), 0u) << r->error();
  }
  // The same server answers normally once the fault is gone.
  server.ClearFaults();
  auto ok = WebRequest::Get(Url("/bytes/5000"));
  ASSERT_TRUE(webtest::Finish(engine, ok->SendWebRequest()));
  EXPECT_EQ(ok->result(), WebRequestResult::Success);
  EXPECT_EQ(ok->downloadHandler()->data().size(), 5000u);
}

TEST_F(WebRequestTest, RepliesThatAreNotHttpAreNetworkErrors) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"garbage", "\x01\x02 this is not HTTP at all\r\n\r\n"},
      {"garbage header line", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\x7f\x01::::\r\nno colon here\r\n\r\nok"},
      {"excess in one packet", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA"},
      {"nothing", ""},
  };
  for (const auto& [name, reply] : cases) {
    SCOPED_TRACE(name);
    webtest::RawServer raw({{reply}});
    auto r = WebRequest::Get(raw.Url("/x"));
    ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
    EXPECT_TRUE(r->isNetworkError()) << WebRequestResultName(r->result()) << " " << r->downloadHandler()->text();
    EXPECT_FALSE(r->error().empty());
  }
}

TEST_F(WebRequestTest, ManyRequestsRunAtOnceWithinTheConnectionLimit) {
  const int before = WebRequest::maxConnectionsPerServer();
  WebRequest::SetMaxConnectionsPerServer(3);
  server.SetFault("*", {.delayMs = 30});
  std::vector<std::shared_ptr<WebRequest>> rs;
  std::vector<std::shared_ptr<eng::WebRequestAsyncOperation>> ops;
  for (int i = 0; i < 12; ++i) {
    rs.push_back(WebRequest::Get(Url("/echo/" + std::to_string(i))));
    ops.push_back(rs.back()->SendWebRequest());
  }
  EXPECT_TRUE(webtest::StepUntil(engine, [&] {
    return std::all_of(ops.begin(), ops.end(), [](auto& o) { return o->isDone(); });
  }));
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(rs[i]->result(), WebRequestResult::Success) << rs[i]->error();
    EXPECT_EQ(std::string(Json(rs[i])["path"].GetString()), "/echo/" + std::to_string(i));
  }
  std::set<int> connections;
  for (const auto& rec : server.requests()) connections.insert(rec.remotePort);
  EXPECT_LE(connections.size(), 3u);
  EXPECT_GE(connections.size(), 2u);  // they did run side by side
  WebRequest::SetMaxConnectionsPerServer(before);
}

eng::Routine AwaitRequest(std::shared_ptr<WebRequest> r, std::vector<std::string>* seen) {
  seen->push_back("sent");
  co_await r->SendWebRequest();
  seen->push_back(r->downloadHandler()->text());
}

TEST_F(WebRequestTest, RoutinesAwaitTheOperation) {
  content.Write("t.txt", std::string("routine"));
  auto go = eng::GameObject::Create("owner");
  auto b = go->AddComponent<eng::Behaviour>();
  std::vector<std::string> seen;
  b->StartCoroutine(AwaitRequest(WebRequest::Get(Url("/t.txt")), &seen));
  EXPECT_EQ(seen, std::vector<std::string>{"sent"});
  ASSERT_TRUE(webtest::StepUntil(engine, [&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1], "routine");
}

TEST_F(WebRequestTest, AbortAndDispose) {
  server.SetFault("/hang", {.stall = true});
  auto r = WebRequest::Get(Url("/hang"));
  auto op = r->SendWebRequest();
  engine.Step(1.0 / 60);
  bool called = false;
  op->OnCompleted([&](eng::AsyncOperation&) { called = true; });
  r->Abort();
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(called);
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_EQ(r->error(), "Request aborted");
  EXPECT_EQ(WebRequest::activeRequestCount(), 0u);

  auto d = WebRequest::Get(Url("/hang"));
  auto dop = d->SendWebRequest();
  d->Dispose();
  EXPECT_TRUE(dop->isDone());
  EXPECT_TRUE(d->isDisposed());
  EXPECT_EQ(d->downloadHandler(), nullptr);
}

TEST_F(WebRequestTest, SendingTwiceIsRefused) {
  testsupport::LogCapture log;
  auto r = WebRequest::Get(Url("/echo"));
  auto op = r->SendWebRequest();
  EXPECT_EQ(r->SendWebRequest(), op);
  ASSERT_TRUE(webtest::Finish(engine, op));
  auto again = r->SendWebRequest();
  EXPECT_TRUE(again->isDone());
  EXPECT_EQ(log.texts(eng::LogLevel::Error).size(), 2u);
}

TEST_F(WebRequestTest, FileUrlsReadLocalFiles) {
  content.Write("local/pic.bin", std::string("abc"));
  auto r = WebRequest::Get("file://" + (content.path() / "local/pic.bin").string());
  ASSERT_TRUE(webtest::Finish(engine, r->SendWebRequest()));
  EXPECT_EQ(r->result(), WebRequestResult::Success) << r->error();
  EXPECT_EQ(r->downloadHandler()->text(), "abc");
  // An absolute folder after "file:///" gives four slashes; that reads the same file.
  auto four = WebRequest::Get("file:///" + (content.path() / "local/pic.bin").string());
  ASSERT_TRUE(webtest::Finish(engine, four->SendWebRequest()));
  EXPECT_EQ(four->downloadHandler()->text(), "abc") << four->error();
}

// A pump past its receive budget pauses transfers, which libcurl cannot do for a file:// read
// (it failed the read with "Write callback asked for PAUSE when not supported"): files are read
// whatever the budget.
TEST_F(WebRequestTest, FileUrlsAreReadPastTheFrameBudget) {
  const double old = WebRequest::frameBudgetMs();
  WebRequest::SetFrameBudgetMs(1e-6);  // one nanosecond: every pump is past its budget at once
  content.Write("local/big.bin", std::string(300000, 'z'));
  auto r = WebRequest::Get("file://" + (content.path() / "local/big.bin").string());
  const bool finished = webtest::Finish(engine, r->SendWebRequest());
  WebRequest::SetFrameBudgetMs(old);
  ASSERT_TRUE(finished);
  EXPECT_EQ(r->result(), WebRequestResult::Success) << r->error();
  EXPECT_EQ(r->downloadHandler()->text().size(), 300000u);
}

// Requests keep running when the engine is replaced; the new engine pumps them.
TEST(WebRequestEngines, TheNextEngineTakesOverThePump) {
  testsupport::TempDir dir;
  dir.Write("x.txt", std::string("x"));
  devserver::HttpServer server;
  ASSERT_TRUE(server.Start({.contentDir = dir.str()}));
  for (int round = 0; round < 3; ++round) {
    eng::Engine e;
    auto r = WebRequest::Get(server.baseUrl() + "/x.txt");
    ASSERT_TRUE(webtest::Finish(e, r->SendWebRequest())) << "round " << round;
    EXPECT_EQ(r->downloadHandler()->text(), "x");
  }
  // Sent before any engine exists: the pump starts with the engine's first frame... once a request
  // is sent while it runs, or by hand.
  auto early = WebRequest::Get(server.baseUrl() + "/x.txt");
  auto op = early->SendWebRequest();
  for (int i = 0; i < 2000 && !op->isDone(); ++i) {
    WebRequest::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(op->isDone());
  server.Stop();
}

}  // namespace
