/*
 * Runs a real HTTP server on the loopback address and checks what a client sees: status, headers,
 * body and whether the transfer completed. The fixture writes a content folder and a login answer
 * into a temporary folder and starts a server on them for each of its tests, while Fetch turns one
 * libcurl request into a Reply. Faults set through the server object or over HTTP change how later
 * requests are answered. The remaining tests parse fault text without a server, check port
 * binding, and run the binary as a child process, whose printed port has to be read before a
 * request can be sent.
 */
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/wait.h>

#include <map>

#include "tests/engine_web/web_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using devserver::Fault;
using devserver::HttpServer;

// The transfer result and the HTTP status are kept apart because they can disagree: an answer cut
// short has status 200 and code CURLE_PARTIAL_FILE. The status stays 0 when no response arrived.
struct Reply {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names
};

// libcurl hands over a body in pieces, so each piece is appended. Returning anything other than
// the full byte count would make libcurl abort the transfer.
size_t Collect(char* p, size_t s, size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, s * n);
  return s * n;
}
size_t CollectHeader(char* p, size_t s, size_t n, void* out) {
  std::string line(p, s * n);
  // Splitting at the first colon keeps later colons in the value. The status line and the closing
  // blank line have no colon and are skipped; a repeated header overwrites the earlier one.
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string k = line.substr(0, colon);
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can hold.
    for (auto& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string v = line.substr(colon + 1);
    while (!v.empty() && (v.front() == ' ')) v.erase(0, 1);
    while (!v.empty() && (v.back() == '\r' || v.back() == '\n')) v.pop_back();
    (*static_cast<std::map<std::string, std::string>*>(out))[k] = v;
  }
  return s * n;
}

// A plain blocking client.
Reply Fetch(const std::string& url, const std::vector<std::string>& headers = {}, const char* method = nullptr,
            const std::string* body = nullptr, long timeoutMs = 5000) {
  Reply r;
  CURL* c = curl_easy_init();
  curl_slist* h = nullptr;
  for (const auto& line : headers) h = curl_slist_append(h, line.c_str());
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // libcurl keeps this pointer and does not copy the list, so the list is freed only after the
  // transfer. A null list simply adds no headers.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &r.headers);
  // Limits the whole transfer, so a server that holds its answer gives CURLE_OPERATION_TIMEDOUT
  // instead of hanging the test.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
  // Keeps libcurl from using signals for timeouts, which matters because some tests fetch from a
  // second thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // HEAD needs its own option: a custom method changes only the word sent, and libcurl would then
  // wait for the body that Content-Length announces.
  if (method && std::string(method) == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  else if (method) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
  if (body) {
    // The bytes are not copied, so the caller's string must outlive the transfer. This option
    // alone would mean POST; the custom method set above replaces the word, which is how PUT gets
    // a body.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
  }
  r.code = curl_easy_perform(c);
  // Read even after a failed transfer, since the fault tests expect status 200 together with a
  // partial body.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  curl_slist_free_all(h);
  curl_easy_cleanup(c);
  return r;
}

// Sends raw request bytes (paths a normal client would clean up) and returns the status line.
std::string RawStatusLine(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return "connect failed";
  }
  // After five silent seconds recv fails and the loop below ends.
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string got;
  char buf[1024];
  // TCP may split the status line over several reads, so bytes are collected until the first line
  // end, an error or a closed connection.
  while (got.find("\r\n") == std::string::npos) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  // Without a line end, find gives npos and substr returns whatever arrived, possibly nothing.
  return got.substr(0, got.find("\r\n"));
}

// Shows only that something accepts connections on the port; no bytes are exchanged.
bool CanConnect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// Each byte depends only on its absolute offset, so any range can be computed without the bytes
// before it. Offset 0 gives 3, offset 36 gives 255, and offset 37 gives 262 & 255 = 6.
std::string Generated(uint64_t from, uint64_t n) {
  std::string s;
  for (uint64_t i = from; i < from + n; ++i) s.push_back(static_cast<char>((i * 7 + 3) & 255));
  return s;
}

