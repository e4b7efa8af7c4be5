#include "platform/kernel32/process_creators.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/kernel32/proc_stat.h"
#include "platform/machine/machine.h"
#include "platform/machine/scoped_handle.h"
#include "platform/machine/whole_number.h"

namespace platform {

namespace {

constexpr std::string_view kPrefix = "creator-";
constexpr std::string_view kPartSuffix = ".part";
constexpr std::size_t kBootIdLength = 36;  // 8-4-4-4-12 hexadecimal digits

bool is_boot_id(std::string_view text) {
  if (text.size() != kBootIdLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Reads a small file whole into `buffer`; its length, or -1.
ssize_t read_small_file(const char* path, char* buffer, std::size_t size) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  std::size_t length = 0;
  while (length < size) {
    ssize_t n = ::read(fd, buffer + length, size - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return -1;
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return static_cast<ssize_t>(length);
}

// The host's boot id; it cannot change while this process runs.
const std::optional<std::string>& boot_id() {
  static const std::optional<std::string> id = []() -> std::optional<std::string> {
    char text[64];
    ssize_t n = read_small_file("/proc/sys/kernel/random/boot_id", text, sizeof text);
    if (n < static_cast<ssize_t>(kBootIdLength)) return std::nullopt;
    std::string_view value(text, kBootIdLength);
    if (!is_boot_id(value)) return std::nullopt;
    return std::string(value);
  }();
  return id;
}

std::string record_name(pid_t pid, const std::string& boot, unsigned long long start_time) {
  return std::string(kPrefix) + std::to_string(pid) + "-" + boot + "-" + std::to_string(start_time);
}

// The identity a record's name (or its writer's ".part" name) gives; nullopt for any other
// "creator-" name, which no writer of this scheme leaves.
struct Identity {
  pid_t pid = 0;
  std::string_view boot;
  unsigned long long start_time = 0;
};

std::optional<Identity> identity_of(std::string_view name) {
  if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  // A writer's file: the record's name, '.', the writer's id, ".part".
  if (name.size() > kPartSuffix.size() && name.substr(name.size() - kPartSuffix.size()) == kPartSuffix) {
    name.remove_suffix(kPartSuffix.size());
    std::size_t dot = name.rfind('.');
    pid_t writer = 0;
    if (dot == std::string_view::npos || !parse_whole_number(name.substr(dot + 1), &writer)) return std::nullopt;
    name = name.substr(0, dot);
  }
  Identity identity;
  std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || !parse_whole_number(name.substr(0, dash), &identity.pid) || identity.pid <= 0) {
    return std::nullopt;
  }
  name.remove_prefix(dash + 1);
  if (name.size() < kBootIdLength + 2 || name[kBootIdLength] != '-') return std::nullopt;
  identity.boot = name.substr(0, kBootIdLength);
  if (!is_boot_id(identity.boot) || !parse_whole_number(name.substr(kBootIdLength + 1), &identity.start_time)) {
    return std::nullopt;
  }
  return identity;
}

// Whether a process with this identity runs now (a zombie has ended). An identity that does
// not is never taken again, so what is named by it may be removed at any time.
bool runs(const Identity& identity, const std::string& boot) {
  if (identity.boot != boot) return false;
  auto stat = read_proc_stat(identity.pid);
  return stat && stat->start_time == identity.start_time && stat->state != 'Z' && stat->state != 'X';
}

void remove_stale_records(const std::string& folder, const std::string& boot) {
  ScopedDir dir(::opendir(folder.c_str()));
  if (!dir) return;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name.substr(0, kPrefix.size()) != kPrefix) continue;
    auto identity = identity_of(name);
    if (identity && runs(*identity, boot)) continue;
    ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
  }
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> record_creator(pid_t program) {
  const auto& boot = boot_id();
  if (!boot) return std::nullopt;
  auto stat = read_proc_stat(program);
  if (!stat) return std::nullopt;
  const std::string folder = Machine::current().run_dir();
  remove_stale_records(folder, *boot);
  const std::string path = folder + "/" + record_name(program, *boot, stat->start_time);
  const std::string part = path + "." + std::to_string(::getpid()) + std::string(kPartSuffix);
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::nullopt;
  char text[32];
  int length = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(::getpid()));
  bool written = length > 0 && write_all(fd, text, static_cast<std::size_t>(length));
  if (::close(fd) != 0) written = false;
  if (!written || std::rename(part.c_str(), path.c_str()) != 0) {
    ::unlink(part.c_str());
    return std::nullopt;
  }
  return path;
}

void forget_creator(const std::string& record) { ::unlink(record.c_str()); }

std::optional<DWORD> recorded_creator(pid_t pid, unsigned long long start_time) {
  const auto& boot = boot_id();
  if (!boot) return std::nullopt;
  const std::string path = Machine::current().run_dir() + "/" + record_name(pid, *boot, start_time);
  char text[32];
  ssize_t length = read_small_file(path.c_str(), text, sizeof text);
  if (length <= 0) return std::nullopt;
  std::string_view value(text, static_cast<std::size_t>(length));
  if (value.back() != '\n') return std::nullopt;
  value.remove_suffix(1);
  DWORD creator = 0;
  if (!parse_whole_number(value, &creator) || creator == 0) return std::nullopt;
  return creator;
}

}  // namespace platform
