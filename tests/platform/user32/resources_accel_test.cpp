// This layer's matching of a message against an accelerator table, the part of
// TranslateAcceleratorA that decides which command a key gives, over the controller's table.
// It is this layer's own function; TranslateAcceleratorA itself is held against Windows in
// user_resources_test.cpp.
//
// Expected values: learn.microsoft.com, ACCEL, ACCELTABLEENTRY, TranslateAcceleratorA, WM_SYSCHAR.
// @posix-only-file: the accelerator matching inside this layer's TranslateAcceleratorA
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/user32/resources_accel.h"
#include "platform/win32.h"
#include "tests/platform/resource_image.h"

namespace {

using txtest::program;
using txtest::resource_bytes;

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

}  // namespace
