// The whole content of a file given by its host path (a peer's log, the debug channel), or
// empty when it cannot be read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace txtest {

inline std::string read_host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace txtest
