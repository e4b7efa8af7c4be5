// What the registry cases share: calls that must leave the last error alone, reads of one
// value, and values set through the calls themselves.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/win32.h"

namespace regtest {

constexpr DWORD kSentinel = 0xDEAD;
inline constexpr char kKey[] = "Software\\Test";

// Every LSTATUS call below runs through this: the result is returned and the thread's last
// error must stay what it was (registry functions report through their result only).
#define CALL(expr)                                                  \
  [&] {                                                             \
    SetLastError(regtest::kSentinel);                               \
    LSTATUS status_ = (expr);                                       \
    EXPECT_EQ(GetLastError(), regtest::kSentinel) << #expr << " changed the last error"; \
    return status_;                                                 \
  }()

struct Read {
  LSTATUS status;
  DWORD type;
  std::string data;
};

inline Read query(HKEY key, const char* name) {
  Read r{0, REG_NONE, {}};
  BYTE buffer[4096];
  DWORD size = sizeof buffer;
  r.status = CALL(RegQueryValueExA(key, name, nullptr, &r.type, buffer, &size));
  if (r.status == ERROR_SUCCESS) r.data.assign(reinterpret_cast<char*>(buffer), size);
  return r;
}

inline Read query(const char* path, const char* name, REGSAM access = KEY_READ) {
  HKEY key = nullptr;
  LSTATUS status = CALL(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, access, &key));
  if (status != ERROR_SUCCESS) return Read{status, REG_NONE, {}};
  Read r = query(key, name);
  EXPECT_EQ(CALL(RegCloseKey(key)), ERROR_SUCCESS);
  return r;
}

inline std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

inline void expect_value(const char* path, const char* name, DWORD type, const std::string& data) {
  Read r = query(path, name);
  EXPECT_EQ(r.status, ERROR_SUCCESS) << name;
  EXPECT_EQ(r.type, type) << name;
  EXPECT_EQ(r.data, data) << name;
}

inline void expect_missing(const char* path, const char* name) {
  EXPECT_EQ(query(path, name).status, ERROR_FILE_NOT_FOUND) << name;
}

// Sets one value of HKEY_CURRENT_USER\path, creating the key.
inline void set_value(const char* path, const char* name, DWORD type, const std::string& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace regtest
