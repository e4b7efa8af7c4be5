// Conformance: messages between processes, against a real window in a helper process
// (tests/helpers/tx_window_host.cpp). Expected values: learn.microsoft.com, SendMessageA
// ("the sending thread is blocked until the receiving thread processes the message"; incoming
// sent messages are processed inside GetMessage), PostMessageA, WM_COPYDATA ("the receiving
// application gets cbData bytes"), FindWindowA, System Error Codes (1400).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/user32/window_host.h"
#include "tests/support/wide.h"

namespace {

constexpr char kClass[] = "TxHostClass";
constexpr char kTitle[] = "tx host window";

LRESULT fnv1a(const std::string& bytes) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
  return static_cast<LRESULT>(hash);
}

class UserProcess : public txtest::WindowHostTest {
 protected:
  UserProcess() : WindowHostTest(kClass, kTitle) {}
};

void expect_window_gone(HWND window) {
  SetLastError(0xDEAD);
  EXPECT_EQ(SendMessageA(window, WM_USER + 1, 1, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  SetLastError(0xDEAD);
  EXPECT_FALSE(PostMessageA(window, WM_USER + 1, 1, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(FindWindowA(kClass, kTitle), nullptr);
}

TEST_F(UserProcess, SentMessagesRunInsideGetMessageAndPostedOnesAreDispatched) {
  EXPECT_EQ(SendMessageA(window_, WM_USER + 1, 20, 2), 42);
  EXPECT_TRUE(PostMessageA(window_, WM_USER + 2, 5, -6));
  // A sent message would overtake the posted one (GetMessageA serves sent messages first), and
  // WM_CLOSE would drop it with the window: let it come through first.
  for (int i = 0; i < 1000 && log_lines().size() < 2; ++i) Sleep(10);
  EXPECT_EQ(SendMessageA(window_, WM_COMMAND, 105, 0), 1105);
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(window_, &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(host_));
  // WM_CLOSE through the default procedure destroys the window; WM_DESTROY posts the quit (0).
  EXPECT_EQ(close_host(), 0);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"sent 1025 20 2", "posted 1026 5 -6", "command 105", "close"}));
  expect_window_gone(window_);
}

// A log line against its expected form, word by word; "*" stands for a word that the
// documentation leaves open.
bool matches(const std::string& line, const std::string& pattern) {
  std::istringstream got(line);
  std::istringstream want(pattern);
  std::string a, b;
  while (want >> b) {
    if (!(got >> a) || (b != "*" && a != b)) return false;
  }
  return !(got >> a);
}

// COPYDATASTRUCT: cbData is the size of the data lpData points to, and lpData may be NULL.
// Nothing says whether an empty buffer arrives as NULL, nor what cbData a NULL lpData arrives
// with: those parts are left open ("*"; Wine gives lpData for an empty buffer and cbData 0
// with NULL, this layer NULL and the sender's cbData).
TEST_F(UserProcess, CopyDataCarriesExactlyCbDataBytes) {
  std::string big(64 * 1024, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  const LRESULT no_bytes[] = {fnv1a(""), -1};  // the answer for lpData or for NULL
  struct Case {
    const char* name;
    std::string bytes;
    bool null_data;
    DWORD cb;
    std::vector<LRESULT> answers;
    const char* line;
  } cases[] = {
      {"no bytes", "", false, 0, {no_bytes[0], no_bytes[1]}, "copydata 9 0 *"},
      {"three, no zero byte", "abc", false, 3, {fnv1a("abc")}, "copydata 9 3 data"},
      {"64 KiB", big, false, 65536, {fnv1a(big)}, "copydata 9 65536 data"},
      {"NULL lpData", "", true, 2, {-1}, "copydata 9 * null"},
  };
  for (auto& c : cases) {
    COPYDATASTRUCT data{9, c.cb, c.null_data ? nullptr : c.bytes.data()};
    LRESULT answer = SendMessageA(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_NE(std::find(c.answers.begin(), c.answers.end(), answer), c.answers.end()) << c.name << ": " << answer;
  }
  close_host();
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_TRUE(matches(lines[i], cases[i].line)) << lines[i];
  EXPECT_EQ(lines.back(), "close");
}

TEST_F(UserProcess, FindWindowMatchesClassOrTitleAcrossProcesses) {
  EXPECT_EQ(FindWindowA(kClass, nullptr), window_);
  EXPECT_EQ(FindWindowA("txhostCLASS", nullptr), window_);  // class names ignore case
  EXPECT_EQ(FindWindowA(nullptr, kTitle), window_);
  EXPECT_EQ(FindWindowW(TX_WIDE("TxHostClass"), TX_WIDE("tx host window")), window_);
  EXPECT_EQ(FindWindowA(kClass, "another title"), nullptr);
  EXPECT_EQ(FindWindowA("OtherClass", nullptr), nullptr);
  EXPECT_TRUE(IsWindow(window_));
}

TEST_F(UserProcess, AKilledProcessesWindowFailsWithInvalidWindowHandle) {
  kill_host();
  expect_window_gone(window_);
}

TEST_F(UserProcess, TenThousandPostsArriveAllInOrder) {
  constexpr int kPosts = 10000;
  for (int i = 0; i < kPosts; ++i) ASSERT_TRUE(PostMessageA(window_, WM_USER + 7, static_cast<WPARAM>(i), 0)) << i;
  // Posted too, so it queues behind them (a sent WM_CLOSE would overtake and drop them).
  ASSERT_TRUE(PostMessageA(window_, WM_CLOSE, 0, 0));
  EXPECT_EQ(wait_host(), 0);
  auto lines = log_lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kPosts + 1));
  for (int i = 0; i < kPosts; ++i) ASSERT_EQ(lines[i], "posted 1031 " + std::to_string(i) + " 0");
}

}  // namespace
