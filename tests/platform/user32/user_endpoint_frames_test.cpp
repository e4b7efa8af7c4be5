// This layer's window endpoint (platform/user32/user_frame.h) against peers that break its
// frames: garbage, a cut header, a cut payload, an oversized one, a stalled sender, pointer
// messages with made-up addresses. None may stop the receiver from serving the next message. The endpoint is this layer's own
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

// Pointer messages with addresses a peer made up, as a buggy or hostile program of the same
// user might send them past the layer's own senders: each is answered "not carried" and never
// reaches the procedure, whose default would read the address. The layer's own senders refuse
// them before they leave.
TEST_F(UserEndpointFrames, PointerMessagesWithMadeUpAddressesNeverReachTheProcedure) {
  using platform::user::FrameKind;
  using platform::user::FrameStatus;
  const struct {
    UINT message;
    FrameKind kind;
  } frames[] = {{WM_NCCREATE, FrameKind::send}, {WM_NCCREATE, FrameKind::post}, {WM_CREATE, FrameKind::send},
                {WM_SETTEXT, FrameKind::send},  {WM_SETTEXT, FrameKind::post},  {WM_GETTEXT, FrameKind::send}};
  for (const auto& frame : frames) {
    for (std::int64_t address : {std::int64_t{0x1234}, std::int64_t{-8}, std::int64_t{0x7fff00000000}}) {
      auto header = platform::user::make_header(frame.kind, reinterpret_cast<std::uintptr_t>(window_), frame.message);
      header.wparam = 64;
      header.value = address;
      int peer = connect_raw();
      ASSERT_EQ(::write(peer, &header, sizeof header), static_cast<ssize_t>(sizeof header));
      platform::user::FrameHeader reply{};
      ASSERT_EQ(::read(peer, &reply, sizeof reply), static_cast<ssize_t>(sizeof reply)) << frame.message;
      EXPECT_EQ(reply.status, static_cast<std::uint32_t>(FrameStatus::not_carried)) << frame.message;
      ::close(peer);
    }
  }
  SetLastError(0xDEAD);
  EXPECT_EQ(SendMessageA(window_, WM_NCCREATE, 0, 0x1234), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MESSAGE));
  SetLastError(0xDEAD);
  EXPECT_FALSE(PostMessageA(window_, WM_NCCREATE, 0, 0x1234));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
  EXPECT_EQ(SendMessageA(window_, WM_USER + 1, 20, 2), 42);
  EXPECT_EQ(close_host(), 0);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"sent 1025 20 2", "close"}));
}

// A frame that is not whole soon after its connection is answered "expired" and closed: half a
// header, and a header whose payload stops after three bytes. The window keeps serving.
TEST_F(UserEndpointFrames, FramesNotWholeInTimeAreAnsweredExpired) {
  auto copy = platform::user::make_header(platform::user::FrameKind::send,
                                          reinterpret_cast<std::uintptr_t>(window_), WM_COPYDATA);
  copy.data_size = copy.payload_size = 1000;
  int half = connect_raw();
  ASSERT_EQ(::write(half, &copy, sizeof copy / 2), static_cast<ssize_t>(sizeof copy / 2));
  int cut = connect_raw();
  ASSERT_EQ(::write(cut, &copy, sizeof copy), static_cast<ssize_t>(sizeof copy));
  ASSERT_EQ(::write(cut, "abc", 3), 3);
  EXPECT_EQ(SendMessageA(window_, WM_USER + 1, 20, 2), 42);
  for (int peer : {half, cut}) {
    // A generous wait: the endpoint's deadline is far shorter.
    timeval wait{30, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    platform::user::FrameHeader reply{};
    ASSERT_EQ(::read(peer, &reply, sizeof reply), static_cast<ssize_t>(sizeof reply));
    EXPECT_EQ(reply.status, static_cast<std::uint32_t>(platform::user::FrameStatus::expired));
    char more;
    EXPECT_EQ(::read(peer, &more, 1), 0);  // and closed
    ::close(peer);
  }
  EXPECT_EQ(close_host(), 0);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"sent 1025 20 2", "close"}));
}

}  // namespace