// Every test gets a fresh fixture, so faults and request counts start empty. The server is
// declared after the folder and is therefore destroyed first, while its files still exist.
class DevServer : public ::testing::Test {
 protected:
  // The page holds ten bytes, which the range and fault tests count on. The login file lies beside
  // the content folder, not in it.
  void SetUp() override {
    dir.Write("c/story/page1.txt", std::string("0123456789"));
    dir.Write("login.json", std::string(R"({"msg":"success","cdnUrl":"http://127.0.0.1/{0}"})"));
    ASSERT_TRUE(server.Start({.contentDir = (dir.path() / "c").string(), .loginUrlFile = (dir.path() / "login.json").string()}));
  }
  std::string Url(const std::string& p) const { return server.baseUrl() + p; }
  testsupport::TempDir dir;
  HttpServer server;
};

TEST_F(DevServer, ServesFilesWithByteRangesAndExactLengths) {
  struct Case {
    const char* range;
    long status;
    const char* body;
    const char* contentRange;
  };
  // The last offset of the file is 9. A suffix of 3 means offsets 7 to 9, an end of 100 is clipped
  // to 9, and a start of 10 is past the end, so it gets 416 and the bare size.
  const std::vector<Case> cases = {
      {nullptr, 200, "0123456789", nullptr},
      {"bytes=0-3", 206, "0123", "bytes 0-3/10"},
      {"bytes=4-", 206, "456789", "bytes 4-9/10"},
      {"bytes=-3", 206, "789", "bytes 7-9/10"},
      {"bytes=8-100", 206, "89", "bytes 8-9/10"},
      {"bytes=10-", 416, "", "bytes */10"},
      {"bytes=0-1,4-5", 200, "0123456789", nullptr},  // several ranges: the whole file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range ? c.range : "no range");
    std::vector<std::string> h;
    if (c.range) h.push_back(std::string("Range: ") + c.range);
    Reply r = Fetch(Url("/story/page1.txt"), h);
    ASSERT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
    // The length must be that of the part sent, not of the file. A missing header reads as an
    // empty string here and fails the comparison.
    EXPECT_EQ(r.headers["content-length"], std::to_string(std::strlen(c.body)));
    EXPECT_EQ(r.headers.count("content-range") ? r.headers["content-range"] : "", c.contentRange ? c.contentRange : "");
  }
  // HEAD announces the ten bytes that GET would send, but carries none.
  Reply head = Fetch(Url("/story/page1.txt"), {}, "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.headers["content-length"], "10");
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(head.headers["content-type"], "text/plain; charset=utf-8");

  // Both ends of a range are inclusive, so this asks for ten bytes.
  Reply gen = Fetch(Url("/bytes/300000"), {"Range: bytes=100000-100009"});
  EXPECT_EQ(gen.status, 206);
  EXPECT_EQ(gen.body, Generated(100000, 10));
  EXPECT_EQ(Fetch(Url("/bytes/300000")).body, Generated(0, 300000));
}

TEST_F(DevServer, NeverServesOutsideTheContentFolder) {
  // The file exists exactly where the climbing paths lead, so a 404 means the path was refused
  // rather than that nothing was there.
  dir.Write("secret.txt", std::string("secret"));
  // The last two targets hide the dots or slashes behind percent codes, so a check made only
  // before decoding would miss them.
  for (const char* target : {"/../secret.txt", "/story/../../secret.txt", "/%2e%2e/secret.txt", "/story/..%2f..%2fsecret.txt"}) {
    SCOPED_TRACE(target);
    const std::string line =
        RawStatusLine(server.port(), std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(line.find(" 404 "), std::string::npos) << line;
  }
  EXPECT_EQ(Fetch(Url("/story")).status, 404);  // a folder
  EXPECT_EQ(Fetch(Url("/nothing.txt")).status, 404);
}

TEST_F(DevServer, AnswersTheLoginAddressFromItsFile) {
  const std::string empty;
  for (const char* method : {"GET", "POST"}) {
    // POST passes an empty body rather than null, so the request still announces a length of zero.
    Reply r = Fetch(Url("/qor/open/loginUrl"), {}, method, std::string(method) == "POST" ? &empty : nullptr);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"msg":"success","cdnUrl":"http://127.0.0.1/{0}"})");
    EXPECT_EQ(r.headers["content-type"], "application/json");
  }
  dir.Write("other.json", std::string(R"({"msg":"fail"})"));
  // The running server picks up the new file without a restart. A missing file shows only when the
  // address is requested, as status 500.
  server.SetLoginUrlFile((dir.path() / "other.json").string());
  EXPECT_EQ(Fetch(Url("/qor/open/loginUrl")).body, R"({"msg":"fail"})");
  server.SetLoginUrlFile((dir.path() / "missing.json").string());
  EXPECT_EQ(Fetch(Url("/qor/open/loginUrl")).status, 500);
}

TEST_F(DevServer, EchoesMethodHeadersAndBody) {
  // The character takes three bytes in UTF-8, so body_size must be 11 bytes, and the quotes must
  // survive escaping inside the echoed JSON.
  const std::string body = "{\"k\":\"\xE4\xBD\xA0\"}";
  Reply r = Fetch(Url("/echo/x?a=1"), {"X-Test: yes"}, "PUT", &body);
  ASSERT_EQ(r.status, 200);
  rapidjson::Document d;
  d.Parse(r.body.c_str());
  ASSERT_TRUE(d.IsObject());
  EXPECT_STREQ(d["method"].GetString(), "PUT");
  EXPECT_STREQ(d["path"].GetString(), "/echo/x");
  EXPECT_STREQ(d["query"].GetString(), "a=1");
  EXPECT_STREQ(d["headers"]["x-test"].GetString(), "yes");
  EXPECT_FALSE(d["headers"].HasMember("remote_addr"));
  EXPECT_EQ(d["body"].GetString(), body);
  EXPECT_EQ(d["body_size"].GetUint64(), body.size());
  EXPECT_EQ(Fetch(Url("/status/418")).status, 418);
  ASSERT_FALSE(server.requests().empty());
  EXPECT_EQ(server.requests().back().path, "/status/418");
  // Requests are counted by path alone: the query a=1 sent above is not part of the key.
  EXPECT_EQ(server.requestCount("/echo/x"), 1u);
}

TEST_F(DevServer, InjectsEachFault) {
  const std::string file = "/story/page1.txt";
  struct Case {
    const char* name;
    Fault fault;
    std::vector<std::string> headers;
    CURLcode code;
    long status;
    std::string body;
  };
  // The file has ten bytes. Cutting after 4 still announces 10, so libcurl reports a partial file;
  // a delta of 5 announces 15 with the same result. A delta of -4 announces 6, and libcurl stops
  // content after "012345". Cutting at zero differs from no cut: headers arrive, then nothing.
  const std::vector<Case> cases = {
      {"status", {.status = 503}, {}, CURLE_OK, 503, "fault status 503"},
      {"delay", {.delayMs = 50}, {}, CURLE_OK, 200, "0123456789"},
      {"cut", {.cutAfter = 4}, {}, CURLE_PARTIAL_FILE, 200, "0123"},
      {"cut at zero", {.cutAfter = 0}, {}, CURLE_PARTIAL_FILE, 200, ""},
      {"ignore range", {.ignoreRange = true}, {"Range: bytes=2-3"}, CURLE_OK, 200, "0123456789"},
      {"announce longer", {.lengthDelta = 5}, {}, CURLE_PARTIAL_FILE, 200, "0123456789"},
      {"announce shorter", {.lengthDelta = -4}, {}, CURLE_OK, 200, "012345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting a fault replaces the one the path had, so no case inherits from the case before it.
    server.SetFault(file, c.fault);
    Reply r = Fetch(Url(file), c.headers);
    EXPECT_EQ(r.code, c.code) << curl_easy_strerror(r.code);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
  }
  // A path's own fault wins over the one for every path; other paths get the general one.
  server.SetFault("*", {.status = 500});
  server.SetFault(file, {.status = 404});
  EXPECT_EQ(Fetch(Url(file)).status, 404);
  EXPECT_EQ(Fetch(Url("/echo")).status, 500);
  server.ClearFaults();
  EXPECT_EQ(Fetch(Url(file)).status, 200);
}

TEST_F(DevServer, StallHoldsTheAnswerUntilClearedOrStopped) {
  server.SetFault("/echo", {.stall = true});
  // The client gives up after 200 ms, but its request still counts as the first one for this path.
  Reply timedOut = Fetch(Url("/echo"), {}, nullptr, nullptr, 200);
  EXPECT_EQ(timedOut.code, CURLE_OPERATION_TIMEDOUT);

  std::thread clearer([&] {
    // Waits for the second request before clearing. Clearing sooner would let that request through
    // without ever being held.
    server.WaitForRequests("/echo", 2, std::chrono::seconds(5));
    server.ClearFault("/echo");
  });
  Reply released = Fetch(Url("/echo"));
  clearer.join();
  EXPECT_EQ(released.status, 200);

  server.SetFault("*", {.stall = true});
  // The client's ten seconds outlast the five-second wait below, so it is still being held when
  // the server stops.
  std::thread client([&] { Fetch(Url("/echo"), {}, nullptr, nullptr, 10000); });
  ASSERT_TRUE(server.WaitForRequests("/echo", 3, std::chrono::seconds(5)));
  server.Stop();  // must not wait for the stalled answer
  client.join();
  EXPECT_FALSE(server.running());
}

TEST_F(DevServer, FaultsFromTheControlEndpoint) {
  // The endpoint accepts a fault as JSON or as the short text form used further down.
  const std::string json = R"({"path":"/story/page1.txt","status":451})";
  EXPECT_EQ(Fetch(Url("/__fault"), {}, "POST", &json).status, 200);
  EXPECT_EQ(Fetch(Url("/story/page1.txt")).status, 451);
  const std::string text = "/echo:cut=3";
  EXPECT_EQ(Fetch(Url("/__fault"), {}, "POST", &text).status, 200);
  EXPECT_EQ(Fetch(Url("/echo")).code, CURLE_PARTIAL_FILE);
  rapidjson::Document d;
  d.Parse(Fetch(Url("/__fault")).body.c_str());
  ASSERT_TRUE(d.IsArray());
  EXPECT_EQ(d.Size(), 2u);
  // DELETE with a path removes that path's fault only; without one it removes all that are left.
  EXPECT_EQ(Fetch(Url("/__fault?path=/echo"), {}, "DELETE").status, 200);
  EXPECT_EQ(server.faults().size(), 1u);
  EXPECT_EQ(Fetch(Url("/__fault"), {}, "DELETE").status, 200);
  EXPECT_TRUE(server.faults().empty());
  const std::string bad = "/x:explode";
  EXPECT_EQ(Fetch(Url("/__fault"), {}, "POST", &bad).status, 400);
  // The two are the fetches of the page and of /echo.
  EXPECT_EQ(server.requestCount(), 2u);  // control requests are not counted
}

TEST(DevServerFaultSpec, Parses) {
  struct Case {
    const char* spec;
    bool ok;
    std::string path;
    Fault f;
  };
  // The path before the colon is optional and defaults to "*". A path with no fault after it is
  // refused, as are unknown words and values that are out of range or not numbers.
  const std::vector<Case> cases = {
      {"delay=200", true, "*", {.delayMs = 200}},
      {"/a.png:status=404", true, "/a.png", {.status = 404}},
      {"/big.bin:cut=1000,ignore-range", true, "/big.bin", {.cutAfter = 1000, .ignoreRange = true}},
      {"*:stall", true, "*", {.stall = true}},
      {"length=-7", true, "*", {.lengthDelta = -7}},
      {"", false, "", {}},
      {"/a.png", false, "", {}},
      {"status=99", false, "", {}},
      {"delay=-1", false, "", {}},
      {"cut=abc", false, "", {}},
      {"wobble", false, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    std::string error;
    auto got = devserver::ParseFaultSpec(c.spec, &error);
    // A mismatch ends the test here, so the result is never dereferenced when empty.
    ASSERT_EQ(got.has_value(), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(got->first, c.path);
    // Fields the text does not name are compared with their defaults, so a switch that also
    // changed another field would fail.
    EXPECT_EQ(got->second.delayMs, c.f.delayMs);
    EXPECT_EQ(got->second.stall, c.f.stall);
    EXPECT_EQ(got->second.cutAfter, c.f.cutAfter);
    EXPECT_EQ(got->second.status, c.f.status);
    EXPECT_EQ(got->second.ignoreRange, c.f.ignoreRange);
    EXPECT_EQ(got->second.lengthDelta, c.f.lengthDelta);
  }
}

TEST(DevServerBinds, OnlyTheLoopbackAddressAndFixedPorts) {
  HttpServer a;
  ASSERT_TRUE(a.Start({}));
  HttpServer b;
  // Has to exist before the failing start, or the message would be missed.
  testsupport::LogCapture log;
  EXPECT_FALSE(b.Start({.port = a.port()}));  // taken
  EXPECT_TRUE(log.Contains("cannot bind 127.0.0.1:"));
  EXPECT_FALSE(a.Start({}));  // runs already
  a.Stop();
  // Stopping twice must do no harm and must leave the server able to start again.
  a.Stop();
  ASSERT_TRUE(a.Start({}));  // restartable
  EXPECT_EQ(Fetch(a.baseUrl() + "/status/204").status, 204);
}

// The binary, as a child process: prints its port, serves, takes faults from flags, stops on SIGTERM.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int out[2];
    // The process id stays -1 on this path, which makes Stop and the destructor do nothing.
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The child's standard output becomes the pipe, so the parent can read the port it prints.
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv{const_cast<char*>(DEVSERVER_BINARY)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(DEVSERVER_BINARY, argv.data());
      // Reached only when execv fails. Unlike exit, _exit does not run the parent's copied exit
      // handlers or flush its copied buffers.
      _exit(127);
    }
    // With this end left open in the parent, read would never see the end of output after the
    // child exits.
    close(out[1]);
    fd_ = out[0];
  }
  ~Child() { Stop(); }

  // Reads output lines until `prefix` shows; returns the rest of that line.
  std::string WaitForLine(const std::string& prefix, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      // Lines that do not match are dropped for good, so callers must wait for lines in the order
      // they are printed. Bytes after a match stay buffered for the next call.
      for (size_t nl; (nl = buf_.find('\n')) != std::string::npos;) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
      }
      // Waits in slices of 50 ms so that the deadline is checked again even when the child prints
      // nothing.
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char b[256];
        const ssize_t n = read(fd_, b, sizeof b);
        if (n <= 0) break;
        buf_.append(b, static_cast<size_t>(n));
      }
    }
    return {};
  }

