// On POSIX the machine's trusted authorities are the PEM files of its folder certs/, which
// goes with the machine.
#include <filesystem>

#include "tests/support/test_ca.h"

namespace txtest {

TestCa::~TestCa() = default;

void TestCa::trust() {
  std::filesystem::create_directories(machine_.root() + "/certs");
  std::filesystem::copy_file(ca_pem(), machine_.root() + "/certs/test-ca.pem",
                             std::filesystem::copy_options::overwrite_existing);
  trusted_ = true;
}

}  // namespace txtest
