// kernel32 process start: CreateProcessA for programs and scripts in drive C.
//
// A dynamic ELF program is run through the loader named in its own PT_INTERP header, given
// the program as its argument ("loader --argv0 ARGV0 PROGRAM ARGS..."), and a script through
// the interpreter of its "#!" line ("interpreter [option] SCRIPT ARGS..."), exactly as the
// kernel would run them; so the file needs no execute bit, as on Windows, and is left as it
// is. Only a static ELF program, which has no loader, is executed directly and needs one.
// The start is a double fork: the intermediate child makes a new session, forks the program
// and exits at once, and the caller reaps it, so the program belongs to no process of ours
// and outlives its starter (snapshots still name the starter as its creator:
// process_creators.h). The intermediate child reports the program's pid over a close-on-exec
// pipe, and the program's child a failure to change folder or to execute; an exec that
// succeeds closes the pipe and reports nothing. Before it changes folder, the program's child
// waits on a second close-on-exec pipe, the gate, until the starter has recorded itself as
// the creator and closed the gate's only write end, so that a program that takes a snapshot
// at its very start already finds its creator. A starter that dies closes the gate as well.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/codepage.h"
#include "platform/kernel32/command_line.h"
#include "platform/machine/errno_table.h"
#include "platform/machine/handle_table.h"
#include "platform/kernel32/kernel.h"
#include "platform/kernel32/launch_plan.h"
#include "platform/kernel32/process_creators.h"
#include "platform/kernel32/program_search.h"
#include "platform/machine/path_map.h"
#include "platform/machine/scoped_handle.h"

extern char** environ;

namespace platform {

namespace {

struct ProcessObject : KernelObject {
  DWORD id = 0;
};

struct ProcessThreadObject : KernelObject {
  DWORD id = 0;
};

std::vector<std::string> environment_strings(LPVOID block, DWORD flags) {
  std::vector<std::string> strings;
  if (!block) {
    for (char** entry = environ; *entry; ++entry) strings.emplace_back(*entry);
    return strings;
  }
  if (flags & CREATE_UNICODE_ENVIRONMENT) {
    for (auto* p = static_cast<const char16_t*>(block); *p;) {
      std::u16string_view entry(p);
      strings.push_back(utf16_to_utf8(entry));
      p += entry.size() + 1;
    }
  } else {
    for (auto* p = static_cast<const char*>(block); *p;) {
      std::string_view entry(p);
      strings.push_back(ansi_to_utf8(entry));
      p += entry.size() + 1;
    }
  }
  return strings;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// What a child of the start tells the caller.
struct Report {
  char kind;  // 'p' the program's pid, 'f' fork failed, 'c' chdir failed, 'x' exec failed
  int value;
};

void send(int fd, char kind, int value) {
  Report report{kind, value};
  ssize_t ignored = ::write(fd, &report, sizeof report);
  (void)ignored;
}

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

// The helpers below run in the program's child, between fork and exec: async-signal-safe
// calls only.

void close_fds(unsigned first, unsigned last) {
  if (first > last) return;
  if (::syscall(SYS_close_range, first, last, 0u) == 0) return;
  for (unsigned fd = first; fd <= last && fd < 65536; ++fd) ::close(static_cast<int>(fd));
}

// A descriptor above the standard ones, which are about to be replaced.
int above_standard(int fd) { return fd > 2 ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, 3); }

[[noreturn]] void become_program(int report_fd, int gate_fd, const char* folder, const char* file, char** argv,
                                 char** envp) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Numbers no signal has, and the two no program may catch, are refused: nothing to undo.
  for (int sig = 1; sig < NSIG; ++sig) (void)signal(sig, SIG_DFL);
  report_fd = above_standard(report_fd);
  gate_fd = above_standard(gate_fd);
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    for (int std_fd = 0; std_fd < 3; ++std_fd) ::dup2(null_fd, std_fd);
    if (null_fd > 2) ::close(null_fd);
  }
  // No descriptor of the starter reaches the program. They are closed before the wait, not at
  // exec: another thread's start may hold its own gate's write end here, and two programs
  // waiting for each other's gates would never start.
  unsigned low = static_cast<unsigned>(report_fd < gate_fd ? report_fd : gate_fd);
  unsigned high = static_cast<unsigned>(report_fd < gate_fd ? gate_fd : report_fd);
  close_fds(3, low - 1);
  close_fds(low + 1, high - 1);
  close_fds(high + 1, ~0u);
  char byte;
  for (;;) {
    ssize_t n = ::read(gate_fd, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  ::close(gate_fd);
  if (::chdir(folder) != 0) {
    send(report_fd, 'c', errno);
    ::_exit(127);
  }
  ::execve(file, argv, envp);
  send(report_fd, 'x', errno);
  ::_exit(127);
}

DWORD exec_error(int error) {
  switch (error) {
    case ENOEXEC:
    case ENOENT:
    case ELIBBAD:
    case EINVAL:
      return ERROR_BAD_EXE_FORMAT;
    case E2BIG:
      return ERROR_INVALID_PARAMETER;
    default:
      return win32_error_from_errno(error);
  }
}

// Starts the program detached and records its creator; its pid, or nullopt with the Windows
// error.
std::optional<pid_t> start_detached(const Launch& launch, std::vector<std::string> argv_strings,
                                    std::vector<std::string> env_strings, const std::string& folder, DWORD* error) {
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *error = win32_error_from_errno(errno);
    return std::nullopt;
  }
  ScopedFd read_end(fds[0]);
  ScopedFd write_end(fds[1]);
  int gate[2];
  if (::pipe2(gate, O_CLOEXEC) != 0) {
    *error = win32_error_from_errno(errno);
    return std::nullopt;
  }
  ScopedFd gate_read(gate[0]);
  ScopedFd gate_write(gate[1]);
  pid_t intermediate = ::fork();
  if (intermediate < 0) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return std::nullopt;
  }
  if (intermediate == 0) {
    // The starter's must be the gate's only write end.
    ::close(gate[1]);
    ::setsid();
    pid_t program = ::fork();
    if (program < 0) {
      send(fds[1], 'f', errno);
      ::_exit(1);
    }
    if (program == 0) become_program(fds[1], gate[0], folder.c_str(), launch.file.c_str(), argv.data(), envp.data());
    send(fds[1], 'p', program);
    ::_exit(0);
  }
  write_end.reset();
  gate_read.reset();
  int status;
  while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
  }
  std::optional<pid_t> pid;
  std::optional<std::string> record;
  *error = ERROR_NOT_ENOUGH_MEMORY;
  Report report;
  // The pid comes first: the program's child reports nothing before the gate opens.
  for (;;) {
    ssize_t n = ::read(read_end.get(), &report, sizeof report);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof report)) break;
    switch (report.kind) {
      case 'p':
        pid = report.value;
        record = record_creator(*pid);
        gate_write.reset();
        break;
      case 'c':
        *error = ERROR_DIRECTORY;
        if (record) forget_creator(*record);
        return std::nullopt;
      case 'x':
        *error = exec_error(report.value);
        if (record) forget_creator(*record);
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }
  return pid;
}

