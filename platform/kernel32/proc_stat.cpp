#include "platform/kernel32/proc_stat.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/machine/whole_number.h"

namespace platform {

std::optional<ProcStat> read_proc_stat(pid_t pid) noexcept {
  char path[64];
  (void)std::snprintf(path, sizeof path, "/proc/%ld/stat", static_cast<long>(pid));
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The line is a few hundred bytes: a short command name and some fifty numbers.
  char text[4096];
  std::size_t length = 0;
  while (length < sizeof text) {
    ssize_t n = ::read(fd, text + length, sizeof text - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  std::string_view line(text, length);
  // The command name (field 2) may itself hold spaces and ')': the fields follow its last ')'.
  std::size_t name_end = line.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(name_end + 1);
  ProcStat stat;
  int field = 2;
  int found = 0;
  while (!rest.empty() && found < 5) {
    std::size_t start = rest.find_first_not_of(" \n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    std::size_t end = rest.find_first_of(" \n");
    std::string_view value = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    bool ok = true;
    switch (++field) {
      case 3:
        ok = value.size() == 1;
        stat.state = value[0];
        break;
      case 4:
        ok = parse_whole_number(value, &stat.parent);
        break;
      case 19:
        ok = parse_whole_number(value, &stat.nice);
        break;
      case 20:
        ok = parse_whole_number(value, &stat.threads);
        break;
      case 22:
        ok = parse_whole_number(value, &stat.start_time);
        break;
      default:
        continue;
    }
    if (!ok) return std::nullopt;
    ++found;
  }
  if (found < 5) return std::nullopt;
  return stat;
}

}  // namespace platform
