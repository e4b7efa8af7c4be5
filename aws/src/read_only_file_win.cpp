#include "platform/win32.h"

#include <algorithm>

#include "aws/src/read_only_file.h"

namespace txaws {

namespace {

class HandleFile final : public ReadOnlyFile {
 public:
  explicit HandleFile(HANDLE handle) : handle_(handle) {}
  ~HandleFile() override { CloseHandle(handle_); }
  HandleFile(const HandleFile&) = delete;
  HandleFile& operator=(const HandleFile&) = delete;

  std::size_t read(char* out, std::size_t count) override {
    // ReadFile counts in a DWORD; a larger request is simply a shorter read.
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count, kMaxRead));
    DWORD got = 0;
    if (!ReadFile(handle_, out, wanted, &got, nullptr)) return 0;
    return got;
  }

  std::int64_t seek(std::int64_t offset, std::ios_base::seekdir from) override {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    DWORD method = from == std::ios_base::cur ? FILE_CURRENT : from == std::ios_base::end ? FILE_END : FILE_BEGIN;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(handle_, distance, &position, method)) return -1;
    return position.QuadPart;
  }

 private:
  static constexpr std::size_t kMaxRead = 1u << 30;

  HANDLE handle_;
};

}  // namespace

std::unique_ptr<ReadOnlyFile> open_read_only_file(const std::string& windows_path) {
  HANDLE handle = CreateFileA(windows_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<HandleFile>(handle);
}

}  // namespace txaws
