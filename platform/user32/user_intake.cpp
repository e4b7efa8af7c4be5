// The endpoint's intake: one epoll loop over the listening socket and every connection whose
// frame is still arriving. The loop sleeps until a byte, a connection or the earliest deadline
// comes, so an endpoint that nobody talks to costs nothing.
#include "platform/user32/user_intake.h"

#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/machine/scoped_handle.h"
#include "platform/user32/user_frame.h"
#include "platform/user32/user_queue.h"

namespace platform::user {

namespace {

using Clock = std::chrono::steady_clock;

// The product's senders write a frame as soon as they are connected, and even the largest
// crosses a local socket in a small part of this; a peer that takes longer is not one of them.
constexpr auto kFrameDeadline = std::chrono::seconds(2);
// Twice the largest frame: one that is whole and waiting for its procedure leaves room for the
// next to arrive.
constexpr std::size_t kMaxHeldBytes = 2 * static_cast<std::size_t>(kMaxPayload);
constexpr std::size_t kPiece = std::size_t{64} * 1024;
// How much of one frame a turn of the loop reads before the other connections get theirs.
constexpr std::size_t kTurnBytes = std::size_t{1024} * 1024;
// Connections accepted in one turn, so that frames still arriving are read between them.
constexpr int kAcceptsPerTurn = 64;
// Connections of the process: half the descriptor limit (the rest is the program's), within
// these bounds.
constexpr rlim_t kMostConnections = 1024;
constexpr rlim_t kFewestConnections = 16;
// When no descriptor is left for a connection and no frame still arriving can give one up, the
// listener rests this long instead of waking at once for the connection it cannot take.
constexpr auto kListenerRest = std::chrono::milliseconds(100);

int connection_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return static_cast<int>(kMostConnections);
  }
  return static_cast<int>(std::clamp(limit.rlim_cur / 2, kFewestConnections, kMostConnections));
}

// What the endpoints of this process hold. Kept for the whole process, because the bounds are
// the process's: a process with two windows may not hold twice as much.
struct Holdings {
  std::atomic<std::size_t> bytes{0};
  std::atomic<int> connections{0};
  const int max_connections = connection_limit();
};

Holdings& holdings() {
  static auto* process_holdings = new Holdings;
  return *process_holdings;
}

// Pieces are mapped straight from the kernel, so the memory of a dropped frame goes back at
// once instead of staying with the allocator after an attack.
struct Unmap {
  std::size_t size = 0;
  void operator()(BYTE* bytes) const { ::munmap(bytes, size); }
};
using MappedBytes = std::unique_ptr<BYTE, Unmap>;

MappedBytes map_bytes(std::size_t size) {
  void* bytes = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bytes == MAP_FAILED) return MappedBytes(nullptr, Unmap{});
  return MappedBytes(static_cast<BYTE*>(bytes), Unmap{size});
}

// Room for up to kPiece bytes of a payload, taken once its first byte has arrived.
struct Piece {
  MappedBytes bytes;
  std::size_t room = 0;
  std::size_t filled = 0;
};

// A connection whose frame is still arriving.
struct Arriving {
  ScopedFd fd;
  Clock::time_point deadline;
  IntakeCharge charge;
  FrameHeader header{};
  std::size_t header_got = 0;
  std::vector<Piece> pieces;
  std::size_t payload_got = 0;
};
using ArrivingList = std::list<Arriving>;

class Intake {
 public:
  Intake(int listener, int stop_fd, HWND window) : listener_(listener), stop_(stop_fd), window_(window) {}
  void run();

 private:
  bool watch(int fd, std::uint32_t events, int operation);
  int wait_milliseconds(Clock::time_point now) const;
  void accept_some();
  void admit(ScopedFd connection);
  void read(ArrivingList::iterator it);
  bool header_taken(ArrivingList::iterator it);
  bool make_room(ArrivingList::iterator it, std::size_t bytes);
  bool drop_oldest();
  void drop(ArrivingList::iterator it, std::optional<FrameStatus> answer);
  void hand_over(ArrivingList::iterator it);
  void expire(Clock::time_point now);
  void rest_listener(Clock::time_point now);
  void wake_listener(Clock::time_point now);

  const int listener_;
  const int stop_;
  const HWND window_;
  ScopedFd epoll_;
  // Oldest first: its deadline is the earliest, and it is the first to give way.
  ArrivingList arriving_;
  std::unordered_map<int, ArrivingList::iterator> by_fd_;
  std::optional<Clock::time_point> listener_rests_until_;
};

bool Intake::watch(int fd, std::uint32_t events, int operation) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  return ::epoll_ctl(epoll_.get(), operation, fd, &event) == 0;
}

