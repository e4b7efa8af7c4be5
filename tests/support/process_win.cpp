// The Windows form of the peer processes: CreateProcessA, the output through a pipe. Cases
// keep a started program by its id, as on POSIX; the process handle behind each id is kept
// here until the program has been waited for.
#include <windows.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "tests/support/process.h"

namespace txtest {

namespace {

// One argument as CommandLineToArgvW splits it back: quotes around, backslashes doubled only
// before a quote.
std::string quoted(const std::string& argument) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

std::string command_line(const std::vector<std::string>& argv) {
  // Appended piece by piece: a literal before the temporary makes GCC 12 at -O3 report a false
  // -Wrestrict inside operator+ (GCC bug 105329).
  std::string line;
  for (const auto& a : argv) {
    if (!line.empty()) line += ' ';
    line += quoted(a);
  }
  return line;
}

std::map<pid_t, HANDLE>& started() {
  static std::map<pid_t, HANDLE> processes;
  return processes;
}

HANDLE create(const std::vector<std::string>& argv, HANDLE output, HANDLE input = nullptr) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (output) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input ? input : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  PROCESS_INFORMATION info{};
  std::string line = command_line(argv);
  if (!CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, output != nullptr, 0, nullptr, nullptr,
                      &startup, &info)) {
    throw std::runtime_error("cannot start " + argv[0] + ": error " + std::to_string(GetLastError()));
  }
  CloseHandle(info.hThread);
  return info.hProcess;
}

int wait_handle(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}

std::string own_folder() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) throw std::runtime_error("GetModuleFileNameA");
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\'));
}

}  // namespace

// The helpers are built into test-helpers\ beside the test program, wherever the build is.
std::string helper_path(const std::string& name) { return own_folder() + "\\test-helpers\\" + name + ".exe"; }
std::string bin_path(const std::string& name) { return own_folder() + "\\" + name + ".exe"; }

pid_t start_process(const std::vector<std::string>& argv) {
  HANDLE process = create(argv, nullptr);
  pid_t pid = static_cast<pid_t>(GetProcessId(process));
  started()[pid] = process;
  return pid;
}

int wait_process(pid_t pid) {
  auto found = started().find(pid);
  if (found == started().end()) return -1;
  HANDLE process = found->second;
  started().erase(found);
  return wait_handle(process);
}

void kill_process(pid_t pid) {
  auto found = started().find(pid);
  if (found == started().end()) return;
  TerminateProcess(found->second, 1);
  wait_process(pid);
}

namespace {

// A pipe whose one end the started program inherits.
struct Pipe {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  explicit Pipe(bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("CreatePipe");
    SetHandleInformation(child_reads ? write_end : read_end, HANDLE_FLAG_INHERIT, 0);
  }
  ~Pipe() {
    close(read_end);
    close(write_end);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  static void close(HANDLE& end) {
    if (end) CloseHandle(end);
    end = nullptr;
  }
};

ProcessResult run_with(const std::vector<std::string>& argv, const std::string* input) {
  Pipe output(false);
  std::unique_ptr<Pipe> stdin_pipe = input ? std::make_unique<Pipe>(true) : nullptr;
  HANDLE process = create(argv, output.write_end, stdin_pipe ? stdin_pipe->read_end : nullptr);
  Pipe::close(output.write_end);
  if (stdin_pipe) {
    Pipe::close(stdin_pipe->read_end);
    DWORD written = 0;
    WriteFile(stdin_pipe->write_end, input->data(), static_cast<DWORD>(input->size()), &written, nullptr);
    Pipe::close(stdin_pipe->write_end);
  }
  ProcessResult result;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(output.read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) result.output.append(buffer, n);
  result.exit_code = wait_handle(process);
  return result;
}

}  // namespace

bool process_alive(pid_t pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return false;
  bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// Waits for the end as well: the program's file can be removed only once it has ended.
void end_process(pid_t pid) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return;
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 10000);
  CloseHandle(process);
}

ProcessResult run_process(const std::vector<std::string>& argv) { return run_with(argv, nullptr); }

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input) {
  return run_with(argv, &input);
}

}  // namespace txtest
