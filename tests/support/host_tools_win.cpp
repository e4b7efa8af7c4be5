// The Windows form: the conformance runner (tests/wine/conformance.py) says where the host's
// files are. TX_HOST_DRIVE is the drive that shows the host's root folder (Wine's Z:), through
// which CreateProcess starts a host program; TX_SOURCE_DIR is the source tree as a host path.
#include "tests/support/host_tools.h"

#include <cstdlib>
#include <stdexcept>

namespace txtest {

namespace {

std::string from_runner(const char* name) {
  const char* value = std::getenv(name);
  if (!value) throw std::runtime_error(std::string(name) + " is not set: run the case through tests/wine/conformance.py");
  return value;
}

}  // namespace

std::string host_program(const std::string& host_path) {
  std::string path = from_runner("TX_HOST_DRIVE");
  for (char c : host_path) path += c == '/' ? '\\' : c;
  return path;
}

std::string source_file(const std::string& relative_path) {
  std::string path = from_runner("TX_SOURCE_DIR");
  path += '/';
  path += relative_path;
  return path;
}

}  // namespace txtest
