#include "platform/machine/path_map.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/machine/codepage.h"
#include "platform/errors.h"
#include "platform/machine/machine.h"
#include "platform/machine/scoped_handle.h"
#include "platform/machine/ascii_text.h"

namespace platform {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::vector<std::string> split_names(std::string_view rest) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && is_separator(rest[i])) ++i;
    std::size_t start = i;
    while (i < rest.size() && !is_separator(rest[i])) ++i;
    if (i > start) names.emplace_back(rest.substr(start, i - start));
  }
  return names;
}

// Applies "." and "..", and cuts trailing dots and spaces as Win32 normalisation does.
void push_name(std::vector<std::string>& out, std::string name) {
  if (name == ".") return;
  if (name == "..") {
    if (!out.empty()) out.pop_back();
    return;
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  if (!name.empty()) out.push_back(std::move(name));
}

bool valid_name(std::string_view name, bool wildcards) {
  for (unsigned char c : name) {
    if (c < 0x20) return false;
    switch (c) {
      case '<': case '>': case ':': case '"': case '|':
        return false;
      case '*': case '?':
        if (!wildcards) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return equal_ignoring_ascii_case(a, b);
}

// The entry of `folder` (a host folder) called `name`, found without regard to case.
std::optional<std::string> find_entry(const std::string& folder, const std::string& name) {
  struct stat st;
  if (::lstat((folder + "/" + name).c_str(), &st) == 0) return name;
  ScopedDir dir(::opendir(folder.c_str()));
  if (!dir) return std::nullopt;
  while (dirent* entry = ::readdir(dir.get())) {
    if (same_name_ignoring_case(entry->d_name, name)) return std::string(entry->d_name);
  }
  return std::nullopt;
}

}  // namespace

bool is_drive_root(std::string_view full_path) {
  return full_path.size() == 3 && full_path[1] == ':' && is_separator(full_path[2]);
}

const std::string& current_windows_folder(PathText text) {
  // Taken once, from the host's current folder at the first use: the layer offers no call that
  // changes it, as the product needs none.
  static const std::string utf8_folder = [] {
    char cwd[4096];
    std::optional<std::string> mapped;
    if (::getcwd(cwd, sizeof cwd)) mapped = windows_path_from_host(cwd, PathText::utf8);
    return mapped ? *mapped : std::string("C:\\");
  }();
  static const std::string ansi_folder = utf8_to_ansi(utf8_folder);
  return text == PathText::utf8 ? utf8_folder : ansi_folder;
}

std::string full_windows_path(std::string_view path, DWORD* error, PathText text) {
  if (path.empty()) {
    *error = ERROR_PATH_NOT_FOUND;
    return {};
  }
  // Long-path prefix \\?\C:\... names the same file.
  if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && path[2] == '?' &&
      is_separator(path[3])) {
    path.remove_prefix(4);
  }
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    *error = ERROR_BAD_PATHNAME;  // network paths do not exist on this machine
    return {};
  }

  std::string base;  // full folder the path is relative to
  std::string_view rest = path;
  char drive = 0;
  if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') {
    drive = ascii_upper(path[0]);
    rest = path.substr(2);
    if (rest.empty() || !is_separator(rest[0])) {
      const std::string& current = current_windows_folder(text);
      base = ascii_upper(current[0]) == drive ? current : std::string(1, drive) + ":\\";
    }
  } else if (is_separator(path[0])) {
    drive = ascii_upper(current_windows_folder(text)[0]);
  } else {
    base = current_windows_folder(text);
    drive = ascii_upper(base[0]);
  }

  std::vector<std::string> names;
  if (!base.empty()) {
    for (auto& name : split_names(std::string_view(base).substr(2))) names.push_back(std::move(name));
  }
  for (auto& name : split_names(rest)) push_name(names, std::move(name));

  std::string full(1, drive);
  full += ":\\";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) full += '\\';
    full += names[i];
  }
  return full;
}

std::optional<std::string> host_path(std::string_view windows_path, DWORD* error, HostPathOptions options) {
  std::string full = full_windows_path(windows_path, error, options.text);
  if (full.empty()) return std::nullopt;
  if (full[0] != 'C') {
    *error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
  }
  std::string_view names_text = std::string_view(full).substr(2);
  std::vector<std::string> names =
      split_names(options.text == PathText::utf8 ? std::string(names_text) : ansi_to_utf8(names_text));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!valid_name(names[i], options.wildcards_in_last && i + 1 == names.size())) {
      *error = ERROR_INVALID_NAME;
      return std::nullopt;
    }
  }

  std::string host = Machine::current().drive_c();
  bool exists = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool pattern = options.wildcards_in_last && i + 1 == names.size() &&
                   names[i].find_first_of("*?") != std::string::npos;
    if (exists && !pattern) {
      if (auto found = find_entry(host, names[i])) {
        host += "/" + *found;
        continue;
      }
      exists = false;
    }
    host += "/" + names[i];
  }
  return host;
}

std::optional<std::string> windows_path_from_host(std::string_view host, PathText text) {
  std::string drive = Machine::current().drive_c();
  if (host.substr(0, drive.size()) != drive) return std::nullopt;
  std::string_view rest = host.substr(drive.size());
  if (!rest.empty() && rest[0] != '/') return std::nullopt;
  std::string path = "C:\\";
  bool first = true;
  for (auto& name : split_names(rest)) {
    if (!first) path += '\\';
    path += text == PathText::utf8 ? name : utf8_to_ansi(name);
    first = false;
  }
  return path;
}

}  // namespace platform
