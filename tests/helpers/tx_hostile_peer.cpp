// Test peer: a buggy or hostile program of the same user, talking straight to a window's
// endpoint (the socket of this layer, platform/user32/user_frame.h) as the layer's own senders
// never would.
//
//   tx_hostile_peer pointers NAME                     sends and posts pointer messages with
//                                                     made-up addresses; prints each answer
//   tx_hostile_peer announce NAME COUNT SECONDS READY  COUNT connections that announce a 64 MiB
//                                                     WM_COPYDATA, then send one byte a second
//   tx_hostile_peer stall NAME COUNT SECONDS READY     COUNT connections that send all of a
//                                                     64 MiB WM_COPYDATA but its last byte
//   tx_hostile_peer hold NAME COUNT SECONDS READY      COUNT connections that send half a frame
//                                                     header and wait
//   tx_hostile_peer flood NAME COUNT SECONDS READY     COUNT connections that send nothing
//
// NAME is the window's class and title. Every attack but "pointers" runs for SECONDS, replacing
// each connection the endpoint closes, and creates the file READY (a host path) once its first
// COUNT connections are open. It then prints what the endpoint did with them:
//   opened N        connections opened in all
//   closed N        connections the endpoint closed
//   answer S N      answers of status S (user_frame.h's FrameStatus) the closed ones got
//   longest MS      the longest the endpoint kept a connection before closing it, in ms
// "pointers" prints "MESSAGE KIND STATUS" for each frame (kind: send or post).
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/user32/user_frame.h"
#include "platform/win32.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::user::FrameHeader;
using platform::user::FrameKind;

constexpr std::uint32_t kAnnounced = 64u << 20;

std::string g_socket_path;
HWND g_window = nullptr;