  // SIGTERM, then a bounded wait (SIGKILL if it does not go). Returns the exit status.
  int Stop() {
    // Makes a second call harmless, such as the destructor after an explicit Stop. It also keeps
    // kill from getting -1, which would signal every process it may reach.
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = -1;
    // 500 rounds of 10 ms give the child about five seconds to leave.
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        close(fd_);
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    close(fd_);
    // Neither this value nor the -1 above counts as a normal exit under WIFEXITED, so callers can
    // test the result directly.
    return -2;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buf_;
};

TEST(DevServerBinary, RunsAsAChildProcess) {
  testsupport::TempDir dir;
  dir.Write("c/a.txt", std::string("child"));
  dir.Write("login.json", std::string(R"({"msg":"success"})"));
  // Port 0 lets the system choose a free port, which is why the test reads it from the output.
  std::vector<std::string> args = {"--port", "0", "--content", (dir.path() / "c").string(), "--login-url",
                                   (dir.path() / "login.json").string(), "--fault", "/slow.txt:status=429",
                                   "--exit-with-parent"};
#ifdef DEVSERVER_HAS_GAME
  args.insert(args.end(), {"--game-port", "0"});
#endif
  Child child(args);
  const std::string port = child.WaitForLine("devserver http port ");
  ASSERT_FALSE(port.empty());
  const std::string base = "http://127.0.0.1:" + port;
  EXPECT_EQ(Fetch(base + "/a.txt").body, "child");
  EXPECT_EQ(Fetch(base + "/qor/open/loginUrl").body, R"({"msg":"success"})");
  EXPECT_EQ(Fetch(base + "/slow.txt").status, 429);
#ifdef DEVSERVER_HAS_GAME
  // Read after the HTTP port line, because the first wait discards whatever comes before its
  // match.
  const std::string gamePort = child.WaitForLine("devserver game port ");
  ASSERT_FALSE(gamePort.empty());
  EXPECT_TRUE(CanConnect(std::stoi(gamePort)));
#endif
  const int status = child.Stop();
  // Holds only if the child handles SIGTERM and exits by itself; dying from the signal would not
  // count as an exit.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DevServerBinary, RefusesBadFlags) {
  // 70000 is above the highest port, 65535.
  for (std::vector<std::string> args : {std::vector<std::string>{"--port", "70000"}, {"--fault", "bogus"}, {"--what"}}) {
    Child child(args);
    const int status = child.Stop();
    // Either it already exited with the usage status, or it was still starting when stopped.
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 2);
    }
  }
}

}  // namespace
