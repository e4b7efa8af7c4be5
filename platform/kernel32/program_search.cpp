// CreateProcessA's program search.
#include "platform/kernel32/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/kernel32/command_line.h"
#include "platform/kernel32/kernel.h"
#include "platform/machine/errno_table.h"
#include "platform/machine/path_map.h"
#include "platform/machine/process_image.h"

namespace platform {

namespace {

enum class Probe { kFile, kStop, kMissing };

// One candidate Windows path: a file ends the search, a folder or a file its owner may not
// read ends it with ERROR_ACCESS_DENIED, anything else lets the search go on with the reason
// in *error. The owner's read bit decides, as the owner's write bit makes a file read-only,
// so that a program no user may read is refused for root as well.
Probe probe(const std::string& windows_path, std::string* host_out, DWORD* error) {
  auto host = host_path(windows_path, error);
  if (!host) return Probe::kMissing;
  struct stat st;
  if (::stat(host->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IRUSR)) {
      *error = ERROR_ACCESS_DENIED;
      return Probe::kStop;
    }
    *host_out = *host;
    return Probe::kFile;
  }
  if (errno == ENOENT) {
    std::string folder = host->substr(0, host->rfind('/'));
    *error = ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  } else if (errno == ENOTDIR) {
    *error = ERROR_PATH_NOT_FOUND;
  } else {
    *error = win32_error_from_errno(errno);
  }
  return Probe::kMissing;
}

bool has_extension(const std::string& name) {
  std::size_t last = name.find_last_of("\\/:");
  return name.find('.', last == std::string::npos ? 0 : last + 1) != std::string::npos;
}

bool has_folder(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

// Where a bare program name is looked for, in Windows' order, within drive C.
std::vector<std::string> search_folders() {
  std::vector<std::string> folders;
  if (auto image = process_image_host_path(::getpid())) {
    if (auto windows = windows_path_of_host_file(*image)) folders.push_back(windows->substr(0, windows->rfind('\\')));
  }
  folders.push_back(current_windows_folder());
  folders.push_back("C:\\Windows\\System32");
  folders.push_back("C:\\Windows\\System");
  folders.push_back("C:\\Windows");
  // PATH holds host folders on this machine; only its drive-letter entries are the machine's.
  if (const char* path = std::getenv("PATH")) {
    std::string list = path;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      std::string entry = list.substr(start, end - start);
      if (entry.size() >= 2 && entry[1] == ':') folders.push_back(entry);
      start = end + 1;
    }
  }
  return folders;
}

}  // namespace

std::optional<std::string> find_program(const std::string& command_line, DWORD* error) {
  *error = ERROR_PATH_NOT_FOUND;
  for (const std::string& candidate : program_name_candidates(command_line)) {
    std::string name = has_extension(candidate) ? candidate : candidate + ".exe";
    std::vector<std::string> paths;
    if (has_folder(name)) {
      paths.push_back(name);
    } else {
      for (const std::string& folder : search_folders()) {
        paths.push_back(folder + (folder.back() == '\\' ? "" : "\\") + name);
      }
    }
    for (const std::string& path : paths) {
      std::string host;
      switch (probe(path, &host, error)) {
        case Probe::kFile:
          return host;
        case Probe::kStop:
          return std::nullopt;
        case Probe::kMissing:
          break;
      }
    }
  }
  return std::nullopt;
}
}  // namespace platform
