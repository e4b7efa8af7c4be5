// A file that Aws::FStream reads, opened by its Windows path with the share mode of the C
// runtime's fstream (_SH_DENYNO: others may read and write, not delete), so that deleting the
// archive fails while an upload reads it, as on Windows. Opened through the machine's file
// layer here (read_only_file_posix.cpp), as a Win32 file handle on Windows
// (read_only_file_win.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ios>
#include <memory>
#include <string>

namespace txaws {

class ReadOnlyFile {
 public:
  virtual ~ReadOnlyFile() = default;

  // Up to `count` bytes into `out`; 0 at the end of the file or on a read error.
  virtual std::size_t read(char* out, std::size_t count) = 0;

  // Moves the file position; the new position from the start, or -1 when the move fails.
  virtual std::int64_t seek(std::int64_t offset, std::ios_base::seekdir from) = 0;
};

// The open file, or nullptr when it cannot be opened for reading.
std::unique_ptr<ReadOnlyFile> open_read_only_file(const std::string& windows_path);

}  // namespace txaws
