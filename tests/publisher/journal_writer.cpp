// A child process for the kill -9 test: appends records "record <i>" to the event queue at argv[1]
// one by one, printing "<i>\n" on stdout after each Append returned, until it is killed.
#include <cstdio>
#include <string>

#include "sdk/publisher/EventJournal.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pemvo::EventJournal journal(argv[1], 1 << 30);
  for (long i = 0;; ++i) {
    journal.Append("record " + std::to_string(i));
    if (i % 50 == 0) journal.Flush();
    std::printf("%ld\n", i);
    std::fflush(stdout);
  }
}
