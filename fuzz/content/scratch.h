// The content fuzz targets' scratch app: a data folder of its own (memory-backed where there is
// one, since the readers create and delete on every run) and an in-memory settings store.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/application.h"
#include "engine/settings_store.h"

namespace contentfuzz {

struct Scratch {
  explicit Scratch(const char* name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string tmpl = (fs::is_directory("/dev/shm", ec) ? "/dev/shm/" : "/tmp/") + std::string(name) + "_XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    eng::Application::SetPlatform(eng::RuntimePlatform::Android);
    eng::Application::SetPersistentDataPath(root.string());
    eng::PlayerPrefs::SetStorePath(":memory:");
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
};

}  // namespace contentfuzz
