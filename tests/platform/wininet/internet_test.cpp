// Conformance of the Internet module against real HTTP(S) servers on loopback.
// Expected values: learn.microsoft.com, "InternetOpenUrlA", "InternetReadFile", "HttpQueryInfoA"
// and "WinINet error codes" (wininet.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/win32.h"
#include "tests/platform/wininet/internet_fixture.h"
#include "tests/support/http_peer.h"
#include "tests/support/test_ca.h"

namespace {

using wininet_test::InternetTest;
using wininet_test::kSentinel;
using wininet_test::pattern;

TEST_F(InternetTest, ReadFillsTheBufferAndEndsWithTrueAndZeroBytes) {
  txtest::HttpPeer peer;
  HINTERNET file = open(peer.url("bytes/25000"));
  ASSERT_NE(file, nullptr);
  std::string buffer(10240, '\0'), body;
  DWORD sizes[] = {10240, 10240, 4520, 0, 0};
  for (DWORD expected : sizes) {
    DWORD got = 0xFFFF;
    SetLastError(kSentinel);
    ASSERT_TRUE(InternetReadFile(file, buffer.data(), 10240, &got));
    EXPECT_EQ(got, expected);
    body.append(buffer, 0, got);
  }
  EXPECT_EQ(body, pattern(25000));
  EXPECT_TRUE(InternetCloseHandle(file));
}

TEST_F(InternetTest, EmptyBodyEndsAtOnce) {
  txtest::HttpPeer peer;
  HINTERNET file = open(peer.url("empty"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(status(file), 200u);
  std::string body;
  EXPECT_TRUE(read_all(file, &body));
  EXPECT_EQ(body, "");
  InternetCloseHandle(file);
}

TEST_F(InternetTest, UserAgentOfTheSessionIsSent) {
  txtest::HttpPeer peer;
  HINTERNET file = open(peer.url("agent"));
  ASSERT_NE(file, nullptr);
  std::string body;
  EXPECT_TRUE(read_all(file, &body));
  EXPECT_EQ(body, "txnet-test");
  InternetCloseHandle(file);
}

// An HTTP error status is a response like any other: the open succeeds and the page is readable.
TEST_F(InternetTest, ErrorStatusOpensAndIsReadable) {
  txtest::HttpPeer peer;
  HINTERNET file = open(peer.url("notfound"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(status(file), 404u);
  std::string body;
  EXPECT_TRUE(read_all(file, &body));
  EXPECT_NE(body.find("404 Not Found"), std::string::npos);
  InternetCloseHandle(file);
}

// HttpQueryInfoA: on success the length excludes the NUL; when the buffer is short the call
// fails with ERROR_INSUFFICIENT_BUFFER and the length holds the size needed (NUL included).
TEST_F(InternetTest, QueryStatusBufferRules) {
  txtest::HttpPeer peer;
  HINTERNET file = open(peer.url("notfound"));
  ASSERT_NE(file, nullptr);

  char text[8] = "xxxxxxx";
  DWORD size = 4;
  SetLastError(kSentinel);
  ASSERT_TRUE(HttpQueryInfoA(file, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(text, "404");

  DWORD number = 0;
  size = sizeof number - 1;
  SetLastError(kSentinel);
  EXPECT_FALSE(HttpQueryInfoA(file, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &number, &size, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, sizeof(DWORD));

  SetLastError(kSentinel);
  EXPECT_FALSE(HttpQueryInfoA(session_, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
  InternetCloseHandle(file);
}

// A text buffer without room for the NUL is too small ("Appendix B: Using Buffers": the size
// needed includes the null terminator).
// @wine-divergence
//   windows: a text buffer too small for the string and its NUL fails with
//     ERROR_INSUFFICIENT_BUFFER, the length set to the size needed, NUL included
//   source: learn.microsoft.com/windows/win32/wininet/appendix-b-using-buffers;
//     nf-wininet-httpqueryinfoa (lpdwBufferLength)
//   wine: HttpQueryInfoA answers TRUE for "404" in a 3-byte buffer and sets the length to
//     0xFFFFFFFF
TEST_F(InternetTest, QueryStatusTextNeedsRoomForItsNul) {
  txtest::HttpPeer peer;
  HINTERNET file = open(peer.url("notfound"));
  ASSERT_NE(file, nullptr);
  char text[8] = "xxxxxxx";
  DWORD size = 3;
  SetLastError(kSentinel);
  EXPECT_FALSE(HttpQueryInfoA(file, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 4u);
  InternetCloseHandle(file);
}

// A transfer that ends before its body does is a failed read, never the end of the body. Not
// documented (InternetReadFile documents TRUE with 0 bytes for the end of the data): this
// layer's choice, so that a cut body is never taken for a whole one.
// @posix-only: undocumented: a body cut short (a reset, a close before its Content-Length or its
//     last chunk) fails the read in this layer; Wine ends it as a whole body
TEST_F(InternetTest, BrokenTransfersFailTheRead) {
  txtest::HttpPeer peer;
  struct Case {
    const char* path;
    DWORD error;
  } cases[] = {
      {"drop/100000", ERROR_INTERNET_CONNECTION_RESET},     // connection reset mid-body
      {"short/100000", ERROR_INTERNET_CONNECTION_ABORTED},  // closed before Content-Length was reached
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HINTERNET file = open(peer.url(c.path));
    ASSERT_NE(file, nullptr);
    std::string body;
    DWORD error = 0;
    EXPECT_FALSE(read_all(file, &body, 10240, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_LT(body.size(), 100000u);
    InternetCloseHandle(file);
  }
}

// The receive time-out (INTERNET_OPTION_RECEIVE_TIMEOUT) also bounds a stall in mid-body. The
// peer stalls for 20 s, far beyond the time-out, and then ends the connection.
// @wine-divergence
//   windows: the receive time-out bounds the wait for data on the connection (a socket receive),
//     so a body that stalls fails the read with ERROR_INTERNET_TIMEOUT
//   source: learn.microsoft.com, HKLMReceiveTimeOut
//     (microsoft-windows-ie-clientnetworkprotocolimplementation); wininet-errors
//     (ERROR_INTERNET_TIMEOUT)
//   wine: InternetReadFile waits out the 20 s stall despite INTERNET_OPTION_RECEIVE_TIMEOUT 500
//     ms, then ends the body with TRUE and 0 bytes
TEST_F(InternetTest, StallInMidBodyTimesOut) {
  txtest::HttpPeer peer;
  DWORD timeout = 500;
  ASSERT_TRUE(InternetSetOptionA(session_, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout));
  HINTERNET file = open(peer.url("stall/100000/20"));
  ASSERT_NE(file, nullptr);
  std::string body;
  DWORD error = 0;
  EXPECT_FALSE(read_all(file, &body, 10240, &error));
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  EXPECT_EQ(body, pattern(1000));
  InternetCloseHandle(file);
}

// @wine-divergence
//   windows: an option of the wrong length fails with ERROR_INTERNET_BAD_OPTION_LENGTH
//   source: learn.microsoft.com/windows/win32/wininet/wininet-errors
//     (ERROR_INTERNET_BAD_OPTION_LENGTH)
//   wine: InternetSetOptionA accepts INTERNET_OPTION_RECEIVE_TIMEOUT with a length of 2
TEST_F(InternetTest, TimeoutOptionOfTheWrongLengthIsRefused) {
  DWORD timeout = 500;
  SetLastError(kSentinel);
  EXPECT_FALSE(InternetSetOptionA(session_, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_BAD_OPTION_LENGTH));
}

TEST_F(InternetTest, OpenFailuresCarryWinInetErrors) {
  int closed = txtest::closed_port();
  struct Case {
    std::string url;
    DWORD error;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(closed) + "/", ERROR_INTERNET_CANNOT_CONNECT},
      // Unknown to every resolver: the name is reserved (RFC 2606).
      {"http://nowhere.invalid/", ERROR_INTERNET_NAME_NOT_RESOLVED},
      {"gopher://127.0.0.1/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"no url at all", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(open_error(c.url), c.error);
  }
}

// An IP literal without its closing bracket is no host at all (RFC 3986, IP-literal), so the
// URL is invalid before any name is looked up.
// @wine-divergence
//   windows: a URL whose IP literal lacks its ']' is invalid: ERROR_INTERNET_INVALID_URL
//   source: learn.microsoft.com/windows/win32/wininet/wininet-errors
//     (ERROR_INTERNET_INVALID_URL); RFC 3986 3.2.2 (IP-literal)
//   wine: InternetOpenUrlA looks the text up as a name: ERROR_INTERNET_NAME_NOT_RESOLVED
TEST_F(InternetTest, UnclosedAddressBracketIsAnInvalidUrl) {
  EXPECT_EQ(open_error("http://[::1/"), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL));
}

TEST_F(InternetTest, HandlesAreChecked) {
  txtest::HttpPeer peer;
  char buffer[16];
  DWORD got = 0;
  SetLastError(kSentinel);
  EXPECT_FALSE(InternetReadFile(session_, buffer, sizeof buffer, &got));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));

  HINTERNET file = open(peer.url("bytes/10"));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(InternetCloseHandle(file));
  SetLastError(kSentinel);
  EXPECT_FALSE(InternetCloseHandle(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(kSentinel);
  EXPECT_FALSE(InternetReadFile(file, buffer, sizeof buffer, &got));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(InternetOpenUrlA(reinterpret_cast<HINTERNET>(0x1234), peer.url("bytes/1").c_str(), nullptr, 0, 0, 0),
            nullptr);
}

// Undocumented: which error a value that was never a handle gives. This layer answers
// ERROR_INVALID_HANDLE, as for a closed one.
// @posix-only: undocumented: the error for a value that was never an Internet handle, and whether
//     WinINet follows a 308 redirect by itself; this layer pins ERROR_INVALID_HANDLE and follows
//     it
TEST_F(InternetTest, ValueThatWasNeverAHandleIsInvalid) {
  txtest::HttpPeer peer;
  SetLastError(kSentinel);
  EXPECT_EQ(InternetOpenUrlA(reinterpret_cast<HINTERNET>(0x1234), peer.url("bytes/1").c_str(), nullptr, 0, 0, 0),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// WinINet follows redirects of a GET by itself unless INTERNET_FLAG_NO_AUTO_REDIRECT is given
// (InternetOpenUrlA's flags).
TEST_F(InternetTest, RedirectsAreFollowed) {
  txtest::HttpPeer peer;
  for (const char* code : {"301", "302", "303", "307"}) {
    SCOPED_TRACE(code);
    HINTERNET file = open(peer.url(std::string("redirect/") + code + "/2/bytes/300"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(status(file), 200u);
    std::string body;
    EXPECT_TRUE(read_all(file, &body));
    EXPECT_EQ(body, pattern(300));
    InternetCloseHandle(file);
  }

  HINTERNET file = open(peer.url("redirect/302/1/bytes/1"), INTERNET_FLAG_NO_AUTO_REDIRECT);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(status(file), 302u);
  InternetCloseHandle(file);
}

// Undocumented for WinINet: 308 (RFC 7538) lets a client follow it by itself; this layer does.
// @posix-only: undocumented: the error for a value that was never an Internet handle, and whether
//     WinINet follows a 308 redirect by itself; this layer pins ERROR_INVALID_HANDLE and follows
//     it
TEST_F(InternetTest, PermanentRedirect308IsFollowed) {
  txtest::HttpPeer peer;
  HINTERNET file = open(peer.url("redirect/308/2/bytes/300"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(status(file), 200u);
  std::string body;
  EXPECT_TRUE(read_all(file, &body));
  EXPECT_EQ(body, pattern(300));
  InternetCloseHandle(file);
}

// The "WinINet error codes" text of ERROR_HTTP_REDIRECT_FAILED: "default is five attempts".
// @wine-divergence
//   windows: redirects are followed five times; the sixth fails with ERROR_HTTP_REDIRECT_FAILED
//   source: learn.microsoft.com/windows/win32/wininet/wininet-errors (ERROR_HTTP_REDIRECT_FAILED:
//     default is five attempts)
//   wine: follows six redirects and succeeds
TEST_F(InternetTest, RedirectLimitIsFive) {
  txtest::HttpPeer peer;
  EXPECT_EQ(open_error(peer.url("redirect/302/5/bytes/1")), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(open_error(peer.url("redirect/302/6/bytes/1")), static_cast<DWORD>(ERROR_HTTP_REDIRECT_FAILED));
}

// The server's certificate names "localhost", which every resolver knows (no hosts file is
// needed, and Wine reads none); the same peer reached as 127.0.0.1 shows a name the
// certificate does not hold.
class InternetTlsTest : public InternetTest {
 protected:
  void SetUp() override {
    InternetTest::SetUp();
    ca_ = std::make_unique<txtest::TestCa>(machine_, "C:\\pki", kHost);
  }
  static constexpr const char* kHost = "localhost";
  std::unique_ptr<txtest::TestCa> ca_;
};

TEST_F(InternetTlsTest, TrustedCertificateOpens) {
  ca_->trust();
  txtest::HttpPeer peer(ca_->server_pem(), ca_->server_key());
  HINTERNET file = open(peer.url("bytes/5000", kHost, true));
  ASSERT_NE(file, nullptr) << GetLastError();
  std::string body;
  EXPECT_TRUE(read_all(file, &body));
  EXPECT_EQ(body, pattern(5000));
  InternetCloseHandle(file);
}

// Certificate failures fail the open when no INTERNET_FLAG_IGNORE_CERT_* flag is given.
// @wine-divergence
//   windows: an unknown authority fails the open with ERROR_INTERNET_INVALID_CA, a host name the
//     certificate does not hold with ERROR_INTERNET_SEC_CERT_CN_INVALID
//   source: learn.microsoft.com/windows/win32/wininet/wininet-errors
//   wine: both fail with ERROR_INTERNET_SEC_CERT_REV_FAILED (12057)
TEST_F(InternetTlsTest, CertificateErrorsFailTheOpen) {
  txtest::HttpPeer peer(ca_->server_pem(), ca_->server_key());
  EXPECT_EQ(open_error(peer.url("bytes/1", kHost, true)), static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
  ca_->trust();
  EXPECT_EQ(open_error(peer.url("bytes/1", "127.0.0.1", true)),
            static_cast<DWORD>(ERROR_INTERNET_SEC_CERT_CN_INVALID));
}

// http to https is followed; https to http needs INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP
// (InternetOpenUrlA's flags). The error number without the flag is unverified: it pins
// ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR, the code WinINet names for that redirect.
// @wine-divergence
//   windows: a redirect from https to http is detected unless
//     INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP is given
//   source: learn.microsoft.com/windows/win32/api/wininet/nf-wininet-internetopenurla
//     (INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP); wininet-errors
//     (ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR)
//   wine: follows it without the flag and succeeds
TEST_F(InternetTlsTest, RedirectsBetweenSchemes) {
  ca_->trust();
  txtest::HttpPeer secure(ca_->server_pem(), ca_->server_key());
  txtest::HttpPeer plain;
  EXPECT_EQ(open_error(plain.url("to/302?" + secure.url("bytes/1", kHost, true))),
            static_cast<DWORD>(ERROR_SUCCESS));
  std::string down = secure.url("to/302?" + plain.url("bytes/1"), kHost, true);
  EXPECT_EQ(open_error(down), static_cast<DWORD>(ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR));
  EXPECT_EQ(open_error(down, INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP), static_cast<DWORD>(ERROR_SUCCESS));
}

}  // namespace
