// A certificate authority made for one test with the real openssl command
// (tests/support/make_test_ca.py, one of the host's programs: tests/support/host_tools.h), and a
// server certificate it signs for one host name; trust() makes the machine trust it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/host_tools.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace txtest {

class TestCa {
 public:
  // Writes ca.pem, server.pem and server.key into the machine's `windows_folder` (made if missing).
  TestCa(const TempMachine& machine, const std::string& windows_folder, const std::string& host)
      : machine_(machine), folder_(windows_folder) {
    std::vector<std::string> tool = python_tool("tests/support/make_test_ca.py");
    tool.insert(tool.end(), {machine.host_tool_path(folder_), host, machine.host_tool_path(folder_ + "\\made.txt")});
    run_process(tool);
    std::string answer = host_tool_answer(machine, folder_ + "\\made.txt");
    if (answer != "made\n") throw std::runtime_error("make_test_ca.py: " + answer);
  }
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  // The files as the host's programs (the HTTPS peers) name them.
  std::string ca_pem() const { return machine_.host_tool_path(folder_ + "\\ca.pem"); }
  std::string server_pem() const { return machine_.host_tool_path(folder_ + "\\server.pem"); }
  std::string server_key() const { return machine_.host_tool_path(folder_ + "\\server.key"); }

  // The machine trusts the authority from now on, until this object ends (test_ca_{posix,win}.cpp).
  void trust();

 private:
  const TempMachine& machine_;
  std::string folder_;
  bool trusted_ = false;
};

}  // namespace txtest
