// An event queue file of any bytes: opening it keeps what checks out or sets the file aside, never
// crashes; what it keeps can be appended to, acknowledged and read back after a reopen.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sdk/publisher/EventJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::is_directory("/dev/shm") ? "/dev/shm/" : "/tmp/") + std::string("journal_fuzz_XXXXXX");
    if (!::mkdtemp(tmpl.data())) std::abort();
    return tmpl;
  }();
  const std::string path = dir + "/q.journal";
  std::error_code ec;
  std::filesystem::remove(path + ".corrupt", ec);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  size_t kept = 0;
  {
    pemvo::EventJournal j(path, 1 << 20);
    kept = j.pendingCount();
    j.Append("after");
    j.Ack(1);
  }
  pemvo::EventJournal again(path, 1 << 20);
  if (again.pendingCount() != kept) std::abort();  // what was kept, less one acknowledged, plus one
  return 0;
}
