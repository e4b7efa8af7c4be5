// What a download needs to tell a whole body from a cut one: the announced Content-Length
// through HttpQueryInfoA, and a chunked body that ends without its last chunk failing the read.
// Expected values: learn.microsoft.com, "HttpQueryInfoA" and "Query Info Flags"
// (HTTP_QUERY_CONTENT_LENGTH = 5; ERROR_HTTP_HEADER_NOT_FOUND = 12150 when the response has none).
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"
#include "tests/support/http_peer.h"
#include "tests/support/temp_machine.h"

namespace {

constexpr DWORD kSentinel = 0xDEAD;

class ContentLengthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = InternetOpenA("txnet-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override { InternetCloseHandle(session_); }

  HINTERNET open(const std::string& path) {
    return InternetOpenUrlA(session_, peer_.url(path).c_str(), nullptr, 0, 0, 0);
  }

  // Reads until the end of the body or a failed read (its result), counting the bytes.
  static bool read_to_the_end(HINTERNET file, std::size_t* total) {
    char buffer[10240];
    DWORD got = 0;
    while (InternetReadFile(file, buffer, sizeof buffer, &got)) {
      if (got == 0) return true;
      *total += got;
    }
    return false;
  }

  txtest::TempMachine machine_;
  txtest::HttpPeer peer_;
  HINTERNET session_ = nullptr;
};

TEST_F(ContentLengthTest, AnnouncedLengthAsTextAndNumber) {
  struct Case {
    const char* path;
    const char* text;  // nullptr: no Content-Length
  } cases[] = {
      {"bytes/25000", "25000"},
      {"empty", "0"},
      {"short/100000", "100000"},  // what was announced, not what arrives
      {"chunked/25000", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HINTERNET file = open(c.path);
    ASSERT_NE(file, nullptr);
    char text[32] = {};
    DWORD size = sizeof text;
    DWORD number = kSentinel;
    DWORD number_size = sizeof number;
    SetLastError(kSentinel);
    BOOL got_text = HttpQueryInfoA(file, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr);
    BOOL got_number = HttpQueryInfoA(file, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &number,
                                     &number_size, nullptr);
    if (c.text) {
      EXPECT_TRUE(got_text);
      EXPECT_STREQ(text, c.text);
      EXPECT_EQ(size, std::string(c.text).size());
      EXPECT_TRUE(got_number);
      EXPECT_EQ(number, std::stoul(c.text));
    } else {
      EXPECT_FALSE(got_text);
      EXPECT_FALSE(got_number);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
    }
    InternetCloseHandle(file);
  }
}

TEST_F(ContentLengthTest, ChunkedBodyIsReadToItsLastChunk) {
  HINTERNET file = open("chunked/100000");
  ASSERT_NE(file, nullptr);
  std::size_t total = 0;
  EXPECT_TRUE(read_to_the_end(file, &total));
  EXPECT_EQ(total, 100000u);
  InternetCloseHandle(file);
}

// What a chunked body cut before its last chunk gives is not documented (InternetReadFile
// documents TRUE with 0 bytes for the end of the data); this layer fails the read, so that a
// download without a Content-Length still tells a cut body from a whole one.
// @posix-only: undocumented: a body cut short (a reset, a close before its Content-Length or its
//     last chunk) fails the read in this layer; Wine ends it as a whole body
TEST_F(ContentLengthTest, ChunkedBodyIsWholeOnlyWithItsLastChunk) {
  HINTERNET file = open("chunked-cut/100000");
  ASSERT_NE(file, nullptr);
  std::size_t total = 0;
  EXPECT_FALSE(read_to_the_end(file, &total));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CONNECTION_ABORTED));
  EXPECT_LE(total, 50000u);
  InternetCloseHandle(file);
}

}  // namespace
