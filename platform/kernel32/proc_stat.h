// The fields of /proc/PID/stat that this layer reads, parsed without exceptions: a snapshot
// and CreateProcessA read them for processes that may end or be replaced while they read.
#pragma once

#include <sys/types.h>

#include <optional>

namespace platform {

struct ProcStat {
  char state = 0;                      // field 3: 'Z' and 'X' for a process that has ended
  pid_t parent = 0;                    // field 4
  long nice = 0;                       // field 19
  unsigned long threads = 0;           // field 20
  unsigned long long start_time = 0;   // field 22: clock ticks since the host's boot
};

// The process's fields, or nullopt when it has ended or the text is not as expected.
std::optional<ProcStat> read_proc_stat(pid_t pid) noexcept;

}  // namespace platform
