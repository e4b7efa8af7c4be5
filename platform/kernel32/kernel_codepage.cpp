// kernel32 code page conversion over the machine's code pages (machine/codepage.h).
#include "platform/kernel32/kernel_codepage.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel32/kernel.h"
#include "platform/machine/codepage.h"

int MultiByteToWideChar(UINT codePage, DWORD, LPCCH multiByte, int multiByteCount, LPWSTR wide,
                        int wideCount) {
  if (!multiByte || multiByteCount == 0 || wideCount < 0 || (wideCount > 0 && !wide)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t length = multiByteCount < 0 ? std::strlen(multiByte) + 1 : static_cast<std::size_t>(multiByteCount);
  std::u16string result = platform::to_utf16(std::string_view(multiByte, length), platform::resolve_code_page(codePage));
  if (wideCount == 0) return static_cast<int>(result.size());
  if (result.size() > static_cast<std::size_t>(wideCount)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy_n(result.data(), result.size(), wide);
  return static_cast<int>(result.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideCount, LPSTR multiByte,
                        int multiByteCount, LPCCH, LPBOOL usedDefaultChar) {
  if (!wide || wideCount == 0 || multiByteCount < 0 || (multiByteCount > 0 && !multiByte)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t length = 0;
  if (wideCount < 0) {
    while (wide[length] != 0) ++length;
    ++length;
  } else {
    length = static_cast<std::size_t>(wideCount);
  }
  std::string result = platform::from_utf16(std::u16string_view(wide, length), platform::resolve_code_page(codePage));
  if (usedDefaultChar) *usedDefaultChar = FALSE;
  if (multiByteCount == 0) return static_cast<int>(result.size());
  if (result.size() > static_cast<std::size_t>(multiByteCount)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy_n(result.data(), result.size(), multiByte);
  return static_cast<int>(result.size());
}
