// The dev server's start-up switches: the login-address answer as the start-up reads it, each
// answer mode, the configuration switches through the SDK's service, and switches that are refused.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <rapidjson/document.h>

#include <string>

#include "shell/RemoteConfig.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/devserver/flow_switches.h"
#include "tools/devserver/http_server.h"

namespace {

using devserver::HttpServer;

// The status stays 0 when the transfer fails, which no expected status equals.
struct Reply {
  long status = 0;
  std::string body;
};

// Called once per piece of the body; a return value other than the full size would abort the
// transfer.
size_t Collect(char* p, size_t s, size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, s * n);
  return s * n;
}

// The body is sent for POST only; other methods ignore it.
Reply Call(const std::string& url, const char* method = "GET", const std::string& body = "") {
  Reply r;
  CURL* c = curl_easy_init();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 20000L);
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
  if (std::string(method) == "POST") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  // The status is read only after a complete transfer, so a broken one cannot pass as 200.
  if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(c);
  return r;
}

// The configuration test takes its starting values, such as forceVersion 0.9.0, from the documents
// served from this folder.
std::string SdkDir() {
  return testsupport::SourceDir() + "/samples/sdk";
}

// Nothing is started in a SetUp, so each test calls Start before it uses Url or Address, and can
// first write files or choose whether the SDK's service is present.
class FlowSwitches : public ::testing::Test {
 protected:
  void Start(bool withSdk) {
    HttpServer::Options o;
    o.contentDir = dir.str();
    if (withSdk) o.sdkDir = SdkDir();
    ASSERT_TRUE(server.Start(o));
  }
  std::string Url(const std::string& p) const { return server.baseUrl() + p; }
  // Fetches the answer over HTTP and parses it with the app's own reader, always as Android
  // version 1.0.0. An unreadable or refused answer gives an empty optional, with the reason in
  // error.
  std::optional<app::LoginAddress> Address(std::string* error = nullptr) {
    return app::ReadLoginAddress(Call(Url("/qor/open/loginUrl")).body, "Android", "1.0.0", error);
  }
  testsupport::TempDir dir;
  HttpServer server;
};

TEST_F(FlowSwitches, TheDefaultAnswerPointsTheStartUpAtThisServer) {
  Start(false);
  std::string error;
  auto a = Address(&error);
  ASSERT_TRUE(a) << error;
  EXPECT_EQ(a->hotfixTemplate, server.baseUrl() + "/hot/");
  // The placeholder stays in the address at this stage; FormatTemplate is what puts a version into
  // it.
  EXPECT_EQ(a->cdnTemplate, server.baseUrl() + "/cdn/{0}");
  EXPECT_EQ(a->loginUrl, server.baseUrl() + "/login");
  EXPECT_EQ(a->configVersion, 1);
  EXPECT_EQ(a->hotfixVersion, 1);
  EXPECT_EQ(a->review, "0");
  // Another app version matches no version entry: no hot-update address.
  auto other = app::ReadLoginAddress(Call(Url("/qor/open/loginUrl")).body, "Android", "2.0.0", nullptr);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->hotfixTemplate, "");
}

TEST_F(FlowSwitches, VersionsPathsAndTheReviewBuild) {
  Start(false);
  // One request can carry several switches, one per line. The answer now lists version 3.1, so the
  // reads below ask for that instead of 1.0.0.
  ASSERT_EQ(Call(Url("/__flow"), "POST", "config_version=7\nhotfix_version=9\nhotfix=/v/{0}/\nversion=3.1").status, 200);
  auto a = app::ReadLoginAddress(Call(Url("/qor/open/loginUrl")).body, "Android", "3.1", nullptr);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->configVersion, 7);
  EXPECT_EQ(a->hotfixVersion, 9);
  // The template /v/{0}/ with version 9 becomes /v/9/.
  EXPECT_EQ(app::FormatTemplate(a->hotfixTemplate, a->hotfixVersion), server.baseUrl() + "/v/9/");
  // The same endpoint also takes JSON. Switches add up: 3.1 still matches afterwards, though this
  // request does not repeat it.
  ASSERT_EQ(Call(Url("/__flow"), "POST", R"({"review": true})").status, 200);
  a = app::ReadLoginAddress(Call(Url("/qor/open/loginUrl")).body, "Android", "3.1", nullptr);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->review, "1");
  // Both versions become 107, although 7 and 9 were set above.
  EXPECT_EQ(a->configVersion, 107);  // the review versions
  EXPECT_EQ(a->hotfixVersion, 107);
  ASSERT_EQ(Call(Url("/__flow"), "DELETE").status, 200);
  // Address asks for 1.0.0, which matches again only because the reset also undid version=3.1.
  a = Address();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->configVersion, 1);
}