void Intake::run() {
  epoll_.reset(::epoll_create1(EPOLL_CLOEXEC));
  if (!epoll_ || !watch(listener_, EPOLLIN, EPOLL_CTL_ADD) || !watch(stop_, EPOLLIN, EPOLL_CTL_ADD)) return;
  epoll_event events[64];
  for (;;) {
    int count = ::epoll_wait(epoll_.get(), events, static_cast<int>(std::size(events)), wait_milliseconds(Clock::now()));
    if (count < 0 && errno != EINTR) return;
    for (int i = 0; i < count; ++i) {
      int fd = events[i].data.fd;
      if (fd == stop_) return;
      if (fd == listener_) {
        accept_some();
        continue;
      }
      // A connection dropped earlier in this turn has left the table; its event is stale.
      if (auto found = by_fd_.find(fd); found != by_fd_.end()) read(found->second);
    }
    auto now = Clock::now();
    expire(now);
    wake_listener(now);
  }
}

int Intake::wait_milliseconds(Clock::time_point now) const {
  std::optional<Clock::time_point> until = listener_rests_until_;
  if (!arriving_.empty() && (!until || arriving_.front().deadline < *until)) until = arriving_.front().deadline;
  if (!until) return -1;
  if (*until <= now) return 0;
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(*until - now);
  return static_cast<int>(wait.count());
}

void Intake::accept_some() {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    ScopedFd connection(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // Out of descriptors (or memory): a frame still arriving gives up its connection.
      if ((errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) && drop_oldest()) continue;
      rest_listener(Clock::now());
      return;
    }
    if (peer_is_same_user(connection.get())) admit(std::move(connection));
  }
}

void Intake::admit(ScopedFd connection) {
  IntakeCharge charge = IntakeCharge::connection();
  if (!charge && drop_oldest()) charge = IntakeCharge::connection();
  if (!charge) {
    write_reply(connection.get(), FrameHeader{}, FrameStatus::busy, 0);
    return;
  }
  int fd = connection.get();
  Arriving& arriving = arriving_.emplace_back();
  arriving.fd = std::move(connection);
  arriving.deadline = Clock::now() + kFrameDeadline;
  arriving.charge = std::move(charge);
  auto it = std::prev(arriving_.end());
  if (!watch(fd, EPOLLIN | EPOLLRDHUP, EPOLL_CTL_ADD)) {
    arriving_.erase(it);
    return;
  }
  by_fd_.emplace(fd, it);
  // A sender writes its frame right after connecting: it is often there already.
  read(it);
}

