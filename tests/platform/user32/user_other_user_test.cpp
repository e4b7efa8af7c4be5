// The window endpoint's session boundary (SECURITY.md): a window of one user answers no
// process of another user, even one that reaches its socket (root does). The host runs as
// the unprivileged user "nobody" over a machine folder made its own; this test's process,
// root, is the other user. Both ends check: the sender refuses a window of another user,
// and the receiver drops a connection from one unread.
// @posix-only-file: the session boundary between users of one machine folder: Wine has no such
//     boundary
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/user32/user_frame.h"
#include "platform/win32.h"
#include "tests/support/process.h"
#include "tests/support/temp_machine.h"

namespace {

constexpr char kClass[] = "TxOtherUserClass";
constexpr char kTitle[] = "window of another user";
constexpr uid_t kNobody = 65534;

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Ends the host however the test ends: a host left running after a failed assertion would
// keep the test's output open, and the run would wait for it until its time limit.
class HostProcess {
 public:
  explicit HostProcess(pid_t pid) : pid_(pid) {}
  ~HostProcess() { end(); }
  void end() {
    if (pid_ > 0) txtest::kill_process(pid_);
    pid_ = -1;
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

 private:
  pid_t pid_;
};

TEST(UserOtherUser, NeitherEndTalksToAProcessOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "starting a process of another user needs root";
  txtest::TempMachine machine;
  const std::string log = machine.root() + "/host.log";
  { std::ofstream touch(log); }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(machine.root())) {
    ASSERT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::chown(machine.root().c_str(), kNobody, kNobody), 0);
  HostProcess host(txtest::start_process({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                      txtest::helper_path("tx_window_host"), kClass, kTitle, log}));
  // The host lays out the machine folder as its own: this process uses the layer only once
  // the host's window is registered, so that nothing of the folder is root's. A host slowed
  // by a sanitizer on a busy machine may take a while; a minute is still bounded.
  const std::filesystem::path windows = machine.root() + "/run/windows";
  auto registered = [&] {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(windows, error)) {
      if (entry.path().extension() == ".window") return true;
    }
    return false;
  };
  for (int i = 0; i < 6000 && !registered(); ++i) ::usleep(10000);
  HWND window = FindWindowA(kClass, kTitle);
  ASSERT_NE(window, nullptr) << "the host of user nobody made no window";

  SetLastError(0xDEAD);
  EXPECT_EQ(SendMessageA(window, WM_USER + 1, 20, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // Past the sender's check: a whole frame straight to the socket is dropped unread.
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.sock",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  const std::string path = machine.root() + "/run/windows/" + name;
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.data(), path.size());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  auto header = platform::user::make_header(platform::user::FrameKind::send,
                                            reinterpret_cast<std::uintptr_t>(window), WM_USER + 1);
  // The receiver may drop the connection before the frame is even written: without
  // MSG_NOSIGNAL that write would end this process with SIGPIPE.
  ssize_t sent = ::send(fd, &header, sizeof header, MSG_NOSIGNAL);
  ASSERT_TRUE(sent == static_cast<ssize_t>(sizeof header) || (sent < 0 && (errno == EPIPE || errno == ECONNRESET)))
      << std::strerror(errno);
  platform::user::FrameHeader reply{};
  // Closed without an answer: the end of the stream, or a reset since the frame went unread.
  // The wait is bounded, so a receiver that neither answers nor closes cannot hang the run.
  const timeval limit{10, 0};
  ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
  EXPECT_LE(::read(fd, &reply, sizeof reply), 0) << "the receiver answered another user";
  ::close(fd);

  host.end();
  EXPECT_EQ(read_text(log), "") << "a message of another user reached the window";
}

}  // namespace
