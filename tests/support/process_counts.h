// What a leak of threads or descriptors would change: read from /proc.
#pragma once

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "deadline.h"

namespace zelq_test {

// The "Threads:" line of /proc/self/status, or -1.
inline int thread_count() {
  std::FILE *status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) {
    return -1;
  }
  char line[256];
  int threads = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "Threads: %d", &threads) == 1) {
      break;
    }
  }
  std::fclose(status);
  return threads;
}

// Entries of /proc/self/fd, less the one the listing itself holds open.
inline int open_descriptor_count() {
  DIR *listing = opendir("/proc/self/fd");
  if (listing == nullptr) {
    return -1;
  }
  int entries = 0;
  while (const dirent *entry = readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      ++entries;
    }
  }
  closedir(listing);
  return entries - 1;
}

// A count the system settles on its own (a joined thread's task may
// outlive the join for a moment, under user-mode emulation especially):
// reads it until it equals `expected` or call_deadline() has passed, and
// returns the last reading.
template <typename Read>
int settled_count(Read read, int expected) {
  const auto give_up = std::chrono::steady_clock::now() + call_deadline();
  int count = read();
  while (count != expected && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = read();
  }
  return count;
}

}  // namespace zelq_test
