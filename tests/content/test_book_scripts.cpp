// The sample book catalogue from a real script (tests/content/lua/books.lua) in the player's
// script runner, against the dev server and against nginx serving tests/content/fixtures/books.
#include <gtest/gtest.h>

#include <unistd.h>

#include "nginx_fixture.h"
#include "temp_dir.h"
#include "tests/support/child_process.h"
#include "tools/devserver/http_server.h"

namespace {

namespace fs = std::filesystem;
const fs::path kBooks = fs::path(CONTENT_FIXTURES) / "books";
const std::string kScript = (fs::path(CONTENT_FIXTURES).parent_path() / "lua" / "books.lua").string();

// `player --quiet --data DIR run books.lua BASE`; its exit status (see ReapChild).
int RunScript(const std::string& base) {
  testing_content::TempDir data;
  const std::string dir = data.path().string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(PLAYER_BINARY, PLAYER_BINARY, "--quiet", "--data", dir.c_str(), "run", "--time-limit", "60",
            kScript.c_str(), base.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  return testsupport::ReapChild(pid, 90);
}

TEST(BookScripts, AgainstTheDevServer) {
  devserver::HttpServer server;
  devserver::HttpServer::Options o;
  o.contentDir = kBooks.string();
  o.threads = 8;
  ASSERT_TRUE(server.Start(o));
  EXPECT_EQ(RunScript(server.baseUrl()), 0);
  EXPECT_GE(server.requestCount("/upload/book-app/app.json"), 1u);
}

TEST(BookScripts, AgainstNginx) {
  testing_content::NginxServer nginx(kBooks);
  std::string base = nginx.url();
  base.pop_back();
  EXPECT_EQ(RunScript(base), 0);
}

}  // namespace
