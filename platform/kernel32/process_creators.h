// Who created each program this layer started. A snapshot's th32ParentProcessID is "the
// process that created this process", but the double fork of CreateProcessA leaves such a
// program a child of the host's init. CreateProcessA therefore records the creator in the
// machine's run folder, one file per program ("creator-PID": the creator's id and the
// program's start time), and the snapshot reads it back. The start time ties a record to the
// very process it was written for: a later process that reuses the id is not taken for it.
#pragma once

#include <sys/types.h>

#include <optional>

#include "platform/types.h"

namespace platform {

// Records the calling process as the creator of `program`; best effort, a failure to write
// only leaves the host's parent in snapshots.
void record_creator(pid_t program);

// The recorded creator of the running process `pid`, or nullopt when none was recorded for it.
std::optional<DWORD> recorded_creator(pid_t pid);

}  // namespace platform