std::optional<std::string> host_folder(LPCSTR current_directory, DWORD* error) {
  std::string windows = current_directory ? std::string(current_directory) : current_windows_folder();
  auto host = host_path(windows, error);
  struct stat st;
  if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = ERROR_DIRECTORY;
    return std::nullopt;
  }
  return host;
}

}  // namespace

}  // namespace platform

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD creationFlags, LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation) {
  if (applicationName || !commandLine || !startupInfo || !processInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string line = commandLine;
  DWORD error = ERROR_SUCCESS;
  auto program = platform::find_program(line, &error);
  if (!program) {
    SetLastError(error);
    return FALSE;
  }
  auto launch = platform::plan_launch(*program, &error);
  if (!launch) {
    SetLastError(error);
    return FALSE;
  }
  auto folder = platform::host_folder(currentDirectory, &error);
  if (!folder) {
    SetLastError(error);
    return FALSE;
  }

  std::vector<std::string> args = platform::split_command_line(line);
  if (args.empty()) args.emplace_back();
  std::vector<std::string> argv = launch->leading;
  if (launch->loader) {
    argv.push_back("--argv0");
    argv.push_back(platform::ansi_to_utf8(args[0]));
    argv.push_back(*program);
  } else if (!launch->script) {
    argv.push_back(platform::ansi_to_utf8(args[0]));
  }
  for (std::size_t i = 1; i < args.size(); ++i) argv.push_back(platform::ansi_to_utf8(args[i]));

  auto pid = platform::start_detached(*launch, std::move(argv), platform::environment_strings(environment, creationFlags),
                                      *folder, &error);
  if (!pid) {
    SetLastError(error);
    return FALSE;
  }
  auto process = std::make_shared<platform::ProcessObject>();
  process->id = static_cast<DWORD>(*pid);
  auto thread = std::make_shared<platform::ProcessThreadObject>();
  thread->id = static_cast<DWORD>(*pid);  // a process's main thread has the process's id here
  processInformation->hProcess = platform::insert_handle(std::move(process));
  processInformation->hThread = platform::insert_handle(std::move(thread));
  processInformation->dwProcessId = static_cast<DWORD>(*pid);
  processInformation->dwThreadId = static_cast<DWORD>(*pid);
  return TRUE;
}
