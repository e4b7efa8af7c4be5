// The Internet cases' own session and helpers, shared by the cases that run on Windows as well
// (internet_test.cpp) and those about this layer's machinery (internet_machinery_test.cpp).
// One named fixture class: GoogleTest needs the same class for every case of a suite.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/win32.h"
#include "tests/support/temp_machine.h"

namespace wininet_test {

constexpr DWORD kSentinel = 0xDEAD;

inline std::string pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 256);
  return bytes;
}

class InternetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = InternetOpenA("txnet-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override { InternetCloseHandle(session_); }

  void hosts(const std::string& lines) {
    machine_.write_file("C:\\Windows\\System32\\drivers\\etc\\hosts", "# test hosts\n" + lines);
  }

  HINTERNET open(const std::string& url, DWORD flags = 0) {
    return InternetOpenUrlA(session_, url.c_str(), nullptr, 0, flags, 0);
  }

  // The open's failure and its last error.
  DWORD open_error(const std::string& url, DWORD flags = 0) {
    SetLastError(kSentinel);
    HINTERNET file = open(url, flags);
    if (file) {
      InternetCloseHandle(file);
      return ERROR_SUCCESS;
    }
    return GetLastError();
  }

  static DWORD status(HINTERNET file) {
    DWORD value = 0, size = sizeof value;
    EXPECT_TRUE(HttpQueryInfoA(file, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr));
    return value;
  }

  // The whole body in reads of `size`; false (with *error) when a read failed.
  static bool read_all(HINTERNET file, std::string* body, DWORD size = 10240, DWORD* error = nullptr) {
    std::string buffer(size, '\0');
    for (;;) {
      DWORD got = 0xFFFF;
      SetLastError(kSentinel);
      if (!InternetReadFile(file, buffer.data(), size, &got)) {
        if (error) *error = GetLastError();
        return false;
      }
      if (got == 0) return true;
      body->append(buffer, 0, got);
    }
  }

  txtest::TempMachine machine_;
  HINTERNET session_ = nullptr;
};

}  // namespace wininet_test
