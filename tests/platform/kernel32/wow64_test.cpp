// Conformance: how a program learns that it runs as a 32-bit process on 64-bit Windows, the
// way the settings readers ask before choosing their registry view: IsWow64Process reached
// through GetProcAddress, since Windows versions before XP SP2 lack it (learn.microsoft.com,
// IsWow64Process: "Return value" and the Remarks' GetProcAddress example).
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "tests/support/temp_machine.h"

namespace {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);

IsWow64ProcessFn find_is_wow64_process() {
  FARPROC proc = GetProcAddress(GetModuleHandleA("kernel32"), "IsWow64Process");
  return reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void (*)()>(proc));
}

// The deployed machines are 64-bit Windows, and so is every Windows these cases run on: the
// shipped 32-bit program is a WoW64 process there, a 64-bit build is not. Our layer stands for
// the shipped program on such a machine (the machine's windows64 setting, on by default).
TEST(Wow64, IsWow64ProcessTellsA32BitProgramOn64BitWindows) {
  txtest::TempMachine machine;
  IsWow64ProcessFn is_wow64 = find_is_wow64_process();
  ASSERT_NE(is_wow64, nullptr);
  BOOL wow64 = 2;
  ASSERT_TRUE(is_wow64(GetCurrentProcess(), &wow64));
#ifdef _WIN32
  const BOOL expected = sizeof(void*) == 4 ? TRUE : FALSE;
#else
  const BOOL expected = TRUE;
#endif
  EXPECT_EQ(wow64, expected);
}

}  // namespace
