#include "tests/support/temp_machine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace txtest {

TempMachine::TempMachine() {
  std::string pattern = (std::filesystem::temp_directory_path() / "txmachine-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  root_ = made;
  ::setenv("TX_MACHINE", root_.c_str(), 1);
}

TempMachine::~TempMachine() {
  std::error_code ignored;
  // Read-only files and folders made by a test must not stop the clean-up.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(root_, ignored);
}

std::string TempMachine::host(const std::string& windows_path) const {
  std::string rest = windows_path.substr(windows_path.size() >= 2 && windows_path[1] == ':' ? 2 : 0);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return root_ + "/drive_c" + rest;
}

std::string TempMachine::host_tool_path(const std::string& windows_path) const { return host(windows_path); }

void TempMachine::write_file(const std::string& windows_path, const std::string& bytes) const {
  std::filesystem::path path = host(windows_path);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void TempMachine::copy_in(const std::string& host_path, const std::string& windows_path) const {
  std::filesystem::path target = host(windows_path);
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(host_path, target, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

std::string TempMachine::read_file(const std::string& windows_path) const {
  std::ifstream in(host(windows_path), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempMachine::is_folder(const std::string& windows_path) const {
  return std::filesystem::is_directory(host(windows_path));
}

TempMachine::Time TempMachine::write_time(const std::string& windows_path) const {
  struct stat st {};
  if (::stat(host(windows_path).c_str(), &st) != 0) throw std::runtime_error("no file " + windows_path);
  return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

void TempMachine::set_write_time(const std::string& windows_path, Time time) const {
  const struct timespec times[2] = {{time.seconds, time.nanoseconds}, {time.seconds, time.nanoseconds}};
  if (::utimensat(AT_FDCWD, host(windows_path).c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + windows_path);
  }
}

void TempMachine::set_read_only(const std::string& windows_path, bool read_only) const {
  std::filesystem::permissions(host(windows_path), std::filesystem::perms::owner_write,
                               read_only ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add);
}

bool TempMachine::exists(const std::string& windows_path) const {
  return std::filesystem::exists(host(windows_path));
}

}  // namespace txtest
