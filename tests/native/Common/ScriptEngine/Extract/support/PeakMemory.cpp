/*
 * Forks a child that notes its resident size, runs the work and compares the peak with that start,
 * all read from /proc/self/status. The result returns to the parent through a pipe as raw bytes.
 * If the pipe fails or the child dies early, the caller gets the default status of -1.
 */
#include "PeakMemory.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace klp::extract::test {
namespace {

// `field` includes the colon; stoull skips the blanks after it and stops at the unit.
uint64_t StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field)));
  }
  return 0;
}

}  // namespace

PeakMemory MeasurePeakMemory(const std::function<int()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // Restart the peak at the current size where the kernel allows it.
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", f);
      std::fclose(f);
    }
    const uint64_t start = StatusKiB("VmRSS:");
    PeakMemory result;
    result.status = work();
    const uint64_t peak = StatusKiB("VmHWM:");
    result.growthBytes = (peak > start ? peak - start : 0) * 1024;
    (void)!write(fds[1], &result, sizeof result);
    // _exit skips the exit handlers and buffered output inherited from the parent.
    _exit(0);
  }
  // While the parent held a write end, read would not see the end of the pipe if the child died.
  close(fds[1]);
  PeakMemory result;
  if (read(fds[0], &result, sizeof result) != sizeof result) result = {};
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return result;
}

}  // namespace klp::extract::test
