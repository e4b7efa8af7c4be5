// The Internet module's own machinery: names looked up in the machine's hosts file (Wine reads
// no hosts file of its prefix, docs/windows-build.md), the bounded memory of a streamed body,
// and libcurl mapped only while a handle needs it.
// @posix-only-file: the Internet module's machinery: the machine's hosts file, the memory bound
//     of a streamed body, libcurl mapped only while a handle needs it
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/machine/curl_library.h"
#include "platform/win32.h"
#include "tests/platform/wininet/internet_fixture.h"
#include "tests/support/http_peer.h"
#include "tests/support/mapped_library.h"
#include "tests/support/temp_machine.h"

namespace {

using wininet_test::InternetTest;
using wininet_test::pattern;

TEST_F(InternetTest, HostsFileNameOfAClosedPortCannotConnect) {
  hosts("127.0.0.1 closed.test\n");
  EXPECT_EQ(open_error("http://closed.test:" + std::to_string(txtest::closed_port()) + "/"),
            static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
}

// Every hop is resolved through the hosts file, not only the first.
TEST_F(InternetTest, RedirectToAnotherHostUsesTheHostsFile) {
  txtest::HttpPeer peer;
  hosts("127.0.0.1 first.test\n127.0.0.1   second.test   # a comment\n");
  HINTERNET file = open(peer.url("to/302?" + peer.url("bytes/50", "second.test"), "first.test"));
  ASSERT_NE(file, nullptr);
  std::string body;
  EXPECT_TRUE(read_all(file, &body));
  EXPECT_EQ(body, pattern(50));
  InternetCloseHandle(file);
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's runtime (compiler-rt's allocator interface).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
// AddressSanitizer quarantines freed memory, so the process grows with every chunk a stream
// ever allocated; what the stream holds is the live heap.
long held_kib() { return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024); }
#else
long held_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}
#endif

// The body streams: reading a large body never holds more than a chunk beside the caller's buffer.
TEST_F(InternetTest, LargeBodyStreamsInBoundedMemory) {
  txtest::HttpPeer peer;
  constexpr std::size_t kSize = 96u << 20;
  HINTERNET file = open(peer.url("big/" + std::to_string(kSize)));
  ASSERT_NE(file, nullptr);
  const long before = held_kib();
  long most = before;
  char buffer[10240];
  std::size_t total = 0;
  DWORD got = 0;
  while (InternetReadFile(file, buffer, sizeof buffer, &got) && got > 0) {
    total += got;
    most = std::max(most, held_kib());
  }
  EXPECT_EQ(total, kSize);
  EXPECT_LT(most - before, 16 * 1024);
  InternetCloseHandle(file);
}

// libcurl is loaded by the first Internet handle and unloaded with the last (a sanitized build
// keeps it); the next session loads it again. Handles are closed children first, as WinINet
// requires ("Client applications must close all HINTERNET handles derived from the HINTERNET
// handle to be closed before calling InternetCloseHandle", learn.microsoft.com, "About
// HINTERNET Handles").
TEST(InternetLibraryTest, LibcurlIsMappedOnlyWhileAHandleIsOpen) {
  txtest::TempMachine machine;
  txtest::HttpPeer peer;
  if (platform::kCurlUnloads) {
    EXPECT_FALSE(txtest::library_mapped("libcurl.so"));
  }
  for (int round = 0; round < 2; ++round) {
    HINTERNET session = InternetOpenA("txnet-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(txtest::library_mapped("libcurl.so"));
    HINTERNET file = InternetOpenUrlA(session, peer.url("bytes/25000").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(file, nullptr);
    std::string buffer(30000, '\0');
    DWORD got = 0;
    EXPECT_TRUE(InternetReadFile(file, buffer.data(), 30000, &got));
    EXPECT_EQ(buffer.substr(0, got), pattern(25000).substr(0, got));
    EXPECT_GT(got, 0u);
    EXPECT_TRUE(InternetCloseHandle(file));
    EXPECT_TRUE(txtest::library_mapped("libcurl.so")) << "the session still needs it";
    EXPECT_TRUE(InternetCloseHandle(session));
    EXPECT_EQ(txtest::library_mapped("libcurl.so"), !platform::kCurlUnloads) << "round " << round;
  }
}

}  // namespace
