// Conformance: messages between processes, against a real window in a helper process
// (tests/helpers/tx_window_host.cpp). Expected values: learn.microsoft.com, SendMessageA
// ("the sending thread is blocked until the receiving thread processes the message"; incoming
// sent messages are processed inside GetMessage), PostMessageA, WM_COPYDATA ("the receiving
// application gets cbData bytes"), FindWindowA, System Error Codes (1400, 1159, 1002).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// PostMessageA's Remarks: a message below WM_USER whose parameters include pointers cannot be
// posted ("the operation will fail"), whatever window or queue it is posted to; System Error
// Codes: 1159 ERROR_MESSAGE_SYNC_ONLY, "the message can be used only with synchronous
// operations". Messages of plain numbers below WM_USER are posted as ever.
TEST_F(UserProcess, PointerMessagesCannotBePosted) {
  WCHAR text[] = TX_WIDE("title");
  WCHAR buffer[64] = {};
  // Room for the largest of the structures these messages point to.
  alignas(8) BYTE block[256] = {};
  COPYDATASTRUCT copy{1, sizeof text, text};
  const auto at = [](const void* pointer) { return reinterpret_cast<LPARAM>(pointer); };
  const struct {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } cases[] = {
      {"WM_CREATE", WM_CREATE, 0, at(block)},
      {"WM_SETTEXT", WM_SETTEXT, 0, at(text)},
      {"WM_GETTEXT", WM_GETTEXT, 64, at(buffer)},
      {"WM_GETMINMAXINFO", WM_GETMINMAXINFO, 0, at(block)},
      {"WM_DRAWITEM", WM_DRAWITEM, 0, at(block)},
      {"WM_MEASUREITEM", WM_MEASUREITEM, 0, at(block)},
      {"WM_COMPAREITEM", WM_COMPAREITEM, 0, at(block)},
      {"WM_WINDOWPOSCHANGING", WM_WINDOWPOSCHANGING, 0, at(block)},
      {"WM_WINDOWPOSCHANGED", WM_WINDOWPOSCHANGED, 0, at(block)},
      {"WM_COPYDATA", WM_COPYDATA, 0, at(&copy)},
      {"WM_HELP", WM_HELP, 0, at(block)},
      {"WM_STYLECHANGED", WM_STYLECHANGED, static_cast<WPARAM>(-16), at(block)},
      {"WM_NCCREATE", WM_NCCREATE, 0, at(block)},
      {"WM_NCCALCSIZE", WM_NCCALCSIZE, 0, at(block)},
      {"WM_SIZING", WM_SIZING, 1, at(block)},
      {"WM_DEVICECHANGE arrival", WM_DEVICECHANGE, 0x8000, at(block)},
  };
  for (const auto& c : cases) {
    for (HWND target : {window_, static_cast<HWND>(nullptr)}) {
      SetLastError(0xDEAD);
      EXPECT_FALSE(PostMessageW(target, c.message, c.wParam, c.lParam)) << c.name;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY)) << c.name << (target ? "" : " to the thread");
    }
  }
  MSG left;
  EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE));  // nothing reached the thread's queue
  EXPECT_TRUE(PostMessageA(window_, WM_USER + 2, 5, 6));
  for (int i = 0; i < 1000 && log_lines().empty(); ++i) Sleep(10);
  EXPECT_EQ(close_host(), 0);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{"posted 1026 5 6", "close"}));
}

// SendMessage's Remarks: the system marshals the system messages (below WM_USER) between
// processes, and it knows which ones it cannot marshal and refuses them; either way the
// receiver never works on an address of the sender's. This layer marshals WM_COPYDATA alone and
// refuses WM_SETTEXT with ERROR_INVALID_MESSAGE (1002, "the window cannot act on the sent
// message"), nothing having run; Windows hands the receiver a copy of the text, which
// DefWindowProcW makes the title. Both are accepted; the sender's address never is.
TEST_F(UserProcess, ASentTextNeverArrivesAsTheSendersAddress) {
  WCHAR text[32] = {};
  char hex[32];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(text)));
  for (std::size_t i = 0; hex[i]; ++i) text[i] = static_cast<WCHAR>(hex[i]);
  SetLastError(0xDEAD);
  LRESULT answer = SendMessageW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  DWORD error = GetLastError();
  HWND retitled = FindWindowA(kClass, hex);
  EXPECT_EQ(close_host(), 0);
  auto lines = log_lines();
  if (answer != 0) {
    EXPECT_EQ(lines, (std::vector<std::string>{std::string("settext copy ") + hex, "close"}));
    EXPECT_EQ(retitled, window_);
  } else {
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_MESSAGE));
    EXPECT_EQ(lines, (std::vector<std::string>{"close"}));
    EXPECT_EQ(retitled, nullptr);
  }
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
