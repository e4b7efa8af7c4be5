// The host's own programs that tests use as independent readers (python3 with the tools of
// tests/, lnkinfo): a reader that shares no code with the Win32 implementation under test.
// Under Wine they are Unix programs, started through CreateProcess like any other; the paths
// they are given are paths of the host, not of the Windows drives.
#pragma once

#include <string>
#include <vector>

namespace txtest {

// The command line start of one of the host's programs, e.g. host_program("/usr/bin/python3").
std::string host_program(const std::string& host_path);
// A file of the source tree, as the host's programs name it ("tests/platform/user32/read_ico.py").
std::string source_file(const std::string& relative_path);
// The command that runs one of the source tree's Python tools.
inline std::vector<std::string> python_tool(const std::string& relative_path) {
  return {host_program("/usr/bin/python3"), source_file(relative_path)};
}

}  // namespace txtest
