#include "platform/kernel32/process_creators.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace platform {

namespace {

// Field 22 of /proc/PID/stat (the start time in clock ticks since boot), read past the
// command name, which may itself hold spaces and ')'.
std::optional<unsigned long long> start_time(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::vector<std::string> f;
  for (std::string field; fields >> field;) f.push_back(field);
  // f[0] is field 3 (state).
  if (f.size() < 20) return std::nullopt;
  return std::stoull(f[19]);
}

std::string record_path(pid_t pid) { return Machine::current().run_dir() + "/creator-" + std::to_string(pid); }

}  // namespace

void record_creator(pid_t program) {
  auto started = start_time(program);
  if (!started) return;
  // Written aside and renamed, so a snapshot never reads half a record.
  const std::string path = record_path(program);
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::trunc);
    out << ::getpid() << ' ' << *started << '\n';
    if (!out) return;
  }
  std::rename(part.c_str(), path.c_str());
}

std::optional<DWORD> recorded_creator(pid_t pid) {
  std::ifstream in(record_path(pid));
  unsigned long creator = 0;
  unsigned long long started = 0;
  if (!(in >> creator >> started)) return std::nullopt;
  auto now = start_time(pid);
  if (!now || *now != started) return std::nullopt;
  return static_cast<DWORD>(creator);
}

}  // namespace platform
