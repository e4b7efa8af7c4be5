// Conformance: the user32 resource functions (strings, icons and cursors, accelerators) over
// the controller's resource script, compiled by windres and linked into this test program
// (tx_link_resources in tests/CMakeLists.txt).
//
// Expected values: learn.microsoft.com, LoadStringW, LoadIconW, LoadCursorW, ACCEL,
// TranslateAcceleratorA, WM_COMMAND, and "System Error Codes (1700-3999)".

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/user32/resources_accel.h"
#include "platform/win32.h"
#include "tests/platform/resource_image.h"
#include "tests/support/temp_machine.h"

namespace {

using txtest::program;
using txtest::resource_bytes;

constexpr DWORD kSentinel = 0xDEAD;

// ---- Strings ----

TEST(Resources, StringTableGivesTitleAndClassAsUtf16) {
  for (UINT id : {103u, 109u}) {
    WCHAR buffer[100];
    SetLastError(kSentinel);
    EXPECT_EQ(LoadStringW(nullptr, id, buffer, 100), 16) << id;
    EXPECT_EQ(std::u16string(buffer), u"txcontroller_V30") << id;
    EXPECT_EQ(GetLastError(), kSentinel) << "success leaves the last error alone";
  }
}

TEST(Resources, LoadStringTruncatesToTheBufferAndTerminates) {
  // LoadStringW: "The string is truncated and null-terminated if it is longer than the number of
  // characters specified"; the result counts the characters copied, without the NUL.
  struct Case {
    int buffer_max;
    int copied;
  } cases[] = {{17, 16}, {16, 15}, {2, 1}, {1, 0}};
  for (const Case& c : cases) {
    std::vector<WCHAR> buffer(20, u'#');
    EXPECT_EQ(LoadStringW(program(), 103, buffer.data(), c.buffer_max), c.copied) << c.buffer_max;
    EXPECT_EQ(std::u16string(buffer.data()), std::u16string(u"txcontroller_V30").substr(0, c.copied));
    EXPECT_EQ(buffer[c.buffer_max], u'#') << "nothing written past the buffer of " << c.buffer_max;
  }
}

TEST(Resources, LoadStringWithZeroBufferGivesReadOnlyPointer) {
  // LoadStringW: "If this parameter is 0, then lpBuffer receives a read-only pointer to the
  // resource itself"; the text is not terminated there, so the length is what counts.
  const WCHAR* pointer = nullptr;
  EXPECT_EQ(LoadStringW(program(), 109, reinterpret_cast<LPWSTR>(&pointer), 0), 16);
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(std::u16string(pointer, 16), u"txcontroller_V30");
}

TEST(Resources, MissingStringsGiveZero) {
  WCHAR buffer[8] = {u'x', 0};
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
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  SetLastError(kSentinel);
  EXPECT_EQ(LoadCursorW(program(), MAKEINTRESOURCEW(107)), nullptr) << "the script has no cursors";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

// ---- Accelerators ----

TEST(Resources, AcceleratorMatchingFollowsMessageAndModifiers) {
  HRSRC found = FindResourceA(program(), MAKEINTRESOURCEA(109), RT_ACCELERATOR);
  ASSERT_NE(found, nullptr);
  const std::string bytes = resource_bytes(found);
  const std::span<const BYTE> table(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  constexpr LPARAM alt = LPARAM{1} << 29;  // context code: Alt held (WM_SYSCHAR, lParam bit 29)
  struct Case {
    UINT message;
    WPARAM key;
    LPARAM lParam;
    bool matches;
  } cases[] = {
      {WM_SYSCHAR, '?', alt, true},
      {WM_SYSCHAR, '/', alt, true},
      {WM_CHAR, '?', alt, true},
      {WM_CHAR, '?', 0, false},         // Alt not held
      {WM_SYSCHAR, 'x', alt, false},    // not in the table
      {WM_SYSKEYDOWN, '?', alt, false},  // a key message matches virtual-key entries only
      {WM_SYSKEYDOWN, 0xBF, alt, false},
      {WM_KEYUP, '?', alt, false},
      {WM_COMMAND, '?', alt, false},
  };
  for (const Case& c : cases) {
    MSG msg{};
    msg.message = c.message;
    msg.wParam = c.key;
    msg.lParam = c.lParam;
    auto command = platform::accelerator_command(table, msg);
    EXPECT_EQ(command.has_value(), c.matches) << c.message << " " << c.key;
    if (command) {
      EXPECT_EQ(*command, 104);
    }
  }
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
  wc.lpszClassName = u"resources_test";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND window = CreateWindowExW(0, u"resources_test", u"", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr,
                                program(), nullptr);
  ASSERT_NE(window, nullptr);
  HACCEL table = LoadAcceleratorsA(program(), MAKEINTRESOURCEA(109));
  ASSERT_NE(table, nullptr);

  MSG msg{window, WM_SYSCHAR, '/', LPARAM{1} << 29, 0, {0, 0}, 0};
  EXPECT_EQ(TranslateAcceleratorA(window, table, &msg), 1);
  ASSERT_EQ(g_commands.size(), 1u);
  // HIWORD(wParam) is 1 for a command from an accelerator (WM_COMMAND).
  EXPECT_EQ(LOWORD(g_commands[0].second), 104);
  EXPECT_EQ(HIWORD(g_commands[0].second), 1);

  MSG other{window, WM_TIMER, 1, 0, 0, {0, 0}, 0};
  EXPECT_EQ(TranslateAcceleratorA(window, table, &other), 0);
  int not_a_table = 0;
  SetLastError(kSentinel);
  EXPECT_EQ(TranslateAcceleratorA(window, reinterpret_cast<HACCEL>(&not_a_table), &msg), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCEL_HANDLE));
  EXPECT_EQ(g_commands.size(), 1u);
  DestroyWindow(window);
}

}  // namespace
