// This layer's window endpoint (platform/user32/user_frame.h) against peers that break its
// frames: garbage, a cut header, a cut payload, an oversized one, a stalled sender. None may
// stop the receiver from serving the next message. The endpoint is this layer's own
// machinery (Windows has no such socket), so these cases are built for POSIX alone.
// @posix-only-file: broken frames sent straight to this layer's window endpoint, a socket Windows
//     does not have
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user32/user_frame.h"
#include "platform/win32.h"
#include "tests/platform/user32/window_host.h"

namespace {

class UserEndpointFrames : public txtest::WindowHostTest {
 protected:
  UserEndpointFrames() : WindowHostTest("TxHostClass", "tx host window") {}

  std::string socket_path() const {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.sock",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window_)));
    return machine_.root() + "/run/windows/" + name;
  }
  // A raw connection to the window's endpoint, to play a broken peer.
  int connect_raw() const {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = socket_path();
    std::memcpy(address.sun_path, path.data(), path.size());
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
  }
};

TEST_F(UserEndpointFrames, GarbageAndBrokenFramesDoNotStopTheReceiver) {
  int garbage = connect_raw();
  ASSERT_EQ(::write(garbage, "\x01\x02 not a frame at all, just bytes \xff\xfe", 36), 36);
  ::close(garbage);

  auto header = platform::user::make_header(platform::user::FrameKind::send,
                                            reinterpret_cast<std::uintptr_t>(window_), WM_USER + 1);
  int half = connect_raw();  // half a header, then gone
  ASSERT_EQ(::write(half, &header, sizeof header / 2), static_cast<ssize_t>(sizeof header / 2));
  ::close(half);

  auto copy = platform::user::make_header(platform::user::FrameKind::send,
                                          reinterpret_cast<std::uintptr_t>(window_), WM_COPYDATA);
  copy.data_size = copy.payload_size = 1000;
  int cut = connect_raw();  // a whole header, part of its payload, then gone
  ASSERT_EQ(::write(cut, &copy, sizeof copy), static_cast<ssize_t>(sizeof copy));
  ASSERT_EQ(::write(cut, "abc", 3), 3);
  ::close(cut);

  auto huge = copy;
  huge.data_size = huge.payload_size = platform::user::kMaxPayload + 1;
  int over = connect_raw();  // over the limit: refused without reading on
  ASSERT_EQ(::write(over, &huge, sizeof huge), static_cast<ssize_t>(sizeof huge));
  platform::user::FrameHeader reply{};
  ASSERT_EQ(::read(over, &reply, sizeof reply), static_cast<ssize_t>(sizeof reply));
  EXPECT_EQ(reply.status, static_cast<std::uint32_t>(platform::user::FrameStatus::refused));
  ::close(over);

  int stalled = connect_raw();  // stays open in the middle of a header
  ASSERT_EQ(::write(stalled, &header, 10), 10);

  EXPECT_EQ(SendMessageA(window_, WM_USER + 1, 20, 2), 42);
  ::close(stalled);
  close_host();
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"sent 1025 20 2", "close"}));
}

}  // namespace
