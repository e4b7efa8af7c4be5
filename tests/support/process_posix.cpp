/*
 * Runs test programs with posix_spawn in the test's own environment, waits for them with waitpid,
 * and collects their standard output and error through one pipe. Both run_process forms go through
 * run_with, which makes the pipes, spawns, writes any input, reads the output to its end and only
 * then reaps the child. process_alive reads /proc instead of waiting, so it also works for
 * programs this process did not start.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace txtest {

namespace {

// The pointers point into argv's strings, so they are valid only while argv lives unchanged; the
// trailing null ends the list as exec requires.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::string helper_path(const std::string& name) { return std::string(TX_HELPER_DIR) + "/" + name; }
std::string bin_path(const std::string& name) { return std::string(TX_BIN_DIR) + "/" + name; }

pid_t start_process(const std::vector<std::string>& argv) {
  pid_t pid;
  auto args = c_argv(argv);
  // posix_spawn does no PATH search, so argv[0] must be a path to the program.
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  return pid;
}

int wait_process(pid_t pid) {
  int status = 0;
  // Retries a waitpid that failed, such as one interrupted by a signal.
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A normal end gives the exit code 0 to 255; an end by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void kill_process(pid_t pid) {
  ::kill(pid, SIGKILL);
  wait_process(pid);
}

// A zombie counts as ended.
bool process_alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name in parentheses may itself contain ')', so the last one is taken; the state
  // letter is one space after it, e.g. "42 (a) b) S 1" gives 'S'.
  std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

void end_process(pid_t pid) { ::kill(pid, SIGKILL); }

namespace {

// Runs argv with its output into a pipe; its standard input is `input_fd` when not -1.
ProcessResult run_with(const std::vector<std::string>& argv, int input_fd, const std::string& input, int input_write) {
  int pipe_fds[2];
  // With O_CLOEXEC the child keeps only the dup2 copies on 0, 1 and 2, so its stray pipe ends
  // cannot hold the pipe open.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input_fd >= 0) posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  pid_t pid;
  auto args = c_argv(argv);
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (input_fd >= 0) ::close(input_fd);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    if (input_write >= 0) ::close(input_write);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  if (input_write >= 0) {
    // All input is written before any output is read, so an input larger than the pipe buffer
    // could block both sides.
    for (size_t done = 0; done < input.size();) {
      ssize_t n = ::write(input_write, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(input_write);
  }
  ProcessResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  // Reaped only after end of file, when the child has closed its output.
  result.exit_code = wait_process(pid);
  return result;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv) { return run_with(argv, -1, {}, -1); }

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input) {
  int input_fds[2];
  if (pipe2(input_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  return run_with(argv, input_fds[0], input, input_fds[1]);
}

}  // namespace txtest
