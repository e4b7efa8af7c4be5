// A machine folder of its own for one test: made in a temporary directory, named by
// TX_MACHINE for the test's process (and the processes it starts), removed afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace txtest {

class TempMachine {
 public:
  TempMachine();
  ~TempMachine();
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  const std::string& root() const { return root_; }
  // Host path of a Windows path under C:\, for preparing and checking files directly.
  std::string host(const std::string& windows_path) const;
  // The same file as the host's programs name it (tests/support/host_tools.h).
  std::string host_tool_path(const std::string& windows_path) const;
  void write_file(const std::string& windows_path, const std::string& bytes) const;
  std::string read_file(const std::string& windows_path) const;
  // Copies a file of the host (a helper program) to a Windows path, over any file there; on
  // POSIX with the mode a copied file gets on Windows' disks: readable and writable, no
  // execute bit.
  void copy_in(const std::string& host_path, const std::string& windows_path) const;
  bool exists(const std::string& windows_path) const;
  bool is_folder(const std::string& windows_path) const;
  // A file's last-write time, as seconds and nanoseconds since the Unix epoch.
  struct Time {
    std::int64_t seconds;
    long nanoseconds;
    bool operator==(const Time&) const = default;
  };
  Time write_time(const std::string& windows_path) const;
  void set_write_time(const std::string& windows_path, Time time) const;
  // Makes a file read-only for its owner, or writable again.
  void set_read_only(const std::string& windows_path, bool read_only) const;

 private:
  std::string root_;
};

}  // namespace txtest