// A connection to the window's endpoint, made non-blocking once it is made.
int connect_endpoint() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (g_socket_path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, g_socket_path.data(), g_socket_path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A full backlog makes connect wait; an attacker waits only so long.
  timeval wait{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

FrameHeader header_for(FrameKind kind, UINT message, WPARAM wparam, std::int64_t value) {
  FrameHeader header = platform::user::make_header(kind, reinterpret_cast<std::uintptr_t>(g_window), message);
  header.wparam = wparam;
  header.value = value;
  return header;
}

int pointers() {
  const struct {
    UINT message;
    FrameKind kind;
    WPARAM wparam;
  } frames[] = {
      {WM_NCCREATE, FrameKind::send, 0},      {WM_NCCREATE, FrameKind::post, 0},
      {WM_CREATE, FrameKind::send, 0},        {WM_SETTEXT, FrameKind::send, 0},
      {WM_SETTEXT, FrameKind::post, 0},       {WM_GETTEXT, FrameKind::send, 64},
      {WM_GETMINMAXINFO, FrameKind::send, 0}, {WM_WINDOWPOSCHANGED, FrameKind::send, 0},
      {WM_NOTIFY, FrameKind::send, 1},        {WM_STYLECHANGED, FrameKind::send, 0},
      {WM_DEVICECHANGE, FrameKind::send, 0x8000},
  };
  for (const auto& frame : frames) {
    int fd = connect_endpoint();
    if (fd < 0) return 3;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Addresses that mean nothing in the receiver: low, high, and one that looks plausible.
    FrameHeader header = header_for(frame.kind, frame.message, frame.wparam, 0x1234);
    FrameHeader reply{};
    bool answered = platform::user::write_all(fd, &header, sizeof header) &&
                    platform::user::read_all(fd, &reply, sizeof reply);
    ::close(fd);
    std::printf("%u %s %s\n", frame.message, frame.kind == FrameKind::send ? "send" : "post",
                answered ? std::to_string(reply.status).c_str() : "none");
  }
  return 0;
}

enum class Attack { announce, stall, hold, flood };

// One connection of an attack, and what it still has to send.
struct Connection {
  int fd = -1;
  Clock::time_point opened;
  std::string head;             // written first
  std::size_t head_sent = 0;
  std::size_t bulk = 0;         // zero bytes written after the head, as fast as they go
  Clock::time_point next_byte;  // "announce": when the next trickled byte is due
  FrameHeader reply{};
  std::size_t reply_got = 0;
};

struct Tally {
  long opened = 0;
  long closed = 0;
  std::map<std::uint32_t, long> answers;
  long longest_ms = 0;
};

bool open_connection(Attack attack, Connection* connection) {
  connection->fd = connect_endpoint();
  if (connection->fd < 0) return false;
  connection->opened = Clock::now();
  connection->head.clear();
  connection->head_sent = 0;
  connection->bulk = 0;
  connection->reply_got = 0;
  connection->next_byte = connection->opened + std::chrono::seconds(1);
  if (attack == Attack::flood) return true;
  FrameHeader header = header_for(FrameKind::send, WM_COPYDATA, 0, 3);
  header.data_size = header.payload_size = kAnnounced;
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  connection->head = attack == Attack::hold ? bytes.substr(0, sizeof header / 2) : bytes;
  if (attack == Attack::stall) connection->bulk = kAnnounced - 1;
  return true;
}

void close_connection(Connection* connection, Tally* tally) {
  ::close(connection->fd);
  connection->fd = -1;
  ++tally->closed;
  if (connection->reply_got == sizeof connection->reply) ++tally->answers[connection->reply.status];
  auto kept = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - connection->opened).count();
  tally->longest_ms = std::max<long>(tally->longest_ms, static_cast<long>(kept));
}

// Writes what is due; false once the endpoint has closed the connection.
bool write_due(Connection* connection) {
  static const std::vector<char> zeros(256 * 1024, '\0');
  for (;;) {
    const char* data;
    std::size_t size;
    if (connection->head_sent < connection->head.size()) {
      data = connection->head.data() + connection->head_sent;
      size = connection->head.size() - connection->head_sent;
    } else if (connection->bulk > 0) {
      data = zeros.data();
      size = std::min(connection->bulk, zeros.size());
    } else {
      return true;
    }
    ssize_t n = ::send(connection->fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (connection->head_sent < connection->head.size()) {
      connection->head_sent += static_cast<std::size_t>(n);
    } else {
      connection->bulk -= static_cast<std::size_t>(n);
    }
  }
}

// Reads the endpoint's answer; false once the endpoint has closed the connection.
bool read_answer(Connection* connection) {
  for (;;) {
    char extra;
    const bool whole = connection->reply_got == sizeof connection->reply;
    char* into = whole ? &extra : reinterpret_cast<char*>(&connection->reply) + connection->reply_got;
    ssize_t n = ::recv(connection->fd, into, whole ? 1 : sizeof connection->reply - connection->reply_got, 0);
    if (n > 0) {
      if (!whole) connection->reply_got += static_cast<std::size_t>(n);
      continue;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
  }
}

int attack(Attack kind, int count, int seconds, const std::string& ready) {
  // As many descriptors as the attack needs, where the hard limit allows.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(count) + 64);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  Tally tally;
  std::vector<Connection> connections(static_cast<std::size_t>(count));
  for (auto& connection : connections) {
    if (open_connection(kind, &connection)) ++tally.opened;
  }
  if (FILE* marker = std::fopen(ready.c_str(), "w")) std::fclose(marker);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<pollfd> polled;
  std::vector<std::size_t> polled_index;
  for (;;) {
    auto now = Clock::now();
    if (now >= end) break;
    polled.clear();
    polled_index.clear();
    for (std::size_t i = 0; i < connections.size(); ++i) {
      Connection& connection = connections[i];
      if (connection.fd < 0 && open_connection(kind, &connection)) ++tally.opened;
      if (connection.fd < 0) continue;
      if (kind == Attack::announce && now >= connection.next_byte && connection.head_sent == connection.head.size()) {
        char zero = 0;
        ::send(connection.fd, &zero, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        connection.next_byte = now + std::chrono::seconds(1);
      }
      bool writing = connection.head_sent < connection.head.size() || connection.bulk > 0;
      polled.push_back(pollfd{connection.fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0});
      polled_index.push_back(i);
    }
    ::poll(polled.data(), polled.size(), 50);
    for (std::size_t p = 0; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      Connection& connection = connections[polled_index[p]];
      bool open = true;
      if (polled[p].revents & POLLOUT) open = write_due(&connection);
      if (open && (polled[p].revents & (POLLIN | POLLHUP | POLLERR))) open = read_answer(&connection);
      if (!open) close_connection(&connection, &tally);
    }
  }
  for (auto& connection : connections) {
    if (connection.fd >= 0) ::close(connection.fd);
  }
  std::printf("opened %ld\nclosed %ld\n", tally.opened, tally.closed);
  for (const auto& [status, n] : tally.answers) std::printf("answer %u %ld\n", status, n);
  std::printf("longest %ld\n", tally.longest_ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  g_window = FindWindowA(argv[2], argv[2]);
  if (!g_window) {
    std::printf("no window\n");
    return 3;
  }
  char name[32];
  std::snprintf(name, sizeof name, "/windows/%016llx.sock",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(g_window)));
  g_socket_path = platform::Machine::current().run_dir() + name;
  if (mode == "pointers") return pointers();
  if (argc != 6) return 2;
  const std::map<std::string, Attack> attacks = {
      {"announce", Attack::announce}, {"stall", Attack::stall}, {"hold", Attack::hold}, {"flood", Attack::flood}};
  auto found = attacks.find(mode);
  if (found == attacks.end()) return 2;
  return attack(found->second, std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
}
