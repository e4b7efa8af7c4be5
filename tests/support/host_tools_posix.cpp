// On POSIX the host's programs and files are named as they are.
#include "tests/support/host_tools.h"

namespace txtest {

std::string host_program(const std::string& host_path) { return host_path; }

std::string source_file(const std::string& relative_path) {
  std::string path = TX_SOURCE_DIR;
  path += '/';
  path += relative_path;
  return path;
}

}  // namespace txtest
