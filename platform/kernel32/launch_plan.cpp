// CreateProcessA's launch planning: reading the program file's ELF headers or "#!" line.
#include "platform/kernel32/launch_plan.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel32/kernel.h"
#include "platform/machine/errno_table.h"
#include "platform/machine/scoped_handle.h"

namespace platform {

namespace {

#if defined(__x86_64__)
constexpr unsigned kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kHostMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kHostMachine = EM_386;
#endif

template <class Ehdr, class Phdr>
std::optional<Launch> elf_launch(int fd, const std::string& host, DWORD* error) {
  Ehdr header;
  if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
      (header.e_type != ET_EXEC && header.e_type != ET_DYN) || header.e_machine != kHostMachine ||
      header.e_phentsize != sizeof(Phdr)) {
    *error = ERROR_BAD_EXE_FORMAT;
    return std::nullopt;
  }
  Launch launch;
  launch.file = host;
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Phdr ph;
    if (::pread(fd, &ph, sizeof ph, static_cast<off_t>(header.e_phoff + i * sizeof ph)) !=
        static_cast<ssize_t>(sizeof ph)) {
      *error = ERROR_BAD_EXE_FORMAT;
      return std::nullopt;
    }
    if (ph.p_type != PT_INTERP) continue;
    std::string interp(ph.p_filesz, '\0');
    if (ph.p_filesz == 0 || ph.p_filesz > 4096 ||
        ::pread(fd, interp.data(), interp.size(), static_cast<off_t>(ph.p_offset)) !=
            static_cast<ssize_t>(interp.size())) {
      *error = ERROR_BAD_EXE_FORMAT;
      return std::nullopt;
    }
    interp.resize(std::strlen(interp.c_str()));
    launch.file = interp;
    launch.loader = true;
    launch.leading = {interp};
  }
  return launch;
}

std::optional<Launch> script_launch(const char* head, std::size_t length, const std::string& host, DWORD* error) {
  std::string line(head + 2, length - 2);
  std::size_t end = line.find('\n');
  if (end == std::string::npos) {
    *error = ERROR_BAD_EXE_FORMAT;  // the kernel, too, refuses a "#!" line longer than its buffer
    return std::nullopt;
  }
  line.resize(end);
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  std::size_t word_end = i;
  while (word_end < line.size() && !blank(line[word_end])) ++word_end;
  if (word_end == i) {
    *error = ERROR_BAD_EXE_FORMAT;
    return std::nullopt;
  }
  Launch launch;
  launch.script = true;
  launch.file = line.substr(i, word_end - i);
  launch.leading.push_back(launch.file);
  // As the kernel does: the rest of the line, trimmed, is one optional argument.
  std::size_t option = word_end;
  while (option < line.size() && blank(line[option])) ++option;
  std::size_t option_end = line.size();
  while (option_end > option && blank(line[option_end - 1])) --option_end;
  if (option_end > option) launch.leading.push_back(line.substr(option, option_end - option));
  launch.leading.push_back(host);
  return launch;
}

}  // namespace

std::optional<Launch> plan_launch(const std::string& host, DWORD* error) {
  ScopedFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    *error = win32_error_from_errno(errno);
    return std::nullopt;
  }
  char head[256];
  ssize_t n = ::pread(fd.get(), head, sizeof head, 0);
  std::optional<Launch> launch;
  if (n >= SELFMAG && std::memcmp(head, ELFMAG, SELFMAG) == 0 && n > EI_CLASS) {
    if (head[EI_CLASS] == ELFCLASS64) {
      launch = elf_launch<Elf64_Ehdr, Elf64_Phdr>(fd.get(), host, error);
    } else if (head[EI_CLASS] == ELFCLASS32) {
      launch = elf_launch<Elf32_Ehdr, Elf32_Phdr>(fd.get(), host, error);
    } else {
      *error = ERROR_BAD_EXE_FORMAT;
    }
  } else if (n >= 2 && head[0] == '#' && head[1] == '!') {
    launch = script_launch(head, static_cast<std::size_t>(n), host, error);
  } else {
    *error = ERROR_BAD_EXE_FORMAT;  // PE images included: this machine runs none
  }
  if (launch && ::access(launch->file.c_str(), X_OK) != 0) {
    // A missing or unusable loader or interpreter makes the file unrunnable here.
    *error = launch->loader || launch->script ? ERROR_BAD_EXE_FORMAT : win32_error_from_errno(errno);
    return std::nullopt;
  }
  return launch;
}
}  // namespace platform
