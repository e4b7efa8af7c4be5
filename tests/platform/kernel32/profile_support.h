// What the profile cases share: the file they use, a read into a guarded buffer, and UTF-16
// file bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/win32.h"

namespace profiletest {

inline constexpr DWORD kSentinel = 0xDEAD;
inline constexpr const char* kFile = "C:\\cfg\\test.ini";

struct Read {
  DWORD result;
  DWORD error;
  std::string text;  // the first `result` characters, plus what follows when asked
};

// Reads into a buffer of `size` with guard bytes behind it, and checks nothing past it moved.
inline Read read_string(const char* section, const char* key, const char* fallback, DWORD size,
                 const char* file = kFile, std::size_t extra = 1) {
  std::string buffer(size + 8, 'X');
  SetLastError(kSentinel);
  DWORD result = GetPrivateProfileStringA(section, key, fallback, size ? buffer.data() : nullptr, size, file);
  DWORD error = GetLastError();
  EXPECT_EQ(buffer.substr(size), std::string(8, 'X')) << "written past nSize " << size;
  std::size_t shown = std::min<std::size_t>(result + extra, size);
  return {result, error, buffer.substr(0, shown)};
}

inline std::string value_of(const char* section, const char* key, const char* file = kFile) {
  return read_string(section, key, "<default>", 4096, file, 0).text;
}

inline std::string utf16le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

}  // namespace profiletest
