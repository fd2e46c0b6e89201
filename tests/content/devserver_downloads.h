// The downloader fixture with the dev server (faults, request records) serving the served folder.
#pragma once

#include "download_fixture.h"
#include "tools/devserver/http_server.h"

namespace testing_content {

class DevServerDownloads : public DownloadFixture {
 public:
  void SetUp() override {
    DownloadFixture::SetUp();
    std::filesystem::create_directories(served() / "Android");
    devserver::HttpServer::Options o;
    o.contentDir = served().string();
    o.threads = 8;
    ASSERT_TRUE(server_.Start(o));
  }
  void TearDown() override {
    server_.ClearFaults();
    DownloadFixture::TearDown();
    server_.Stop();
  }
  devserver::HttpServer server_;
};

}  // namespace testing_content
