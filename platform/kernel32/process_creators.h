// Who created each program this layer started. A snapshot's th32ParentProcessID is "the
// process that created this process", but the double fork of CreateProcessA leaves such a
// program a child of the host's init. CreateProcessA therefore records the creator in the
// machine's run folder, one file per program, and the snapshot reads it back.
//
// A record is named by the program's identity, "creator-PID-BOOT-START": its process id, the
// host's boot id (/proc/sys/kernel/random/boot_id) and its start time in clock ticks since
// that boot (field 22 of /proc/PID/stat); it holds the creator's process id. No other process
// has that identity, in this boot or a later one, so a process that reuses the id never finds
// the record, and a record whose identity no running process has stays stale for good. Every
// recording first removes the stale records, and the ".part" files their writers left, so the
// folder holds records of running programs and of those that ended since the last start. The
// removal needs no lock: a writer only writes the record of a program that runs (forked and
// held before exec until its record is written), and a record of a running program is never
// removed. Records are written under a ".PID.part" name unique to the writer and renamed, so
// a snapshot never reads half a record.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/types.h"

namespace platform {

// Records the calling process as the creator of `program`, a running process; the record's
// path, or nullopt when none could be written (snapshots then give the host's parent).
std::optional<std::string> record_creator(pid_t program);

// Removes a record that record_creator wrote, for a program whose start failed after all.
void forget_creator(const std::string& record);

// The recorded creator of the running process `pid`, which started at `start_time` (clock
// ticks since boot, read_proc_stat), or nullopt when none was recorded for it.
std::optional<DWORD> recorded_creator(pid_t pid, unsigned long long start_time);

}  // namespace platform
