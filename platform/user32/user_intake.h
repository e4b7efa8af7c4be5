// Taking request frames from the peers of a window's endpoint. One thread per endpoint reads
// every connection as its bytes arrive, so a slow, silent or flooding peer holds up no other
// sender, and the endpoint holds no more of a frame than has arrived.
//
// The bounds, all set in user_intake.cpp:
//   a frame        its 48-byte header, then a payload of at most kMaxPayload (64 MiB) that is
//                  kept in 64 KiB pieces as it arrives and joined once it is whole
//   its deadline   a frame must arrive whole within 2 s of its connection being accepted, or
//                  the connection is answered FrameStatus::expired and closed
//   in all         for the whole process, 128 MiB of frames (the pieces of frames still
//                  arriving and the payloads waiting for their procedure) and a number of
//                  connections (half the descriptor limit, at most 1024)
//   when full      a new connection takes the place of the oldest frame still arriving, and a
//                  piece that finds the bytes in use takes those of the frame still arriving
//                  that holds the most; what cannot be made room for is answered
//                  FrameStatus::busy. A frame that is whole is never dropped.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace platform::user {

// One connection and the bytes of its frame, counted against the process's bounds until the
// charge ends (once the request is answered).
class IntakeCharge {
 public:
  IntakeCharge() = default;
  IntakeCharge(IntakeCharge&& other) noexcept;
  IntakeCharge& operator=(IntakeCharge&& other) noexcept;
  IntakeCharge(const IntakeCharge&) = delete;
  IntakeCharge& operator=(const IntakeCharge&) = delete;
  ~IntakeCharge();

  // A charge for one more connection, or an empty one (false) when the process has as many as
  // it may.
  static IntakeCharge connection();
  explicit operator bool() const { return connected_; }
  // Adds bytes; false, adding nothing, when the process would hold more than it may.
  bool add_bytes(std::size_t bytes);
  std::size_t bytes() const { return bytes_; }
  void release();

 private:
  bool connected_ = false;
  std::size_t bytes_ = 0;
};

// Serves the endpoint's listening socket on the calling thread until stop_fd becomes readable.
// Each whole request frame for `window` goes to deliver_from_peer; a broken frame, one for
// another window and one whose message does not cross processes are answered here.
void serve_endpoint(int listener, int stop_fd, HWND window);

}  // namespace platform::user
