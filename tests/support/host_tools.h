// The host's own programs that tests use as independent readers (python3 with the tools of
// tests/, lnkinfo): a reader that shares no code with the Win32 implementation under test.
// Under Wine they are Unix programs, started through CreateProcess like any other; the paths
// they are given are paths of the host, not of the Windows drives. Such a program gets no
// standard handles from the Windows program that starts it, so a reader writes its answer
// into a file of the case's machine (TempMachine::host_tool_path) rather than to its output,
// whole at once (written aside, then renamed). Nor does Wine wait for such a program's end:
// the case waits for the answer to appear.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_machine.h"

namespace txtest {

// The command line start of one of the host's programs, e.g. host_program("/usr/bin/python3").
std::string host_program(const std::string& host_path);
// A file of the source tree, as the host's programs name it ("tests/platform/user32/read_ico.py").
std::string source_file(const std::string& relative_path);
// The command that runs one of the source tree's Python tools.
inline std::vector<std::string> python_tool(const std::string& relative_path) {
  return {host_program("/usr/bin/python3"), source_file(relative_path)};
}

// The answer a host program wrote into `windows_path`; empty if none came within a minute,
// a limit far beyond any reader's time that only keeps a broken run from hanging.
inline std::string host_tool_answer(const TempMachine& machine, const std::string& windows_path) {
  for (int tries = 0; tries < 1200 && !machine.exists(windows_path); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return machine.read_file(windows_path);
}

}  // namespace txtest
