#include "aws/src/read_only_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/kernel32/kernel.h"

namespace txaws {

namespace {

class DescriptorFile final : public ReadOnlyFile {
 public:
  explicit DescriptorFile(platform::ScopedFd fd) : fd_(std::move(fd)) {}

  std::size_t read(char* out, std::size_t count) override {
    for (;;) {
      ssize_t got = ::read(fd_.get(), out, count);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return 0;
    }
  }

  std::int64_t seek(std::int64_t offset, std::ios_base::seekdir from) override {
    int whence = from == std::ios_base::cur ? SEEK_CUR : from == std::ios_base::end ? SEEK_END : SEEK_SET;
    off_t position = ::lseek(fd_.get(), static_cast<off_t>(offset), whence);
    return position < 0 ? -1 : static_cast<std::int64_t>(position);
  }

 private:
  platform::ScopedFd fd_;
};

}  // namespace

std::unique_ptr<ReadOnlyFile> open_read_only_file(const std::string& windows_path) {
  platform::OpenRequest request;
  request.access = GENERIC_READ;
  request.share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  request.disposition = OPEN_EXISTING;
  DWORD error = 0;
  platform::OpenedFile file = platform::open_windows_file(windows_path, request, &error);
  if (!file.fd) return nullptr;
  return std::make_unique<DescriptorFile>(std::move(file.fd));
}

}  // namespace txaws
