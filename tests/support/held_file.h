// A file held open by another process through the layer (the tx_hold_file helper), for
// tests of what meets a file somebody else has open.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "tests/support/process.h"

extern char** environ;

namespace txtest {

// A file held open by another process through the layer until the object goes: its
// standard input is closed then, which ends the helper even if this test fails.
class HeldFile {
 public:
  HeldFile(const std::string& windows_path, const char* share) {
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    std::string program = helper_path("tx_hold_file");
    char* argv[] = {program.data(), const_cast<char*>(windows_path.c_str()), const_cast<char*>(share), nullptr};
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    stdin_ = to_child[1];
    if (rc != 0) throw std::runtime_error("cannot start " + program);
    char line[64] = {};
    ssize_t n = ::read(from_child[0], line, sizeof line - 1);
    ::close(from_child[0]);
    status_ = n > 0 ? std::string(line, static_cast<size_t>(n)) : std::string();
  }
  ~HeldFile() {
    ::close(stdin_);
    wait_process(pid_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool held() const { return status_ == "held\n"; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::string status_;
};

}  // namespace txtest
