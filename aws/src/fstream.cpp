// Aws::FStream: a read-only stream over a ReadOnlyFile, the same on both platforms.
#include <algorithm>
#include <cstring>
#include <vector>

#include "aws/core/utils/memory/stl/AWSStreamFwd.h"
#include "aws/src/read_only_file.h"

namespace Aws {

namespace {

class FileReadBuffer : public std::streambuf {
 public:
  explicit FileReadBuffer(std::unique_ptr<txaws::ReadOnlyFile> file)
      : file_(std::move(file)), buffer_(kBufferSize) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    std::size_t got = file_->read(buffer_.data(), buffer_.size());
    if (got == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
  }

  // Large reads bypass the buffer once it is drained, so a body goes from the file to the
  // caller's buffer in one copy.
  std::streamsize xsgetn(char* out, std::streamsize count) override {
    std::streamsize done = 0;
    while (done < count) {
      std::streamsize buffered = egptr() - gptr();
      if (buffered > 0) {
        std::streamsize n = std::min(buffered, count - done);
        std::memcpy(out + done, gptr(), static_cast<std::size_t>(n));
        gbump(static_cast<int>(n));
        done += n;
        continue;
      }
      if (count - done >= static_cast<std::streamsize>(buffer_.size())) {
        std::size_t got = file_->read(out + done, static_cast<std::size_t>(count - done));
        if (got == 0) break;
        done += static_cast<std::streamsize>(got);
      } else if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
        break;
      }
    }
    return done;
  }

  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    // The file is ahead of the reader by what is still buffered.
    if (direction == std::ios_base::cur) offset -= egptr() - gptr();
    std::int64_t position = file_->seek(offset, direction);
    if (position < 0) return pos_type(off_type(-1));
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return pos_type(static_cast<off_type>(position));
  }

  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    return seekoff(off_type(position), std::ios_base::beg, which);
  }

 private:
  static constexpr std::size_t kBufferSize = std::size_t{256} * 1024;

  std::unique_ptr<txaws::ReadOnlyFile> file_;
  std::vector<char> buffer_;
};

}  // namespace

FStream::FStream() : std::iostream(nullptr) {}

FStream::FStream(const char* path, std::ios_base::openmode mode) : FStream() { open(path ? path : "", mode); }

FStream::FStream(const std::string& path, std::ios_base::openmode mode) : FStream() { open(path, mode); }

FStream::~FStream() = default;

void FStream::open(const std::string& path, std::ios_base::openmode mode) {
  path_ = path;
  if (buffer_ || !(mode & std::ios_base::in) || (mode & (std::ios_base::out | std::ios_base::app | std::ios_base::trunc))) {
    setstate(std::ios_base::failbit);
    return;
  }
  std::unique_ptr<txaws::ReadOnlyFile> file = txaws::open_read_only_file(path);
  if (!file) {
    setstate(std::ios_base::failbit);
    return;
  }
  buffer_ = std::make_unique<FileReadBuffer>(std::move(file));
  rdbuf(buffer_.get());
  clear();
  if (mode & std::ios_base::ate) seekg(0, std::ios_base::end);
}

bool FStream::is_open() const { return buffer_ != nullptr; }

void FStream::close() {
  if (!buffer_) {
    setstate(std::ios_base::failbit);
    return;
  }
  rdbuf(nullptr);
  buffer_.reset();
}

}  // namespace Aws
