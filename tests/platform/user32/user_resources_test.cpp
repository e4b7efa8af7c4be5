// Conformance: the user32 resource functions (strings, icons and cursors, accelerators) over
// the controller's resource script and the cases' own tables (tests/platform/test_resources.rc),
// compiled by windres and linked into this test program
// (tx_link_resources, res/CMakeLists.txt).
//
// Expected values: learn.microsoft.com, LoadStringW, LoadIconW, LoadCursorW, ACCEL,
// TranslateAcceleratorA, WM_COMMAND, and "System Error Codes (1700-3999)".

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win32.h"
#include "tests/platform/resource_image.h"
#include "tests/support/temp_machine.h"
#include "tests/support/wide.h"

namespace {

using txtest::program;

constexpr DWORD kSentinel = 0xDEAD;
using WideString = std::basic_string<WCHAR>;

// ---- Strings ----

TEST(Resources, StringTableGivesTitleAndClassAsUtf16) {
  for (UINT id : {103u, 109u}) {
    WCHAR buffer[100];
    SetLastError(kSentinel);
    EXPECT_EQ(LoadStringW(nullptr, id, buffer, 100), 16) << id;
    EXPECT_EQ(WideString(buffer), TX_WIDE("txcontroller_V30")) << id;
    EXPECT_EQ(GetLastError(), kSentinel) << "success leaves the last error alone";
  }
}

// @wine-divergence
//   windows: a string longer than the buffer is truncated and null-terminated: a buffer of 1
//     character receives the NUL alone
//   source: learn.microsoft.com/windows/win32/api/winuser/nf-winuser-loadstringw (cchBufferMax)
//   wine: LoadStringW with cchBufferMax 1 answers 0 and leaves the buffer unwritten
TEST(Resources, LoadStringTruncatesToTheBufferAndTerminates) {
  // LoadStringW: "The string is truncated and null-terminated if it is longer than the number of
  // characters specified"; the result counts the characters copied, without the NUL.
  struct Case {
    int buffer_max;
    int copied;
  } cases[] = {{17, 16}, {16, 15}, {2, 1}, {1, 0}};
  for (const Case& c : cases) {
    std::vector<WCHAR> buffer(20, WCHAR{'#'});
    EXPECT_EQ(LoadStringW(program(), 103, buffer.data(), c.buffer_max), c.copied) << c.buffer_max;
    EXPECT_EQ(WideString(buffer.data()), WideString(TX_WIDE("txcontroller_V30")).substr(0, c.copied));
    EXPECT_EQ(buffer[c.buffer_max], WCHAR{'#'}) << "nothing written past the buffer of " << c.buffer_max;
  }
}

TEST(Resources, LoadStringWithZeroBufferGivesReadOnlyPointer) {
  // LoadStringW: "If this parameter is 0, then lpBuffer receives a read-only pointer to the
  // resource itself"; the text is not terminated there, so the length is what counts.
  const WCHAR* pointer = nullptr;
  EXPECT_EQ(LoadStringW(program(), 109, reinterpret_cast<LPWSTR>(&pointer), 0), 16);
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(WideString(pointer, 16), TX_WIDE("txcontroller_V30"));
}

TEST(Resources, MissingStringsGiveZero) {
  WCHAR buffer[8] = {WCHAR{'x'}, 0};
  // 110 shares the block of 103 and 109 (block 7, strings 96 to 111) but is empty.
  EXPECT_EQ(LoadStringW(program(), 110, buffer, 8), 0);
  SetLastError(kSentinel);
  EXPECT_EQ(LoadStringW(program(), 5000, buffer, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// ---- Icons and cursors ----

TEST(Resources, IconAndCursorHandlesForTheWindowClass) {
  HICON large = LoadIconW(program(), MAKEINTRESOURCEW(107));
  HICON small = LoadIconW(program(), MAKEINTRESOURCEW(108));
  EXPECT_NE(large, nullptr);
  EXPECT_NE(small, nullptr);
  EXPECT_NE(large, small);
  EXPECT_EQ(LoadIconW(program(), MAKEINTRESOURCEW(107)), large) << "shared handles";
  EXPECT_NE(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)), nullptr) << "IDC_ARROW";
  EXPECT_NE(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)), nullptr) << "IDI_APPLICATION";
  SetLastError(kSentinel);
  EXPECT_EQ(LoadIconW(program(), MAKEINTRESOURCEW(999)), nullptr);
  // LoadIconW documents a last error on failure, not which one: Windows' answer may name the
  // missing icon or the missing icon type.
  EXPECT_NE(GetLastError(), kSentinel);
  SetLastError(kSentinel);
  EXPECT_EQ(LoadCursorW(program(), MAKEINTRESOURCEW(107)), nullptr) << "the script has no cursors";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

// ---- Accelerators ----

// Set member by member: MSG's last members differ between header sets (lPrivate).
MSG message_for(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  return msg;
}

std::vector<std::pair<UINT, WPARAM>> g_commands;

LRESULT CALLBACK record_commands(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) g_commands.emplace_back(message, wParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(Resources, TranslateAcceleratorSendsCommandWithHighWordOne) {
  txtest::TempMachine machine;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = record_commands;
  wc.hInstance = program();
  wc.lpszClassName = TX_WIDE("resources_test");
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND window = CreateWindowExW(0, TX_WIDE("resources_test"), TX_WIDE(""), WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr,
                                program(), nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(LoadAcceleratorsA(program(), MAKEINTRESOURCEA(109)), nullptr) << "the controller's table";
  // The reference page describes key-down messages against virtual-key entries: F1 in the
  // cases' own table (tests/platform/test_resources.rc). The controller's character entries
  // (Alt+'?', Alt+'/') are matched against WM_SYSCHAR by this layer (resources_accel_test.cpp).
  HACCEL table = LoadAcceleratorsA(program(), MAKEINTRESOURCEA(900));
  ASSERT_NE(table, nullptr);

  MSG msg = message_for(window, WM_KEYDOWN, 0x70 /* VK_F1 */, 0);
  EXPECT_EQ(TranslateAcceleratorA(window, table, &msg), 1);
  ASSERT_EQ(g_commands.size(), 1u);
  // HIWORD(wParam) is 1 for a command from an accelerator (WM_COMMAND).
  EXPECT_EQ(LOWORD(g_commands[0].second), 104);
  EXPECT_EQ(HIWORD(g_commands[0].second), 1);

  MSG other = message_for(window, WM_TIMER, 1, 0);
  EXPECT_EQ(TranslateAcceleratorA(window, table, &other), 0);
  int not_a_table = 0;
  EXPECT_EQ(TranslateAcceleratorA(window, reinterpret_cast<HACCEL>(&not_a_table), &msg), 0);
  EXPECT_EQ(g_commands.size(), 1u);
  DestroyWindow(window);
}

// The page promises extended error information for a failure, not which; this layer names
// the handle that is no table. (Wine leaves the last error as it was.)
// @posix-only: undocumented: the last error TranslateAcceleratorA leaves for a handle that is no
//     table
TEST(Resources, TranslateAcceleratorNamesAHandleThatIsNoTable) {
  int not_a_table = 0;
  MSG msg = message_for(nullptr, WM_KEYDOWN, 0x70 /* VK_F1 */, 0);
  SetLastError(kSentinel);
  EXPECT_EQ(TranslateAcceleratorA(nullptr, reinterpret_cast<HACCEL>(&not_a_table), &msg), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCEL_HANDLE));
}

}  // namespace
