// System messages whose parameters are pointers. Posting one fails with
// ERROR_MESSAGE_SYNC_ONLY, as PostMessage documents for every message below WM_USER whose
// parameters include pointers: the sender would free the memory before the receiver read it.
// Between processes only the ones whose data the window endpoint carries are sent (WM_COPYDATA);
// every other message below WM_USER, and every message from WM_USER up, is a pair of numbers.
#pragma once

#include "platform/types.h"

namespace platform::user {

// True when the message (with this wParam) is below WM_USER and its wParam or lParam is
// documented as a pointer, also one that may be NULL.
bool carries_pointers(UINT message, WPARAM wParam);

}  // namespace platform::user