TEST_F(FlowSwitches, EveryAnswerMode) {
  Start(false);
  // A failed ASSERT leaves only this lambda, not the test, so the checks after it still run.
  auto set = [&](const std::string& spec) { ASSERT_EQ(Call(Url("/__flow"), "POST", spec).status, 200) << spec; };
  std::string error;
  set("answer=fail");
  EXPECT_EQ(Call(Url("/qor/open/loginUrl")).status, 500);
  set("answer=refused");
  // A refusal is a readable answer that says no, so its own message reaches the caller.
  EXPECT_FALSE(Address(&error));
  EXPECT_EQ(error, "server busy");
  // These come back as answers the reader cannot use, so it must return nothing.
  for (const char* mode : {"notjson", "empty", "wrongshape"}) {
    set(std::string("answer=") + mode);
    EXPECT_FALSE(Address(&error)) << mode;
  }
  set("answer=huge");
  // 15 << 20 is 15,728,640 bytes.
  EXPECT_GT(Call(Url("/qor/open/loginUrl")).body.size(), size_t{15} << 20);
  set("answer=delay\ndelay_ms=300");
  const auto t0 = std::chrono::steady_clock::now();
  // Choosing a mode replaces the one before, so the delayed answer is a valid one again.
  EXPECT_TRUE(Address());
  // The limit is 10 ms below the delay set, which leaves room for differences between timers.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(290));
}

TEST_F(FlowSwitches, ABrokenAnswerReplacesTheAnswerFile) {
  dir.Write("login.json", std::string(R"({"msg": "success", "loginUrl": "from-file"})"));
  Start(false);
  server.SetLoginUrlFile((dir.path() / "login.json").string());
  auto a = Address();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->loginUrl, "from-file");
  // A failing mode wins over the answer file without dropping it: answer=ok brings the file's
  // content back.
  ASSERT_TRUE(server.flow()->Set("answer=fail"));
  EXPECT_EQ(Call(Url("/qor/open/loginUrl")).status, 500);
  ASSERT_TRUE(server.flow()->Set("answer=ok"));
  a = Address();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->loginUrl, "from-file");
}

TEST_F(FlowSwitches, BadSwitchesAreRefused) {
  Start(false);
  // Covers unknown names and values, a missing equals sign, numbers that are negative or not
  // numeric, hotfix paths that do not start with a slash, and text with a quote or backslash.
  for (const char* bad : {"answer=nope", "delay_ms=-1", "config_version=x", "nonsense=1", "noequals", "review=2",
                          "hotfix=../up", "hotfix=relative", "white_user=a\"b", "version=x\\y"}) {
    std::string error;
    EXPECT_FALSE(server.flow()->Set(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // The configuration switches need the SDK's service.
  std::string error;
  // This server was started without the SDK folder, so the switch is refused and the message names
  // the flag that is needed.
  EXPECT_FALSE(server.flow()->Set("maintenance=1", &error));
  EXPECT_NE(error.find("--sdk"), std::string::npos);
  EXPECT_EQ(Call(Url("/__flow"), "POST", "{not json").status, 400);
  EXPECT_EQ(Call(Url("/__flow"), "POST", "answer=nope").status, 400);
  EXPECT_TRUE(Address());  // nothing changed
}

TEST_F(FlowSwitches, ConfigurationSwitchesReachTheSdksDocuments) {
  Start(true);
  // Fetches the document anew on each call, so every block below sees the switches as they stand
  // at that moment.
  auto config = [&] {
    rapidjson::Document d;
    d.Parse(Call(Url("/sdk/config?name=server_config_test")).body.c_str());
    return d;
  };
  {
    auto d = config();
    ASSERT_TRUE(d.IsObject());
    EXPECT_STREQ(d["maintenance"]["State"].GetString(), "0");
  }
  ASSERT_EQ(Call(Url("/__flow"), "POST", "maintenance=1\nforce_version=9.9\nwhite_user=reader-7\nreview=1").status, 200);
  {
    auto d = config();
    ASSERT_TRUE(d.IsObject());
    EXPECT_STREQ(d["maintenance"]["State"].GetString(), "1");
    EXPECT_TRUE(d["maintenance"]["EndAt"].IsInt64());  // an hour from now
    EXPECT_STREQ(d["config"]["LoginBox"]["forceVersion"].GetString(), "9.9");
    EXPECT_STREQ(d["config"]["LoginBox"]["whiteList"][0]["userList"].GetString(), "reader-7");
    EXPECT_STREQ(d["config"]["ReviewCheck"]["isOpen"].GetString(), "1");
    // The request above turns the review on without naming a version; 1.0.0 is the version the
    // other tests match by default.
    EXPECT_STREQ(d["config"]["ReviewCheck"]["version"].GetString(), "1.0.0");
    EXPECT_STREQ(d["config"]["Ad"]["isOpen"].GetString(), "1");  // the rest of the file stays
  }
  // Only the length changes here. Zero seconds means no end time, so EndAt must be null rather
  // than the current time.
  ASSERT_EQ(Call(Url("/__flow"), "POST", "maintenance_seconds=0").status, 200);
  {
    auto d = config();
    EXPECT_TRUE(d["maintenance"]["EndAt"].IsNull());  // an open period
  }
  ASSERT_EQ(Call(Url("/__flow"), "DELETE").status, 200);
  {
    // After the reset the document shows the sample's own values again, so the switches never
    // altered the source for good.
    auto d = config();
    EXPECT_STREQ(d["maintenance"]["State"].GetString(), "0");
    EXPECT_STREQ(d["config"]["LoginBox"]["forceVersion"].GetString(), "0.9.0");
  }
}

}  // namespace
