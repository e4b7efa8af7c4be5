// The frames that arrive at a window's endpoint from other processes of the same user: any
// bytes, written to a real window's socket by a peer that then closes its side. The first
// input byte is a hint that lets the fuzzer past the two fields it cannot guess (bit 0: aim
// the frame at our window; bit 1: give it the right magic and version); the rest is the
// stream. The window's procedure hands every message to DefWindowProcW, as the controller's
// does, so what a message means is reached too: a peer's WM_CLOSE destroys the window (a new
// one is made for the next input), and a pointer in a peer's parameters would be followed. The
// endpoint must answer every well-formed request with a well-formed reply, refuse a broken one,
// never deliver a pointer message but WM_COPYDATA, and hand the procedure exactly what the
// frame carries.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_machine.h"
#include "platform/machine/machine.h"
#include "platform/user32/pointer_messages.h"
#include "platform/user32/user.h"
#include "platform/user32/user_frame.h"

namespace {

using platform::user::FrameHeader;

constexpr auto kClass = u"FuzzFrames";

HWND g_window = nullptr;
// While the window is being made, WM_NCCREATE and WM_CREATE carry this process's own pointers.
bool g_creating = false;
// What the procedure saw of the last WM_COPYDATA.
bool g_copy_seen = false;
DWORD g_copy_size = 0;
bool g_copy_has_data = false;

LRESULT CALLBACK default_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_creating && message != WM_COPYDATA && platform::user::carries_pointers(message, wParam)) {
    std::abort();  // a peer's pointer message was delivered
  }
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    g_copy_seen = true;
    g_copy_size = copy->cbData;
    g_copy_has_data = copy->lpData != nullptr;
    // Every delivered byte must be readable (the sanitizer checks the reads).
    const auto* bytes = static_cast<const volatile unsigned char*>(copy->lpData);
    unsigned sum = 0;
    for (DWORD i = 0; bytes && i < copy->cbData; ++i) sum += bytes[i];
    (void)sum;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void make_window() {
  g_creating = true;
  g_window = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(kClass), reinterpret_cast<LPCWSTR>(u"frames"),
                             WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr, nullptr,
                             nullptr);
  g_creating = false;
  if (!g_window) std::abort();
}

void pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_QUIT) DispatchMessageA(&msg);
  }
}

int connect_to_window() {
  char name[17];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(g_window)));
  std::string path = platform::Machine::current().run_dir() + "/windows/" + name + ".sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) std::abort();
  std::memcpy(address.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  txfuzz::machine_root();
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = default_procedure;
  window_class.lpszClassName = reinterpret_cast<LPCWSTR>(kClass);
  if (!RegisterClassExW(&window_class)) std::abort();
  make_window();
  pump();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const HWND target = g_window;
  std::vector<std::uint8_t> stream(data + 1, data + size);
  FrameHeader header{};
  const bool whole_header = stream.size() >= sizeof header;
  if (whole_header) {
    std::memcpy(&header, stream.data(), sizeof header);
    if (data[0] & 1) header.window = reinterpret_cast<std::uintptr_t>(g_window);
    if (data[0] & 2) {
      header.magic = platform::user::kFrameMagic;
      header.version = platform::user::kFrameVersion;
    }
    std::memcpy(stream.data(), &header, sizeof header);
  }

  int fd = connect_to_window();
  if (!platform::user::write_all(fd, stream.data(), stream.size())) std::abort();
  ::shutdown(fd, SHUT_WR);

  // The window's thread is this one: it runs the sent messages while it waits for the answer.
  g_copy_seen = false;
  FrameHeader reply{};
  std::size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    pump();
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, 1) > 0) {
      ssize_t n = ::recv(fd, reinterpret_cast<char*>(&reply) + got, sizeof reply - got, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (got == sizeof reply) break;
    }
    if (std::chrono::steady_clock::now() > deadline) std::abort();  // a request left unanswered
  }
  char extra;
  const bool more = got == sizeof reply && ::recv(fd, &extra, 1, 0) > 0;
  ::close(fd);
  pump();

  if (more) std::abort();  // one connection, one reply
  if (!whole_header) {
    if (got != 0) std::abort();  // nothing to answer
    return 0;
  }
  const bool valid = platform::user::valid_request(header);
  const bool whole_payload = stream.size() >= sizeof header + (valid ? header.payload_size : 0);
  const bool ours = header.window == reinterpret_cast<std::uintptr_t>(target);
  // A peer's WM_CLOSE ends the window; the next input gets a new one.
  if (!IsWindow(g_window)) make_window();
  if (!valid || whole_payload) {
    if (got != sizeof reply || !platform::user::valid_reply(reply)) std::abort();
  }
  if (got == 0) return 0;
  if (got != sizeof reply) std::abort();
  using platform::user::FrameStatus;
  const auto status = static_cast<FrameStatus>(reply.status);
  if (!valid && status != FrameStatus::refused) std::abort();
  if (valid && ours) {
    const bool carried = platform::user::carried_across(header);
    if (status != (carried ? FrameStatus::done : FrameStatus::not_carried)) std::abort();
  }
  if (valid && header.message == WM_COPYDATA && status == FrameStatus::done) {
    if (!g_copy_seen || g_copy_size != header.data_size || g_copy_has_data != (header.payload_size > 0)) {
      std::abort();
    }
  }
  return 0;
}
