// What the desktop stand-ins of the vendor SDKs (analytics services, ads service) share:
//
//  - where they report: each stand-in writes what its service received as JSON lines, one object
//    per call, to "<LogFolder>/<service>.jsonl"; when a dev-server address is set, the same lines
//    are posted (in batches, from a background thread) to "<server>/sink/<service>", whose
//    answer the dev server keeps for tests and people to read (tools/devserver).
//  - the address: StandInConfig::SetServerUrl, else the environment variable SHELL_DEVSERVER_URL
//    ("http://127.0.0.1:PORT"); none: the stand-ins only write their files.
//
// A line records what the service would have received (names, parameters with their types), no
// times, so that two runs of the same script give the same lines.
//
// Threads: every call may come from any thread. The recorder's one lock guards its files and its
// queue; nothing else is called under it. The poster thread takes the queue under that lock and
// posts with the lock released.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

class StandInConfig {
 public:
  // The dev server's base address, no trailing "/" (one is removed); empty: the environment
  // variable, then none.
  static void SetServerUrl(std::string url);
  static std::string ServerUrl();
  // The folder of the log files; empty (the default): Application::persistentDataPath() +
  // "/standin".
  static void SetLogFolder(std::string folder);
  static std::string LogFolder();
  static void ResetForTests();
};

class Recorder {
 public:
  // Where the lines go besides the dev server: files (the default), or memory only (tests and
  // benchmarks read them with Lines; nothing touches the disk).
  enum class Output { Files, Memory };
  static void SetOutput(Output output);

  // Appends one JSON object text (no line break in it) as a line for `service`.
  static void Record(std::string_view service, std::string_view jsonObject);
  // The log file of a service.
  static std::string LogPath(std::string_view service);
  // The lines recorded for `service` since the last reset, in order (both outputs; at most the
  // last 10,000 are kept in memory).
  static std::vector<std::string> Lines(std::string_view service);
  static void ClearLines();

  // Waits until every line recorded so far was posted (or given up); false after `timeout`.
  static bool Flush(std::chrono::milliseconds timeout);
  // Lines that could not be posted (server down, queue over 10,000 lines), since the last reset.
  static size_t droppedPosts();

  // Ends the poster, closes the files, forgets the lines, back to file output.
  static void ResetForTests();
};

}  // namespace standin
