// Setting the thread's last error from a failed host call, inside kernel32.
#pragma once

#include "platform/kernel32/kernel.h"
#include "platform/machine/errno_table.h"

namespace platform {

// Sets the calling thread's last error from errno and returns it.
inline DWORD set_last_error_from_errno(int error) {
  DWORD code = win32_error_from_errno(error);
  SetLastError(code);
  return code;
}

}  // namespace platform