void Intake::read(ArrivingList::iterator it) {
  Arriving& frame = *it;
  int fd = frame.fd.get();
  std::size_t turn = 0;
  while (turn < kTurnBytes) {
    ssize_t n;
    if (frame.header_got < sizeof frame.header) {
      n = ::recv(fd, reinterpret_cast<char*>(&frame.header) + frame.header_got,
                 sizeof frame.header - frame.header_got, 0);
      if (n > 0) {
        frame.header_got += static_cast<std::size_t>(n);
        turn += static_cast<std::size_t>(n);
        if (frame.header_got == sizeof frame.header && !header_taken(it)) return;
        continue;
      }
    } else if (frame.pieces.empty() || frame.pieces.back().filled == frame.pieces.back().room) {
      // A new piece only for bytes that are there: read a little first.
      const std::size_t remaining = frame.header.payload_size - frame.payload_got;
      BYTE first[4096];
      n = ::recv(fd, first, std::min(sizeof first, remaining), 0);
      if (n > 0) {
        const std::size_t room = std::min(kPiece, remaining);
        if (!make_room(it, room)) return;
        Piece piece{map_bytes(room), room, static_cast<std::size_t>(n)};
        if (!piece.bytes) {
          drop(it, FrameStatus::busy);
          return;
        }
        std::memcpy(piece.bytes.get(), first, piece.filled);
        frame.pieces.push_back(std::move(piece));
      }
    } else {
      // A piece's room never reaches past the payload's end.
      Piece& piece = frame.pieces.back();
      n = ::recv(fd, piece.bytes.get() + piece.filled, piece.room - piece.filled, 0);
      if (n > 0) piece.filled += static_cast<std::size_t>(n);
    }
    if (n > 0) {
      frame.payload_got += static_cast<std::size_t>(n);
      turn += static_cast<std::size_t>(n);
      if (frame.payload_got == frame.header.payload_size) {
        hand_over(it);
        return;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The peer ended or broke its side before the frame was whole: nothing to answer.
    drop(it, std::nullopt);
    return;
  }
}

// Checks a header as soon as it is whole, so that nothing of a frame that will be refused is
// read or held. False when the connection is done with.
bool Intake::header_taken(ArrivingList::iterator it) {
  const FrameHeader& header = it->header;
  if (!valid_request(header)) {
    drop(it, FrameStatus::refused);
    return false;
  }
  if (header.window != reinterpret_cast<std::uintptr_t>(window_)) {
    drop(it, FrameStatus::no_window);
    return false;
  }
  if (!carried_across(header)) {
    drop(it, FrameStatus::not_carried);
    return false;
  }
  if (header.payload_size == 0) {
    hand_over(it);
    return false;
  }
  return true;
}

// Charges a new piece to the frame; when the process holds all it may, the frame still
// arriving that holds the most gives its bytes up. False when this frame was dropped.
bool Intake::make_room(ArrivingList::iterator it, std::size_t bytes) {
  while (!it->charge.add_bytes(bytes)) {
    auto biggest = std::max_element(arriving_.begin(), arriving_.end(), [](const Arriving& a, const Arriving& b) {
      return a.charge.bytes() < b.charge.bytes();
    });
    // What is held belongs to whole frames, or to other windows' endpoints: this one waits
    // for none of them.
    if (biggest->charge.bytes() == 0 || biggest == it) {
      drop(it, FrameStatus::busy);
      return false;
    }
    drop(biggest, FrameStatus::busy);
  }
  return true;
}

bool Intake::drop_oldest() {
  if (arriving_.empty()) return false;
  drop(arriving_.begin(), FrameStatus::busy);
  return true;
}

void Intake::drop(ArrivingList::iterator it, std::optional<FrameStatus> answer) {
  if (answer) write_reply(it->fd.get(), it->header, *answer, 0);
  by_fd_.erase(it->fd.get());
  // Closing the descriptor takes it out of the epoll set.
  arriving_.erase(it);
}

void Intake::hand_over(ArrivingList::iterator it) {
  Frame frame;
  frame.header = it->header;
  // Joining holds the payload twice for the moment of the copy; each piece goes once copied.
  frame.payload.reserve(frame.header.payload_size);
  for (Piece& piece : it->pieces) {
    frame.payload.insert(frame.payload.end(), piece.bytes.get(), piece.bytes.get() + piece.filled);
    piece.bytes.reset();
  }
  ScopedFd connection = std::move(it->fd);
  IntakeCharge charge = std::move(it->charge);
  ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, connection.get(), nullptr);
  by_fd_.erase(connection.get());
  arriving_.erase(it);
  deliver_from_peer(std::move(frame), std::move(connection), std::move(charge));
}

void Intake::expire(Clock::time_point now) {
  while (!arriving_.empty() && arriving_.front().deadline <= now) drop(arriving_.begin(), FrameStatus::expired);
}

void Intake::rest_listener(Clock::time_point now) {
  if (listener_rests_until_ || !watch(listener_, 0, EPOLL_CTL_MOD)) return;
  listener_rests_until_ = now + kListenerRest;
}

void Intake::wake_listener(Clock::time_point now) {
  if (!listener_rests_until_ || now < *listener_rests_until_) return;
  listener_rests_until_.reset();
  watch(listener_, EPOLLIN, EPOLL_CTL_MOD);
}

}  // namespace

IntakeCharge::IntakeCharge(IntakeCharge&& other) noexcept
    : connected_(std::exchange(other.connected_, false)), bytes_(std::exchange(other.bytes_, 0)) {}

IntakeCharge& IntakeCharge::operator=(IntakeCharge&& other) noexcept {
  if (this != &other) {
    release();
    connected_ = std::exchange(other.connected_, false);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

IntakeCharge::~IntakeCharge() { release(); }

IntakeCharge IntakeCharge::connection() {
  Holdings& held = holdings();
  IntakeCharge charge;
  int count = held.connections.load();
  do {
    if (count >= held.max_connections) return charge;
  } while (!held.connections.compare_exchange_weak(count, count + 1));
  charge.connected_ = true;
  return charge;
}

bool IntakeCharge::add_bytes(std::size_t bytes) {
  Holdings& held = holdings();
  std::size_t total = held.bytes.load();
  do {
    if (bytes > kMaxHeldBytes - total) return false;
  } while (!held.bytes.compare_exchange_weak(total, total + bytes));
  bytes_ += bytes;
  return true;
}

void IntakeCharge::release() {
  if (bytes_ > 0) holdings().bytes.fetch_sub(std::exchange(bytes_, 0));
  if (std::exchange(connected_, false)) holdings().connections.fetch_sub(1);
}

void serve_endpoint(int listener, int stop_fd, HWND window) { Intake(listener, stop_fd, window).run(); }

}  // namespace platform::user
